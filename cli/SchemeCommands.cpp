// telvora-cli sort: a scheme file as the editor saves it once opened.

#include "CliSupport.h"
#include "Codes.h"
#include "Commands.h"
#include "SavedScheme.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace Cli {

int RunSort(const TParsedOptions& args)
{
    if (args.positional().size() != 2)
        throw UsageError(u"需要两个参数：IN OUT"_s);
    const QString in = args.positional()[0];
    // Over its input by name is a save; into it through standard output
    // (">> in.dtt") is not.
    if (isStdStream(args.positional()[1]))
        refuseOverInput(in, args.positional()[1]);
    const auto opened = loadScheme(in);
    // What the editor's Open does with a type outside the 25 depends on what
    // its table showed before; none of them is guessed here.
    opened->RequireValidType(inputName(in));
    // Open, then Save: the rows as the table shows them, Save's work on them.
    const ShownColumns shown = shownColumns(*opened);
    std::vector<TShownRow> rows;
    rows.reserve(size_t(opened->Count));
    for (int r = 1; r <= opened->Count; ++r)
        rows.push_back({shown.front[r], shown.back[r]});
    const auto saved = SavedScheme(opened->SchemeType, rows, inputName(in));
    writeWhole(args.positional()[1], saved->ToBytes());
    return ExitOk;
}

} // namespace Cli
