// telvora-cli dump: a scheme file as it stands, a line a row. Fit to be git's
// textconv for schemes: the same file always gives the same lines, a row's
// line does not depend on its place (no row numbers), so a changed row is one
// changed line in git diff.

#include "CliSupport.h"
#include "Codes.h"
#include "Commands.h"
#include "RowText.h"

using namespace Qt::StringLiterals;

namespace Cli {

int RunDump(const TParsedOptions& args)
{
    if (args.positional().size() != 1)
        throw UsageError(u"需要一个参数：FILE.dtt"_s);
    refuseOverInput(args.positional()[0], QStringLiteral("-"));
    const auto codes = loadScheme(args.positional()[0]);
    const ShownEncodings encodings = shownEncodings(codes->SchemeType);
    QString out = u"type=" + QString::number(codes->SchemeType) + u" count=" +
                  QString::number(codes->Count) + u'\n';
    out.reserve(out.size() + codes->Count * 20);
    for (int k = 0; k < codes->Count; ++k)
        out += rowLine(codes->Entries[size_t(k)], encodings.front, encodings.back) + u'\n';
    writeOut(out.toUtf8());
    return ExitOk;
}

} // namespace Cli
