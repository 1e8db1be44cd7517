// telvora-cli dump and sort: a scheme file as it stands, and sorted.

#include "CliSupport.h"
#include "Codes.h"
#include "Commands.h"

using namespace Qt::StringLiterals;

namespace Cli {
namespace {

QString hexWord(std::uint16_t w)
{
    return QString::number(w, 16).toUpper().rightJustified(4, u'0');
}

} // namespace

int RunDump(const TParsedOptions& args)
{
    if (args.positional().size() != 1)
        throw UsageError(u"需要一个参数：FILE.dtt"_s);
    const auto codes = loadScheme(args.positional()[0]);
    QString out = u"type=" + QString::number(codes->SchemeType) + u" count=" +
                  QString::number(codes->Count) + u'\n';
    out.reserve(out.size() + codes->Count * 10);
    for (int k = 0; k < codes->Count; ++k)
        out += hexWord(codes->Entries[size_t(k)].Front) + u' ' +
               hexWord(codes->Entries[size_t(k)].Back) + u'\n';
    writeOut(out.toUtf8());
    return ExitOk;
}

int RunSort(const TParsedOptions& args)
{
    if (args.positional().size() != 2)
        throw UsageError(u"需要两个参数：IN OUT"_s);
    const auto codes = loadScheme(args.positional()[0]);
    codes->SortByFront();
    writeWhole(args.positional()[1], codes->ToBytes());
    return ExitOk;
}

} // namespace Cli
