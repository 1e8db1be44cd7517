// Windows' own code pages (MultiByteToWideChar, WideCharToMultiByte) against
// ICU's tables of them, which the Linux build uses: every one of the 65536
// codes of 936, 950, 949 and 932 decoded, and every UTF-16 unit encoded, on
// this system, compared with what ICU gives for the same (written by the
// Linux build's codepage-table, embedded here). Where the two differ, the
// difference is one of those kept below, or the test fails naming the code.

#include "CodePage.h"
#include "Files.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <set>

namespace {

constexpr int CodePages[] = {936, 950, 949, 932};
constexpr qsizetype PerCodePage = 65536 * 2 * 2 + 65536 * 2; // decoded, then encoded

// A single byte that decodes differently: what ICU gives, and what this
// system gives. Two-byte codes that differ must be two such bytes.
struct TByteDifference
{
    int CodePage;
    int Byte;
    char16_t Icu;
    char16_t System;
    const char* Why;
};

const TByteDifference ByteDifferences[] = {
    // Windows' tables give the byte 0xFF a private-use character (so do ICU's);
    // wine's tables have none for it.
    {936, 0xFF, 0xF8F5, u'?', "wine's 936 lacks 0xFF -> U+F8F5"},
    {950, 0xFF, 0xF8F8, u'?', "wine's 950 lacks 0xFF -> U+F8F8"},
    {949, 0xFF, 0xF8F7, u'?', "wine's 949 lacks 0xFF -> U+F8F7"},
    // ICU's Shift-JIS (ibm-943) rotates three control codes as IBM's PCs do;
    // Windows keeps them, and maps 0x80 to U+0080.
    {932, 0x1A, 0x001C, 0x001A, "ICU's ibm-943 rotates 1A/1C/7F"},
    {932, 0x1C, 0x007F, 0x001C, "ICU's ibm-943 rotates 1A/1C/7F"},
    {932, 0x7F, 0x001A, 0x007F, "ICU's ibm-943 rotates 1A/1C/7F"},
    {932, 0x80, u'?', 0x0080, "ICU's ibm-943 has no 0x80"},
};

// A UTF-16 unit that encodes differently, with the bytes each gives (high
// byte first, 0 for none).
struct TUnitDifference
{
    int CodePage;
    char16_t Unit;
    quint16 Icu;
    quint16 System;
};

const TUnitDifference UnitDifferences[] = {
    // ICU maps the half-width arrows and the white square to control codes
    // (IBM's graphic controls); Windows has no character for them.
    {936, 0xFFE9, 0x1B00, 0x3F00},
    {936, 0xFFEA, 0x1800, 0x3F00},
    {936, 0xFFEB, 0x1A00, 0x3F00},
    {936, 0xFFEC, 0x1900, 0x3F00},
    {936, 0xFFEE, 0x0900, 0x3F00},
    // The rotated control codes, the other way round.
    {932, 0x001A, 0x7F00, 0x1A00},
    {932, 0x001C, 0x1A00, 0x1C00},
    {932, 0x007F, 0x1C00, 0x7F00},
    {932, 0x0080, 0x3F00, 0x8000},
    // The broken bar: ICU's ibm-943 has a character for it, Windows falls
    // back to |; the soft hyphen: ICU drops it, Windows writes -.
    {932, 0x00A6, 0xFA55, 0x7C00},
    {932, 0x00AD, 0x0000, 0x2D00},
};

quint16 at(const QByteArray& table, qsizetype unit)
{
    return qFromLittleEndian<quint16>(table.constData() + unit * 2);
}

quint16 asWord(const QByteArray& bytes)
{
    if (bytes.size() > 2)
        return 0xFFFF;
    return quint16((bytes.size() > 0 ? quint8(bytes[0]) << 8 : 0) |
                   (bytes.size() > 1 ? quint8(bytes[1]) : 0));
}

bool isDefaultIgnorable(char16_t u)
{
    // Unicode's Default_Ignorable_Code_Point in the BMP, which ICU's
    // substitution drops rather than writing "?".
    return u == 0x00AD || u == 0x034F || u == 0x061C || (u >= 0x115F && u <= 0x1160) ||
           (u >= 0x17B4 && u <= 0x17B5) || (u >= 0x180B && u <= 0x180F) ||
           (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2060 && u <= 0x206F) || u == 0x3164 || (u >= 0xFE00 && u <= 0xFE0F) ||
           u == 0xFEFF || u == 0xFFA0 || (u >= 0xFFF0 && u <= 0xFFF8);
}

} // namespace

class TestCodePageWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCodeAsIcuOrAKeptDifference_data();
    void everyCodeAsIcuOrAKeptDifference();

private:
    QByteArray m_icu;
};

void TestCodePageWindows::initTestCase()
{
    QFile file(QStringLiteral(":/codepages-icu.bin"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_icu = file.readAll();
    QCOMPARE(m_icu.size(), qsizetype(std::size(CodePages)) * PerCodePage);
}

void TestCodePageWindows::everyCodeAsIcuOrAKeptDifference_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(CodePages)); ++i)
        QTest::addRow("%d", CodePages[i]) << i;
}

void TestCodePageWindows::everyCodeAsIcuOrAKeptDifference()
{
    QFETCH(int, index);
    const int cp = CodePages[index];
    const QByteArray icu = m_icu.mid(index * PerCodePage, PerCodePage);
    const std::array<bool, 256> lead = CodePage::leadBytes(cp);

    std::set<int> differingBytes;
    for (const TByteDifference& d : ByteDifferences)
        if (d.CodePage == cp)
            differingBytes.insert(d.Byte);

    QStringList unexpected;
    int kept = 0;
    // Decoding.
    for (int c = 0; c < 65536; ++c) {
        const char pair[2] = {char(c >> 8), char(c & 0xFF)};
        const QByteArray bytes = c < 256 ? QByteArray(1, char(c)) : QByteArray(pair, 2);
        const QString text = CodePage::toUnicode(cp, bytes);
        const quint16 first = text.size() > 0 ? text[0].unicode() : 0xFFFF;
        const quint16 second =
            text.size() > 2 ? 0xFFFE : text.size() > 1 ? text[1].unicode() : 0xFFFF;
        if (first == at(icu, 2 * c) && second == at(icu, 2 * c + 1))
            continue;
        bool known = false;
        if (c < 256) {
            for (const TByteDifference& d : ByteDifferences)
                known = known || (d.CodePage == cp && d.Byte == c && d.Icu == at(icu, 2 * c) &&
                                  d.System == first);
        } else if (!lead[size_t(c >> 8)]) {
            // Two single bytes, one of them a byte that differs.
            known = differingBytes.count(c >> 8) || differingBytes.count(c & 0xFF);
        } else {
            // A lead byte and a byte that cannot trail it, which differs on
            // its own: "?" on both, then that byte as each decodes it alone.
            const int alone = c & 0xFF;
            known = differingBytes.count(alone) && first == u'?' && at(icu, 2 * c) == u'?' &&
                    at(icu, 2 * c + 1) == at(icu, 2 * alone) &&
                    second == CodePage::toUnicode(cp, QByteArray(1, char(alone))).front().unicode();
        }
        if (known)
            ++kept;
        else
            unexpected << QStringLiteral("decode %1: ICU %2 %3, system %4 %5")
                              .arg(c, 4, 16, QChar(u'0'))
                              .arg(at(icu, 2 * c), 4, 16, QChar(u'0'))
                              .arg(at(icu, 2 * c + 1), 4, 16, QChar(u'0'))
                              .arg(first, 4, 16, QChar(u'0'))
                              .arg(second, 4, 16, QChar(u'0'));
    }
    // Encoding.
    const qsizetype encoded = 65536 * 2;
    for (int u = 0; u < 65536; ++u) {
        const QChar ch = QChar(char16_t(u));
        const quint16 system = asWord(CodePage::fromUnicode(cp, QStringView(&ch, 1)));
        const quint16 fromIcu = at(icu, encoded + u);
        if (system == fromIcu)
            continue;
        bool known = false;
        for (const TUnitDifference& d : UnitDifferences)
            known = known || (d.CodePage == cp && d.Unit == u && d.Icu == fromIcu && d.System == system);
        // ICU drops what is default-ignorable; Windows writes "?".
        known = known || (fromIcu == 0 && system == 0x3F00 && isDefaultIgnorable(char16_t(u)));
        // Windows' best fit for Shift-JIS (accented letters to their base
        // letter, ¢ £ ¬ to their full-width forms, ...), which ICU lacks.
        known = known || (cp == 932 && fromIcu == 0x3F00 && system != 0x3F00);
        // ICU's one-way fallbacks for Shift-JIS (the em dash to the JIS
        // horizontal bar, old forms of kanji to the JIS ones): its bytes
        // decode to another character; Windows has no code for it.
        const int icuCode = fromIcu < 0x100 ? -1 : (fromIcu & 0xFF) == 0 ? fromIcu >> 8 : fromIcu;
        known = known || (cp == 932 && system == 0x3F00 && icuCode >= 0 &&
                          at(icu, 2 * icuCode) != u);
        if (known)
            ++kept;
        else
            unexpected << QStringLiteral("encode U+%1: ICU %2, system %3")
                              .arg(u, 4, 16, QChar(u'0'))
                              .arg(fromIcu, 4, 16, QChar(u'0'))
                              .arg(system, 4, 16, QChar(u'0'));
    }
    qInfo("code page %d: %d differences, every one kept", cp, kept);
    QVERIFY2(unexpected.isEmpty(),
             qPrintable(QString::number(unexpected.size()) + u" not kept: " +
                        unexpected.mid(0, 20).join(u"; ")));
}

QTEST_APPLESS_MAIN(TestCodePageWindows)
#include "tst_codepage_windows.moc"
