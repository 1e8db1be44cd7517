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
    const int frontId = SchemeTypes::FrontId(type), backId = SchemeTypes::BackId(type);
    const int acp = CodePage::systemAnsiCodePage();
    const QByteArray text = readAll(in);

    // New, import and Save in the editor: every line appended as a row,
    // then the blank rows removed, then the record sorted and written.
    struct Row
    {
        QByteArray front, back;
    };
    std::vector<Row> lines;
    ForEachLine(text, [&](QByteArrayView line) {
        lines.push_back({SplitCsvField(line, 1), SplitCsvField(line, 2)});
    });
    const auto blank = [&](const QByteArray& field, int id, bool current) {
        if (id == EncodingUnicode)
            return IsBlankCell(ImportField(field, acp).Wide);
        // A row that is left keeps the first two bytes of a byte-string cell;
        // the last row imported is still the current one when Save runs.
        return IsBlankCell(current ? field : field.left(2));
    };
    // What the column stores for the field; the removal of blank rows has
    // put a space into every empty cell of the rows it kept.
    const auto word = [&](const QByteArray& field, int id) -> std::uint16_t {
        const QByteArray code = ImportedCode(field, id, acp);
        return CodeWordOf(id == EncodingUnicode && code.isEmpty() ? WideCharToCode(u" ") : code);
    };

    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    std::vector<TCodePair> kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool current = i + 1 == lines.size();
        if (blank(lines[i].front, frontId, current) && blank(lines[i].back, backId, current))
            continue;
        if (kept.size() == size_t(TCodes::Capacity))
            throw RangeError(inputName(in),
                             QStringLiteral("去掉空行后超过 %1 行，方案文件容纳不下")
                                 .arg(TCodes::Capacity));
        kept.push_back({word(lines[i].front, frontId), word(lines[i].back, backId)});
    }
    if (kept.empty()) // one blank row stays, its cells holding a space
        kept.push_back(
            {word(QByteArrayLiteral(" "), frontId), word(QByteArrayLiteral(" "), backId)});
    std::copy(kept.begin(), kept.end(), codes->Entries.begin());
    codes->Count = int(kept.size());
    codes->SortByFront();
    writeWhole(out, codes->ToBytes());
    return ExitOk;
}

} // namespace Cli
