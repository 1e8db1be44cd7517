// telvora-cli diff: what changed between two schemes, row by row. Rows are
// matched as the editor orders them: by front code, and rows of equal fronts
// by their order in the file (the first 啊 of one scheme with the first 啊 of
// the other), so that rows moved by a sort are no change and an edited back
// code is one change, wherever its row went.

#include "CliSupport.h"
#include "Codes.h"
#include "Commands.h"
#include "Encoding.h"
#include "RowText.h"
#include "SchemeType.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace Cli {
namespace {

// A row by the key it is matched by.
struct KeyedRow
{
    std::uint16_t front;
    int occurrence; // 0 for the first row of this front in the file, 1 for the next...
    int row;        // data row, from 1
    std::uint16_t back;
};

bool keyBefore(const KeyedRow& a, const KeyedRow& b)
{
    return a.front != b.front ? a.front < b.front : a.occurrence < b.occurrence;
}

std::vector<KeyedRow> keyedRows(const TCodes& codes)
{
    std::vector<KeyedRow> rows;
    rows.reserve(size_t(codes.Count));
    std::vector<int> seen(65536, 0);
    for (int k = 0; k < codes.Count; ++k) {
        const TCodePair& e = codes.Entries[size_t(k)];
        rows.push_back({e.Front, seen[e.Front]++, k + 1, e.Back});
    }
    std::sort(rows.begin(), rows.end(), keyBefore);
    return rows;
}

QString typeText(int schemeType)
{
    if (!SchemeTypes::IsValid(schemeType))
        return QString::number(schemeType) + u"（无效）"_s;
    return QString::number(schemeType) + u"（"_s +
           Encoding(SchemeTypes::FrontId(schemeType)).menuCaption + u" → "_s +
           Encoding(SchemeTypes::BackId(schemeType)).menuCaption + u"）"_s;
}

// One side of a change: its columns' encodings as the editor shows them, and
// how its rows are written.
struct Side
{
    ShownEncodings encodings;

    QString line(const KeyedRow& r) const
    {
        return u"第 "_s + QString::number(r.row) + u" 行："_s +
               rowLine({r.front, r.back}, encodings.front, encodings.back);
    }
    QJsonObject cell(std::uint16_t word, int encodingId) const
    {
        const std::optional<QString> c = cellCharacter(word, encodingId);
        return {{u"code"_s, wordText(word)}, {u"char"_s, c ? QJsonValue(*c) : QJsonValue()}};
    }
    QJsonObject json(const KeyedRow& r) const
    {
        return {{u"row"_s, r.row},
                {u"front"_s, cell(r.front, encodings.front)},
                {u"back"_s, cell(r.back, encodings.back)}};
    }
};

class Report
{
public:
    explicit Report(bool json) : m_json(json) {}

    void schemeType(int oldType, int newType)
    {
        add(u"scheme-type"_s, u"方案类型："_s + typeText(oldType) + u" 改为 "_s + typeText(newType),
            {{u"old"_s, oldType}, {u"new"_s, newType}});
    }
    void removed(const Side& a, const KeyedRow& r)
    {
        ++m_removed;
        add(u"removed"_s, u"删除 "_s + a.line(r), {{u"old"_s, a.json(r)}});
    }
    void added(const Side& b, const KeyedRow& r)
    {
        ++m_added;
        add(u"added"_s, u"增加 "_s + b.line(r), {{u"new"_s, b.json(r)}});
    }
    void changed(const Side& a, const KeyedRow& ra, const Side& b, const KeyedRow& rb)
    {
        ++m_changed;
        add(u"changed"_s, u"修改 "_s + a.line(ra) + u" 改为 "_s + b.line(rb),
            {{u"old"_s, a.json(ra)}, {u"new"_s, b.json(rb)}});
    }

    bool differ() const { return !m_out.isEmpty(); }

    QByteArray finish()
    {
        if (!m_json && differ())
            m_out += QStringLiteral("增加 %1 行，删除 %2 行，修改 %3 行\n")
                         .arg(m_added)
                         .arg(m_removed)
                         .arg(m_changed)
                         .toUtf8();
        return m_out;
    }

private:
    void add(const QString& kind, const QString& message, QJsonObject fields)
    {
        if (!m_json) {
            m_out += message.toUtf8() + '\n';
            return;
        }
        fields.insert(u"kind"_s, kind);
        fields.insert(u"message"_s, message);
        m_out += QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
    }

    bool m_json;
    QByteArray m_out;
    int m_added = 0, m_removed = 0, m_changed = 0;
};

} // namespace

int RunDiff(const TParsedOptions& args)
{
    const QStringList& files = args.positional();
    if (files.size() != 2)
        throw UsageError(u"需要两个参数：A.dtt B.dtt"_s);
    if (isStdStream(files[0]) && isStdStream(files[1]))
        throw UsageError(u"标准输入（-）只能给一次"_s);
    refuseOverInput(files, QStringLiteral("-"));
    const auto oldCodes = loadScheme(files[0]);
    const auto newCodes = loadScheme(files[1]);
    const Side a{shownEncodings(oldCodes->SchemeType)};
    const Side b{shownEncodings(newCodes->SchemeType)};

    Report report(args.isSet(u"json"_s));
    if (oldCodes->SchemeType != newCodes->SchemeType)
        report.schemeType(oldCodes->SchemeType, newCodes->SchemeType);

    const std::vector<KeyedRow> oldRows = keyedRows(*oldCodes);
    const std::vector<KeyedRow> newRows = keyedRows(*newCodes);
    auto i = oldRows.begin(), j = newRows.begin();
    while (i != oldRows.end() || j != newRows.end()) {
        if (j == newRows.end() || (i != oldRows.end() && keyBefore(*i, *j))) {
            report.removed(a, *i++);
        } else if (i == oldRows.end() || keyBefore(*j, *i)) {
            report.added(b, *j++);
        } else {
            if (i->back != j->back)
                report.changed(a, *i, b, *j);
            ++i;
            ++j;
        }
    }
    const bool differ = report.differ();
    writeOut(report.finish());
    return differ ? ExitFindings : ExitOk;
}

} // namespace Cli
