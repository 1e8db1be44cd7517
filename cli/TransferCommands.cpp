// telvora-cli export and import: the editor's text line format, through the
// same line helpers and cell rules as the editor's File menu.

#include "CliSupport.h"
#include "Code.h"
#include "CodePage.h"
#include "Codes.h"
#include "Commands.h"
#include "Encoding.h"
#include "FileRead.h"
#include "Global.h"
#include "LineFormat.h"
#include "SavedScheme.h"
#include "SchemeType.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace Cli {
namespace {

// The file beside Path with its suffix replaced, its folder as the user
// wrote it ("keep.txt" gives "keep.dtt", not "./keep.dtt"); "-" stays "-".
QString besideWithSuffix(const QString& path, const QString& suffix)
{
    if (isStdStream(path))
        return path;
    const QFileInfo info(path);
    const QString base =
        info.completeSuffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return path.first(path.size() - info.fileName().size()) + base + u'.' + suffix;
}

// --encoding utf-8: the text is UTF-8 rather than the cells' bytes.
bool utf8Option(const TParsedOptions& args)
{
    if (!args.isSet(QStringLiteral("encoding")))
        return false;
    const QString value = args.value(QStringLiteral("encoding"));
    if (value.compare(u"utf-8", Qt::CaseInsensitive) == 0 ||
        value.compare(u"utf8", Qt::CaseInsensitive) == 0)
        return true;
    throw UsageError(QStringLiteral("--encoding 的值“%1”无效，应为 utf-8").arg(value));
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
    const TOutput output =
        chooseOutput(args, besideWithSuffix(in, args.isSet(QStringLiteral("csv"))
                                                    ? QStringLiteral("csv")
                                                    : QStringLiteral("txt")));
    const QString out = output.path;
    const bool utf8 = utf8Option(args);
    refuseOverInput(in, out);
    const auto codes = loadScheme(in);
    // What the editor's table shows once the file is open.
    const ShownColumns shown = shownColumns(*codes);
    QByteArray text;
    text.reserve(codes->Count * 8);
    if (utf8)
        text += Utf8Mark;
    const auto field = [&](int r, bool isFront) {
        const QByteArray& code = isFront ? shown.front[r] : shown.back[r];
        const int id = isFront ? shown.frontId : shown.backId;
        QByteArray f = Utf8FieldForExport(code, id);
        if (f.isEmpty()) {
            const TCodePair& e = codes->Entries[size_t(r - 1)];
            throw TableTextError(
                inputName(in), r,
                QStringLiteral("%1代码 %2 不是 %3 中的一个字符，不能写成 UTF-8")
                    .arg(isFront ? QStringLiteral("前列") : QStringLiteral("后列"),
                         CodeToHexText(CodeOfWord(isFront ? e.Front : e.Back)),
                         Encoding(id).menuCaption));
        }
        return f;
    };
    for (int r = 1; r <= codes->Count; ++r) {
        if (!utf8) {
            AppendExportLine(text, shown.front[r], shown.back[r]);
            continue;
        }
        text += field(r, true);
        text += ',';
        text += field(r, false);
        text += LineEnd;
    }
    writeWhole(output, text);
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
    refuseBinaryToTerminal(output);

    const bool utf8Asked = utf8Option(args);
    refuseOverInput(in, out);
    const int acp = CodePage::systemAnsiCodePage();
    // Streamed, and refused beyond the import's bounds before anything is made of it.
    QByteArray text = isStdStream(in) ? ReadImportStandardInput(inputName(in)) : ReadImportText(in);
    // As the editor's import: a text with the UTF-8 mark is UTF-8.
    const bool utf8 = utf8Asked || StartsWithUtf8Mark(text);
    if (StartsWithUtf8Mark(text))
        text.remove(0, Utf8Mark.size());

    // What the column's visible cell reads from a field. The byte-string
    // cell holds a UTF-8 field's characters in its code page.
    qsizetype line = 0;
    const auto code = [&](const QByteArray& field, int id) -> QByteArray {
        if (!utf8)
            return ImportedCode(field, id, acp);
        if (id == EncodingUnicode)
            return WideCharToCode(QString::fromUtf8(field));
        const TImportedCell cell = ImportUtf8Field(field, Encoding(id).codePage);
        if (!cell.Lacking.isEmpty())
            throw TableTextError(inputName(in), line,
                                 LackingCharacter(cell.Lacking, Encoding(id).codePage));
        return cell.Bytes;
    };
    // New, import and Save in the editor: the new scheme's 100 empty rows,
    // every line appended as a row, then Save.
    const int frontId = SchemeTypes::FrontId(type), backId = SchemeTypes::BackId(type);
    std::vector<TShownRow> rows(NewSchemeRows);
    ForEachLine(text, [&](QByteArrayView bytes) {
        ++line;
        if (utf8 && !bytes.isValidUtf8())
            throw TableTextError(inputName(in), line, QStringLiteral("不是有效的 UTF-8"));
        rows.push_back({code(SplitCsvField(bytes, 1), frontId), code(SplitCsvField(bytes, 2), backId)});
    });
    // A row that is left keeps the first two bytes of a byte-string cell; the
    // last row imported is still the current one when Save runs.
    for (size_t r = NewSchemeRows; r + 1 < rows.size(); ++r) {
        if (frontId != EncodingUnicode)
            rows[r].front.truncate(2);
        if (backId != EncodingUnicode)
            rows[r].back.truncate(2);
    }
    const auto codes = SavedScheme(type, rows, inputName(in));
    writeWhole(output, codes->ToBytes());
    return ExitOk;
}

} // namespace Cli
