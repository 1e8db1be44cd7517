// telvora-cli check: every finding in a scheme file, with the editor's own
// scans over the columns as the editor shows them after opening the file.

#include "CliSupport.h"
#include "Code.h"
#include "CodeCheck.h"
#include "Codes.h"
#include "Commands.h"
#include "Encoding.h"
#include "SchemeType.h"
#include "TableScan.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {
namespace {

struct Finding
{
    QString kind;      // a stable key for tools
    QList<int> rows;   // data rows, 1-based
    QStringList codes; // hex code texts
    QString message;   // the Chinese line, without the file name
};

QString hex(std::uint16_t word)
{
    return CodeToHexText(CodeOfWord(word));
}

QString rowsText(const QList<int>& rows)
{
    if (rows.size() > 1 && rows.last() - rows.first() == rows.size() - 1)
        return QStringLiteral("第 %1-%2 行").arg(rows.first()).arg(rows.last());
    QStringList parts;
    for (int r : rows)
        parts << QString::number(r);
    return u"第 " + parts.join(u'、') + u" 行";
}

QString encodingName(int id)
{
    return Encoding(id).menuCaption;
}

// The record's own fields; false when its count leaves which entries are
// rows unknown, so that no finding about rows can follow.
bool recordFindings(const TCodes& c, qint64 fileSize, QList<Finding>& found)
{
    if (!SchemeTypes::IsValid(c.SchemeType))
        found.append({QStringLiteral("scheme-type"),
                      {},
                      {},
                      QStringLiteral("方案类型 %1 无效（应为 11 到 55，两位各为 1 到 5）")
                          .arg(c.SchemeType)});
    if (fileSize > TCodes::FileSize)
        found.append({QStringLiteral("file-size"),
                      {},
                      {},
                      QStringLiteral("文件有 %1 字节，超过 %2 字节；多出的部分不会被读取")
                          .arg(fileSize)
                          .arg(TCodes::FileSize)});
    if (TCodes::IsValidCount(c.Count))
        return true;
    found.append(
        {QStringLiteral("count"),
         {},
         {},
         QStringLiteral("条目数 %1 不在 1 到 %2 之间").arg(c.Count).arg(TCodes::Capacity)});
    return false;
}

// The rows of a record whose count is valid, with the columns as the editor
// shows them.
struct Rows
{
    const TCodes& c;
    const ShownColumns shown;
    const int n;

    explicit Rows(const TCodes& codes) : c(codes), shown(shownColumns(codes)), n(codes.Count) {}
    std::uint16_t word(int r, bool isFront) const
    {
        const TCodePair& e = c.Entries[size_t(r - 1)];
        return isFront ? e.Front : e.Back;
    }
};

// Runs of neighbouring rows with equal fronts, each run one finding.
void equalNeighbourFindings(const Rows& t, QList<Finding>& found)
{
    const QList<QByteArray>& front = t.shown.front;
    const QList<int> neighbours = EqualNeighbourRows(front, t.n);
    for (qsizetype i = 0; i < neighbours.size();) {
        QList<int> run{neighbours[i]};
        while (i + 1 < neighbours.size() && neighbours[i + 1] == run.last() + 1 &&
               SameCode(front[run.last()], front[neighbours[i + 1]]))
            run << neighbours[++i];
        ++i;
        const QString code = hex(t.word(run.first(), true));
        found.append({QStringLiteral("equal-neighbours"),
                      run,
                      {code},
                      rowsText(run) + QStringLiteral("：相邻行的前列相同（%1）").arg(code)});
    }
}

void frontEqualsBackFindings(const Rows& t, QList<Finding>& found)
{
    for (int r : EqualFrontBackRows(t.shown.front, t.shown.back, t.n)) {
        const QString front = hex(t.word(r, true)), back = hex(t.word(r, false));
        found.append(
            {QStringLiteral("front-equals-back"),
             {r},
             {front, back},
             rowsText({r}) + QStringLiteral("：前列与后列相同（%1 / %2）").arg(front, back)});
    }
}

// Equal fronts apart: only the first such row takes part in a conversion.
// Empty fronts match nothing, so they shadow nothing.
void equalFrontFindings(const Rows& t, QList<Finding>& found)
{
    const QList<QByteArray>& front = t.shown.front;
    QHash<QByteArray, QList<int>> rowsOfFront;
    QList<QByteArray> order;
    for (int r = 1; r <= t.n; ++r) {
        if (front[r].isEmpty())
            continue;
        auto& rows = rowsOfFront[front[r]];
        if (rows.isEmpty())
            order << front[r];
        rows << r;
    }
    for (const QByteArray& code : order) {
        const QList<int>& rows = rowsOfFront[code];
        if (rows.size() < 2 || rows.last() - rows.first() == rows.size() - 1)
            continue; // one run of neighbours, reported above
        const QString shownCode = hex(t.word(rows.first(), true));
        found.append(
            {QStringLiteral("equal-fronts"),
             rows,
             {shownCode},
             rowsText(rows) + QStringLiteral("：前列相同但不相邻（%1）；转换时只有第 %2 行起作用")
                                  .arg(shownCode)
                                  .arg(rows.first())});
    }
}

void invalidCodeFindings(const Rows& t, QList<Finding>& found)
{
    for (int r = 1; r <= t.n; ++r) {
        for (const bool isFront : {true, false}) {
            const int id = isFront ? t.shown.frontId : t.shown.backId;
            const QString problem = CodeProblem(t.word(r, isFront), id);
            if (problem.isEmpty())
                continue;
            const QString code = hex(t.word(r, isFront));
            found.append(
                {QStringLiteral("invalid-code"),
                 {r},
                 {code},
                 rowsText({r}) + QStringLiteral("：%1代码 %2 不是 %3 的有效字符：%4")
                                     .arg(isFront ? QStringLiteral("前列") : QStringLiteral("后列"),
                                          code, encodingName(id), problem)});
        }
    }
}

// Entries after the last row: nothing reads them, so they are somebody's leftovers.
void trailingEntryFindings(const TCodes& c, QList<Finding>& found)
{
    int firstNonZero = -1, nonZero = 0;
    for (int k = c.Count; k < TCodes::Capacity; ++k) {
        if (c.Entries[size_t(k)] == TCodePair{})
            continue;
        if (firstNonZero < 0)
            firstNonZero = k;
        ++nonZero;
    }
    if (nonZero > 0)
        found.append(
            {QStringLiteral("trailing-bytes"),
             {},
             {},
             QStringLiteral("最后一个条目之后有 %1 个非零条目，第一个是第 %2 个条目（偏移 %3）")
                 .arg(nonZero)
                 .arg(firstNonZero + 1)
                 .arg(8 + 4 * firstNonZero)});
}

QList<Finding> findingsOf(const TCodes& c, qint64 fileSize)
{
    QList<Finding> found;
    if (!recordFindings(c, fileSize, found))
        return found;
    const Rows rows(c);
    equalNeighbourFindings(rows, found);
    frontEqualsBackFindings(rows, found);
    equalFrontFindings(rows, found);
    invalidCodeFindings(rows, found);
    trailingEntryFindings(c, found);
    return found;
}

} // namespace

int RunCheck(const TParsedOptions& args)
{
    if (args.positional().size() != 1)
        throw UsageError(QStringLiteral("需要一个参数：FILE.dtt"));
    const QString path = args.positional()[0];
    const bool json = args.isSet(QStringLiteral("json"));
    refuseOverInput(path, QStringLiteral("-"));
    qint64 size = 0;
    const auto codes = readScheme(path, &size); // the Count is one of the findings

    const QList<Finding> found = findingsOf(*codes, size);
    // The findings in words are messages, in the code page their readers
    // expect (the console's on Windows); JSON is UTF-8 everywhere.
    QByteArray out;
    QString said;
    for (const Finding& f : found) {
        if (json) {
            QJsonArray rows, hexCodes;
            for (int r : f.rows)
                rows.append(r);
            for (const QString& h : f.codes)
                hexCodes.append(h);
            // Data for programs: the file as it was given.
            const QJsonObject o{{QStringLiteral("file"), isStdStream(path) ? inputName(path) : path},
                                {QStringLiteral("kind"), f.kind},
                                {QStringLiteral("rows"), rows},
                                {QStringLiteral("codes"), hexCodes},
                                {QStringLiteral("message"), f.message}};
            out += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        } else {
            said += inputName(path) + u'：' + f.message + u'\n';
        }
    }
    if (json)
        writeOut(out);
    else if (!said.isEmpty())
        printOut(said);
    return found.isEmpty() ? ExitOk : ExitFindings;
}

} // namespace Cli
