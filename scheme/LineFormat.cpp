#include "LineFormat.h"

#include "Code.h"
#include "CodePage.h"
#include "Encoding.h"
#include "Global.h"

QByteArray CellForExport(const QByteArray& code)
{
    QByteArray field = TrimCode(code);
    if (field.isEmpty())
        field = QByteArray(1, ' ');
    return field;
}

void AppendExportLine(QByteArray& out, const QByteArray& frontCode, const QByteArray& backCode)
{
    out += CellForExport(frontCode);
    out += ',';
    out += CellForExport(backCode);
    out += LineEnd;
}

void AppendRawLine(QByteArray& out, const QByteArray& frontCode, const QByteArray& backCode)
{
    out += frontCode;
    out += ',';
    out += backCode;
    out += LineEnd;
}

QByteArray SplitCsvField(QByteArrayView line, int field)
{
    const qsizetype comma = line.indexOf(',');
    if (field == 1)
        return comma < 0 ? QByteArray() : line.first(comma).toByteArray();
    return comma < 0 ? line.toByteArray() : line.sliced(comma + 1).toByteArray();
}

QList<QByteArray> SplitLines(QByteArrayView text)
{
    QList<QByteArray> lines;
    ForEachLine(text, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

TImportedCell ImportField(const QByteArray& field, int ansiCodePage)
{
    return {field, CodePage::toUnicode(ansiCodePage, field)};
}

QByteArray ImportedCode(const QByteArray& field, int encoding, int ansiCodePage)
{
    if (Encoding(encoding).id != EncodingUnicode)
        return field;
    return WideCharToCode(CodePage::toUnicode(ansiCodePage, field));
}
