// Builds the starter schemes (StarterSchemes.h) from OpenCC's character
// tables as opencc_dict writes them out as text:
//
//   build-starter-schemes ST.txt TS.txt TWV.txt OUTDIR
//
// ST.txt is STCharacters (simplified to traditional), TS.txt TSCharacters,
// TWV.txt TWVariants (OpenCC's traditional forms to Taiwan's). Each line is
// a character, a tab and its counterparts separated by spaces; the first
// counterpart is the table's own default and the one a scheme takes, one
// character to one character. A row is left out when its front character is
// not a character of the front encoding, when its back character is not one
// of the back encoding, or when the default is the character itself; each
// scheme's figures are printed.

#include "CodePage.h"
#include "Codes.h"
#include "Encoding.h"
#include "Errors.h"
#include "StarterSchemes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

struct TEntry
{
    QString Key;
    QStringList Candidates;
};

// A table in the order of its lines, and by key.
struct TTableData
{
    QList<TEntry> Entries;
    QHash<QString, QStringList> ByKey;

    QString First(const QString& key) const
    {
        const auto it = ByKey.constFind(key);
        return it == ByKey.constEnd() ? key : it->first();
    }
};

TTableData readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InOutError(path, file.errorString());
    TTableData table;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty())
            continue;
        const qsizetype tab = text.indexOf(u'\t');
        const QStringList candidates = text.mid(tab + 1).split(u' ', Qt::SkipEmptyParts);
        if (tab <= 0 || candidates.isEmpty())
            throw TelvoraError(path + u':' + QString::number(line) + u": not <key>\\t<values>");
        table.Entries.append({text.left(tab), candidates});
        table.ByKey.insert(text.left(tab), candidates);
    }
    return table;
}

// The character table of a starter with Taiwan's forms applied: every key of
// either table, its default taken through both.
QList<TEntry> withTaiwanForms(const TTableData& table, const TTableData& variants)
{
    QList<TEntry> entries;
    QSet<QString> seen;
    for (const QList<TEntry>* source : {&table.Entries, &variants.Entries}) {
        for (const TEntry& e : *source) {
            if (seen.contains(e.Key))
                continue;
            seen.insert(e.Key);
            const auto own = table.ByKey.constFind(e.Key);
            QStringList candidates = own == table.ByKey.constEnd() ? QStringList{e.Key} : *own;
            candidates.first() = variants.First(candidates.first());
            entries.append({e.Key, candidates});
        }
    }
    return entries;
}

bool isOneCharacter(const QString& s)
{
    return s.size() == 1 || (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate());
}

// The code word of one character in an encoding, when it has one: a UTF-16
// unit of its own, or two bytes of the code page that read back as it.
std::optional<std::uint16_t> codeOf(EncodingId encoding, const QString& character)
{
    if (encoding == EncodingUnicode) {
        if (character.size() != 1 || character[0].isSurrogate())
            return std::nullopt;
        return character[0].unicode();
    }
    const int codePage = Encoding(encoding).codePage;
    const QByteArray bytes = CodePage::fromUnicode(codePage, character);
    if (bytes.size() != 2 || CodePage::toUnicode(codePage, bytes) != character)
        return std::nullopt;
    return std::uint16_t(std::uint8_t(bytes[0]) << 8 | std::uint8_t(bytes[1]));
}

struct TFigures
{
    int Kept = 0;
    int FrontMissing = 0;
    int BackMissing = 0;
    int SameCharacter = 0;
    int Candidates = 0; // kept rows whose table listed several counterparts
};

TFigures build(const StarterSchemes::TStarter& starter, const QList<TEntry>& table,
               const QString& outPath)
{
    TFigures f;
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = 10 * starter.Front + starter.Back;
    for (const TEntry& e : table) {
        const QString& back = e.Candidates.first();
        if (!isOneCharacter(e.Key) || !isOneCharacter(back))
            throw TelvoraError(u"not a character table: " + e.Key + u" -> " + back);
        if (back == e.Key) {
            ++f.SameCharacter;
            continue;
        }
        const auto frontCode = codeOf(starter.Front, e.Key);
        if (!frontCode) {
            ++f.FrontMissing;
            continue;
        }
        const auto backCode = codeOf(starter.Back, back);
        if (!backCode) {
            ++f.BackMissing;
            continue;
        }
        if (f.Kept == TCodes::Capacity)
            throw RangeError(outPath + u": more than 22001 rows");
        codes->Entries[size_t(f.Kept++)] = {*frontCode, *backCode};
        f.Candidates += e.Candidates.size() > 1;
    }
    codes->Count = f.Kept;
    codes->SortByFront();
    codes->SaveToFile(outPath);
    return f;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: build-starter-schemes ST.txt TS.txt TWV.txt OUTDIR\n");
        return 2;
    }
    try {
        const TTableData st = readTable(args[1]);
        const TTableData ts = readTable(args[2]);
        const TTableData variants = readTable(args[3]);
        const QDir out(args[4]);
        if (!QDir().mkpath(out.path()))
            throw InOutError(out.path(), QStringLiteral("cannot be created"));
        for (const StarterSchemes::TStarter& s : StarterSchemes::All) {
            const QString name = QString::fromUtf16(s.FileName);
            const TTableData& table =
                s.Table == StarterSchemes::TTable::SimplifiedToTraditional ? st : ts;
            const QList<TEntry> entries =
                s.TaiwanForms ? withTaiwanForms(table, variants) : table.Entries;
            const TFigures f = build(s, entries, out.filePath(name));
            std::printf("%s: %d rows kept; left out: %d not in the back encoding, %d not in the "
                        "front encoding, %d their own default; %d kept rows had several "
                        "candidates (the first taken)\n",
                        name.toUtf8().constData(), f.Kept, f.BackMissing, f.FrontMissing,
                        f.SameCharacter, f.Candidates);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "build-starter-schemes: %s\n", errorMessage(e).toUtf8().constData());
        return 1;
    }
    return 0;
}
