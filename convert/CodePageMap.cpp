#include "CodePageMap.h"

#include "CodePage.h"
#include "Errors.h"

#include <QString>

#include <memory>
#include <mutex>

namespace {

int slotOf(int codePage)
{
    switch (codePage) {
    case CodePage::GBK:
        return 0;
    case CodePage::Big5:
        return 1;
    case CodePage::Korean:
        return 2;
    case CodePage::Japanese:
        return 3;
    default:
        throw RangeError(QStringLiteral("不支持代码页 %1").arg(codePage));
    }
}

template <typename T> struct Cache
{
    std::once_flag once[4];
    std::unique_ptr<T> maps[4];

    template <typename Build> const T& get(int codePage, Build build)
    {
        const int slot = slotOf(codePage);
        std::call_once(once[slot], [&] { maps[slot] = std::make_unique<T>(build(codePage)); });
        return *maps[slot];
    }
};

// The platform's converter writes "?" for what it cannot decode, as Windows'
// default character does; only the byte "?" itself decodes to that honestly.
bool decodedAsQuestionMark(QChar c)
{
    return c == u'?';
}

TCodePageDecoding buildDecoding(int codePage)
{
    TCodePageDecoding d;
    d.Lead = CodePage::leadBytes(codePage);
    d.Units.assign(0x10000, TCodePageDecoding::NoChar);

    // One-byte characters, all in one call: none of them begins a pair.
    QByteArray singles;
    for (int b = 0; b < 256; ++b)
        if (!d.Lead[size_t(b)])
            singles.append(char(b));
    const QString single = CodePage::toUnicode(codePage, singles);
    for (qsizetype i = 0; i < singles.size(); ++i) {
        const auto b = std::uint8_t(singles[i]);
        const QString c = single.size() == singles.size()
                              ? QString(single[i])
                              : CodePage::toUnicode(codePage, QByteArray(1, char(b)));
        if (c.size() == 1 && (!decodedAsQuestionMark(c[0]) || b == '?'))
            d.Units[0x2000 | b] = c[0].unicode();
    }

    // Which bytes form a pair after a lead byte: the same for every lead
    // byte of these code pages, so the first one tells. Each pair is
    // followed by a line feed (no trail byte, a character of its own): the
    // lead byte and a trail byte give one unit before it, a lead byte and
    // any other byte two.
    int first = 0;
    while (first < 256 && !d.Lead[size_t(first)])
        ++first;
    if (first == 256)
        return d;
    QByteArray probes(3 * 256, Qt::Uninitialized);
    for (int t = 0; t < 256; ++t) {
        probes[3 * t] = char(first);
        probes[3 * t + 1] = char(t);
        probes[3 * t + 2] = '\n';
    }
    const QString probed = CodePage::toUnicode(codePage, probes);
    qsizetype at = 0;
    bool aligned = true;
    for (int t = 0; t < 256 && aligned; ++t) {
        if (t == '\n') {
            // Its own line feed would end the probe early: ask on its own.
            d.Trail['\n'] = CodePage::toUnicode(codePage, QByteArray(1, char(first)).append('\n')).size() == 1;
            at += d.Trail['\n'] ? 2 : 3;
            continue;
        }
        const qsizetype end = probed.indexOf(u'\n', at);
        aligned = end > at && end - at <= 2;
        d.Trail[size_t(t)] = end - at == 1;
        at = end + 1;
    }
    if (!aligned || at != probed.size())
        for (int t = 0; t < 256; ++t)
            d.Trail[size_t(t)] =
                CodePage::toUnicode(codePage, QByteArray(1, char(first)).append(char(t))).size() == 1;

    // Every pair of one lead byte in one call: each gives one unit.
    int trails = 0;
    for (int t = 0; t < 256; ++t)
        trails += d.Trail[size_t(t)];
    QByteArray pairs(2 * trails, Qt::Uninitialized);
    for (int lead = 0; lead < 256; ++lead) {
        if (!d.Lead[size_t(lead)])
            continue;
        char* p = pairs.data();
        for (int t = 0; t < 256; ++t)
            if (d.Trail[size_t(t)]) {
                *p++ = char(lead);
                *p++ = char(t);
            }
        const QString units = CodePage::toUnicode(codePage, pairs);
        const qsizetype n = pairs.size() / 2;
        for (qsizetype k = 0; k < n; ++k) {
            const auto t = std::uint8_t(pairs[2 * k + 1]);
            char16_t c = TCodePageDecoding::NoChar;
            if (units.size() == n) {
                c = units[k].unicode();
            } else {
                const QString one = CodePage::toUnicode(codePage, pairs.mid(2 * k, 2));
                if (one.size() == 1)
                    c = one[0].unicode();
            }
            if (c != u'?')
                d.Units[size_t(lead << 8 | t)] = c;
        }
    }
    return d;
}

TCodePageEncoding buildEncoding(int codePage)
{
    TCodePageEncoding e;
    e.Codes.assign(0x10000, TCodePageEncoding::NoCode);
    const std::array<bool, 256> lead = CodePage::leadBytes(codePage);

    // Every unit in one call, each followed by a line feed: the converter
    // writes some units as nothing, so the line feeds (0x0A, a byte of its
    // own in every one of these code pages) mark where each unit's bytes end.
    QString units;
    units.reserve(2 * 0x10000);
    for (int u = 0; u < 0x10000; ++u)
        if (u != '\n' && (u < 0xD800 || u > 0xDFFF))
            units.append(QChar(char16_t(u))).append(u'\n');
    const QByteArray bytes = CodePage::fromUnicode(codePage, units);

    const auto codeOf = [&](const QByteArray& b, qsizetype at, qsizetype n, char16_t unit) {
        if (n == 0)
            return TCodePageEncoding::Nothing;
        const auto b0 = std::uint8_t(b[at]);
        if (n == 1 && b0 == '?' && unit != u'?')
            return TCodePageEncoding::NoCode;
        if (n == 1 && !lead[b0])
            return std::uint16_t(0x2000 | b0);
        if (n == 2 && lead[b0])
            return std::uint16_t(b0 << 8 | std::uint8_t(b[at + 1]));
        return TCodePageEncoding::NoCode; // more than one character: not one code
    };

    qsizetype at = 0;
    bool aligned = true;
    for (qsizetype k = 0; k < units.size() && aligned; k += 2) {
        const qsizetype start = at;
        while (at < bytes.size() && bytes[at] != '\n')
            at += lead[std::uint8_t(bytes[at])] ? 2 : 1;
        if (at >= bytes.size()) {
            aligned = false;
            break;
        }
        e.Codes[units[k].unicode()] = codeOf(bytes, start, at - start, units[k].unicode());
        ++at; // the line feed
    }
    if (!aligned || at != bytes.size()) {
        // Not what the converter should give; one unit at a time then.
        for (int u = 0; u < 0x10000; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            const QChar c{char16_t(u)};
            const QByteArray one = CodePage::fromUnicode(codePage, QStringView(&c, 1));
            e.Codes[size_t(u)] = codeOf(one, 0, one.size(), char16_t(u));
        }
    }
    e.Codes['\n'] = 0x200A;
    return e;
}

} // namespace

const TCodePageDecoding& CodePageDecoding(int codePage)
{
    static Cache<TCodePageDecoding> cache;
    return cache.get(codePage, buildDecoding);
}

const TCodePageEncoding& CodePageEncoding(int codePage)
{
    static Cache<TCodePageEncoding> cache;
    return cache.get(codePage, buildEncoding);
}

std::uint16_t CodePageSubstitute(int codePage)
{
    const QChar replacement{char16_t(0xFFFD)};
    const QByteArray b = CodePage::fromUnicode(codePage, QStringView(&replacement, 1));
    return b.size() == 1 ? std::uint16_t(0x2000 | std::uint8_t(b[0])) : 0x203F;
}

namespace {

// The code of a character beyond U+FFFF that the converter wrote as the N
// bytes at B: one byte that is neither "?" (its substitute) nor a lead byte,
// or a lead byte and the next; 0 for anything else.
std::uint16_t supplementaryCodeOf(const char* b, qsizetype n, const std::array<bool, 256>& lead)
{
    const auto b0 = std::uint8_t(b[0]);
    if (n == 1 && b0 != '?' && !lead[b0])
        return std::uint16_t(0x2000 | b0);
    if (n == 2 && lead[b0])
        return std::uint16_t(b0 << 8 | std::uint8_t(b[1]));
    return 0;
}

} // namespace

std::uint16_t CodePageCodeOfSupplementary(int codePage, char32_t codePoint)
{
    const QByteArray bytes = CodePage::fromUnicode(codePage, QString::fromUcs4(&codePoint, 1));
    return bytes.isEmpty() ? 0
                           : supplementaryCodeOf(bytes.constData(), bytes.size(),
                                                 CodePageDecoding(codePage).Lead);
}
