// telvora-cli export and import: the editor's text line format, through the
// same line helpers and cell rules as the editor's File menu.

#include "CliSupport.h"
#include "Code.h"
#include "CodePage.h"
#include "Codes.h"
#include "Commands.h"
#include "Encoding.h"
#include "Global.h"
#include "LineFormat.h"
#include "SavedScheme.h"
#include "SchemeType.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace Cli {
namespace {

// The file beside Path with its suffix replaced; "-" stays "-".
QString besideWithSuffix(const QString& path, const QString& suffix)
{
    if (isStdStream(path))
        return path;
    const QFileInfo info(path);
    const QString base =
        info.completeSuffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + u'.' + suffix);
}

// The empty rows of the new scheme the editor starts with.
constexpr size_t NewSchemeRows = 100;

} // namespace

int RunExport(const TParsedOptions& args)
{
    const QStringList& a = args.positional();
    if (a.isEmpty() || a.size() > 2)
        throw UsageError(QStringLiteral("需要 FILE.dtt [OUT]"));
    const QString in = a[0];
    const QString out =
        chooseOutput(args, besideWithSuffix(in, args.isSet(QStringLiteral("csv"))
                                                    ? QStringLiteral("csv")
                                                    : QStringLiteral("txt")))
            .path;
    refuseOverInput(in, out);
    const auto codes = loadScheme(in);
    // What the editor's table shows once the file is open.
    const ShownColumns shown = shownColumns(*codes);
    QByteArray text;
    text.reserve(codes->Count * 8);
    for (int r = 1; r <= codes->Count; ++r)
        AppendExportLine(text, shown.front[r], shown.back[r]);
    writeWhole(out, text);
    return ExitOk;
}

int RunImport(const TParsedOptions& args)
{
    const QStringList& a = args.positional();
    if (a.isEmpty() || a.size() > 2)
        throw UsageError(QStringLiteral("需要 IN [OUT.dtt] --type NN"));
    if (!args.isSet(QStringLiteral("type")))
        throw UsageError(QStringLiteral("需要 --type NN（方案类型，例如 12 表示 GBK 到 Big5）"));
    bool ok = false;
    const QString typeText = args.value(QStringLiteral("type"));
    const int type = typeText.toInt(&ok);
    if (!ok || !SchemeTypes::IsValid(type))
        throw UsageError(
            QStringLiteral("方案类型“%1”无效，应为 11 到 55，两位各为 1 到 5").arg(typeText));
    const QString in = a[0];
    const TOutput output = chooseOutput(args, besideWithSuffix(in, QStringLiteral("dtt")));
    const QString out = output.path;

    refuseOverInput(in, out);
    const int acp = CodePage::systemAnsiCodePage();
    const QByteArray text = readAll(in);

    // New, import and Save in the editor: the new scheme's 100 empty rows,
    // every line appended as a row, then Save.
    const auto cell = [&](const QByteArray& field, int id, bool current) {
        if (id == EncodingUnicode)
            return ImportedCode(field, id, acp);
        // A row that is left keeps the first two bytes of a byte-string cell;
        // the last row imported is still the current one when Save runs.
        return current ? field : field.left(2);
    };
    const int frontId = SchemeTypes::FrontId(type), backId = SchemeTypes::BackId(type);
    std::vector<TShownRow> rows(NewSchemeRows);
    ForEachLine(text, [&](QByteArrayView line) {
        rows.push_back({SplitCsvField(line, 1), SplitCsvField(line, 2)});
    });
    for (size_t r = NewSchemeRows; r < rows.size(); ++r) {
        const bool current = r + 1 == rows.size();
        rows[r] = {cell(rows[r].front, frontId, current), cell(rows[r].back, backId, current)};
    }
    const auto codes = SavedScheme(type, rows, inputName(in));
    writeWhole(out, codes->ToBytes());
    return ExitOk;
}

} // namespace Cli
