#include "TextConverter.h"

#include "AtomicFile.h"
#include "CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

TextFormatError::TextFormatError(const QString& name, qint64 line, const QString& reason)
    : TelvoraError(name, QStringLiteral("第 %1 行：%2").arg(QString::number(line), reason),
                   QStringLiteral("%1:%2: %3").arg(name, QString::number(line), reason)),
      m_line(line)
{
}

namespace {

bool isHigh(unsigned u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(unsigned u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Writes one UTF-16 unit (not a surrogate) in a Unicode form; returns the size.
int putUnit(std::uint8_t* o, char16_t u, TUnicodeForm form)
{
    if (u >= 0xD800 && u <= 0xDFFF)
        u = 0xFFFD;
    switch (form) {
    case TUnicodeForm::Utf16LE:
        o[0] = std::uint8_t(u & 0xFF);
        o[1] = std::uint8_t(u >> 8);
        return 2;
    case TUnicodeForm::Utf16BE:
        o[0] = std::uint8_t(u >> 8);
        o[1] = std::uint8_t(u & 0xFF);
        return 2;
    default:
        if (u < 0x80) {
            o[0] = std::uint8_t(u);
            return 1;
        }
        if (u < 0x800) {
            o[0] = std::uint8_t(0xC0 | u >> 6);
            o[1] = std::uint8_t(0x80 | (u & 0x3F));
            return 2;
        }
        o[0] = std::uint8_t(0xE0 | u >> 12);
        o[1] = std::uint8_t(0x80 | (u >> 6 & 0x3F));
        o[2] = std::uint8_t(0x80 | (u & 0x3F));
        return 3;
    }
}

const QString InvalidUtf8 = QStringLiteral("无效的 UTF-8 字节序列");

} // namespace

TTextConverter::TTextConverter(const TConversionTable& table, const TConvertOptions& options,
                               QString name)
    : m_table(table), m_options(options), m_name(std::move(name))
{
}

qsizetype TTextConverter::start(char* out)
{
    m_started = true;
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    const auto startsWith = [this](std::initializer_list<std::uint8_t> mark) {
        return m_heldSize >= int(mark.size()) && std::equal(mark.begin(), mark.end(), m_held);
    };
    bool mark = false;
    int markSize = 0;
    if (!m_table.FrontIsUnicode()) {
        m_reading = Reading::CodePage;
        for (int b = 0; b < 256; ++b)
            m_lead[size_t(b)] = m_table.LeadBytes()[size_t(b)];
    } else {
        TUnicodeForm form = m_options.Input;
        if (form == TUnicodeForm::Auto)
            form = startsWith({0xFF, 0xFE})   ? TUnicodeForm::Utf16LE
                   : startsWith({0xFE, 0xFF}) ? TUnicodeForm::Utf16BE
                                              : TUnicodeForm::Utf8;
        if (form == TUnicodeForm::Utf8) {
            m_reading = Reading::Utf8;
            mark = startsWith({0xEF, 0xBB, 0xBF});
            markSize = 3;
        } else if (form == TUnicodeForm::Utf16LE) {
            m_reading = Reading::Utf16LE;
            mark = startsWith({0xFF, 0xFE});
            markSize = 2;
        } else {
            m_reading = Reading::Utf16BE;
            mark = startsWith({0xFE, 0xFF});
            markSize = 2;
        }
        if (mark) {
            m_heldSize -= markSize;
            std::memmove(m_held, m_held + markSize, size_t(m_heldSize));
        }
    }

    if (m_table.BackIsUnicode()) {
        m_outForm = m_options.Output;
        if (m_outForm == TUnicodeForm::Auto)
            m_outForm = m_reading == Reading::Utf16LE   ? TUnicodeForm::Utf16LE
                        : m_reading == Reading::Utf16BE ? TUnicodeForm::Utf16BE
                                                        : TUnicodeForm::Utf8;
        // A UTF-16 text made from a code page text carries its mark, so that
        // it is recognised; a Unicode text keeps the mark it had.
        const bool writeMark = m_table.FrontIsUnicode() ? mark : m_outForm != TUnicodeForm::Utf8;
        if (writeMark) {
            if (m_outForm == TUnicodeForm::Utf8) {
                *o++ = 0xEF;
                *o++ = 0xBB;
                *o++ = 0xBF;
            } else {
                o += putUnit(o, 0xFEFF, m_outForm);
            }
        }
    }
    buildEntries(m_outForm);
    return o - reinterpret_cast<std::uint8_t*>(out);
}

void TTextConverter::buildEntries(TUnicodeForm outForm)
{
    m_entries.assign(0x10000, Entry{});
    const bool unicodeOut = m_table.BackIsUnicode();
    for (int w = 0; w < 0x10000; ++w) {
        const TConversionTable::Result& r = m_table.ForCode(std::uint16_t(w));
        Entry& e = m_entries[size_t(w)];
        int size = 0;
        if (!unicodeOut) {
            size = r.Size;
            std::copy_n(r.Bytes.begin(), size, e.Bytes);
        } else {
            std::uint8_t tmp[16];
            for (int i = 0; i < r.Size; ++i)
                size += putUnit(tmp + size, r.Units[size_t(i)], outForm);
            size = std::min(size, 7);
            std::copy_n(tmp, size, e.Bytes);
        }
        e.Info = std::uint8_t(size | (r.Replaced ? 0x80 : 0));
    }
    m_compact.clear();
    if (std::all_of(m_entries.begin(), m_entries.end(),
                    [](const Entry& e) { return (e.Info & 0x0F) <= 3; })) {
        m_compact.resize(0x10000);
        for (size_t w = 0; w < 0x10000; ++w) {
            const Entry& e = m_entries[w];
            m_compact[w] = std::uint32_t(e.Bytes[0]) | std::uint32_t(e.Bytes[1]) << 8 |
                           std::uint32_t(e.Bytes[2]) << 16 | std::uint32_t(e.Info) << 24;
        }
    }
}

void TTextConverter::fail(qint64 lines, const QString& reason)
{
    // Lines are counted as characters are read, so no text is read twice.
    m_lines += lines;
    throw TextFormatError(m_name, m_lines + 1, reason);
}

std::uint8_t* TTextConverter::writeSupplementary(char32_t codePoint, std::uint8_t* o)
{
    if (m_table.BackIsUnicode()) {
        if (m_outForm == TUnicodeForm::Utf8) {
            *o++ = std::uint8_t(0xF0 | codePoint >> 18);
            *o++ = std::uint8_t(0x80 | (codePoint >> 12 & 0x3F));
            *o++ = std::uint8_t(0x80 | (codePoint >> 6 & 0x3F));
            *o++ = std::uint8_t(0x80 | (codePoint & 0x3F));
        } else {
            const char32_t v = codePoint - 0x10000;
            const char16_t hi = char16_t(0xD800 + (v >> 10)), lo = char16_t(0xDC00 + (v & 0x3FF));
            for (char16_t u : {hi, lo}) {
                const bool little = m_outForm == TUnicodeForm::Utf16LE;
                *o++ = std::uint8_t(little ? u & 0xFF : u >> 8);
                *o++ = std::uint8_t(little ? u >> 8 : u & 0xFF);
            }
        }
        return o;
    }
    const QByteArray bytes =
        CodePage::fromUnicode(m_table.BackCodePage(), QString::fromUcs4(&codePoint, 1));
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4);
    std::memcpy(o, bytes.constData(), size_t(n));
    o += n;
    return o;
}

template <typename Lookup>
qsizetype TTextConverter::runCodePageWith(const std::uint8_t* p, qsizetype size, std::uint8_t*& o,
                                          bool final, Lookup lookup)
{
    const std::uint8_t* const begin = p;
    const std::uint8_t* const end = p + size;
    const std::uint8_t* const lead = m_lead.data();
    std::uint8_t* out = o;
    qint64 replaced = 0;
    while (p < end) {
        const unsigned b = *p;
        unsigned w;
        if (lead[b]) {
            if (end - p < 2) {
                if (!final)
                    break;
                w = 0x2000 | b; // a lead byte with nothing after it
                ++p;
            } else {
                w = b << 8 | p[1];
                p += 2;
            }
        } else {
            w = 0x2000 | b;
            ++p;
        }
        replaced += lookup(w, out);
    }
    o = out;
    m_replaced += replaced;
    return p - begin;
}

template <typename Run> qsizetype TTextConverter::withLookup(Run run)
{
    if (!m_compact.empty()) {
        const std::uint32_t* const table = m_compact.data();
        return run([table](unsigned w, std::uint8_t*& out) {
            const std::uint32_t e = table[w];
            std::memcpy(out, &e, sizeof e);
            out += e >> 24 & 0x0F;
            return e >> 31;
        });
    }
    const Entry* const entries = m_entries.data();
    return run([entries](unsigned w, std::uint8_t*& out) {
        const Entry& e = entries[w];
        std::memcpy(out, &e, sizeof e);
        out += e.Info & 0x0F;
        return unsigned(e.Info >> 7);
    });
}

template <typename Lookup>
qsizetype TTextConverter::runUtf8With(const std::uint8_t* p, qsizetype size, std::uint8_t*& o,
                                      Lookup lookup)
{
    const std::uint8_t* const begin = p;
    const std::uint8_t* const end = p + size;
    std::uint8_t* out = o;
    qint64 replaced = 0, lines = 0;
    while (p < end) {
        const unsigned b = *p;
        unsigned w;
        if (b < 0x80) {
            w = b;
            lines += b == '\n';
            ++p;
        } else if (b < 0xC2) {
            o = out;
            fail(lines, InvalidUtf8);
        } else if (b < 0xE0) {
            if (end - p < 2)
                break;
            if ((p[1] & 0xC0) != 0x80) {
                o = out;
                fail(lines, InvalidUtf8);
            }
            w = (b & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (b < 0xF0) {
            // The second byte is checked as soon as it is there, so that a
            // text cut short after a bad pair reports the pair.
            const unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
            if (end - p >= 2 && (p[1] < lo || p[1] > hi)) {
                o = out;
                fail(lines, InvalidUtf8);
            }
            if (end - p < 3)
                break;
            if ((p[2] & 0xC0) != 0x80) {
                o = out;
                fail(lines, InvalidUtf8);
            }
            w = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else if (b < 0xF5) {
            const unsigned lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
            if (end - p >= 2 && (p[1] < lo || p[1] > hi)) {
                o = out;
                fail(lines, InvalidUtf8);
            }
            if (end - p < 4)
                break;
            if ((p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) {
                o = out;
                fail(lines, InvalidUtf8);
            }
            const char32_t cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                                char32_t(p[2] & 0x3F) << 6 | char32_t(p[3] & 0x3F);
            p += 4;
            out = writeSupplementary(cp, out);
            continue;
        } else {
            o = out;
            fail(lines, InvalidUtf8);
        }
        replaced += lookup(w, out);
    }
    o = out;
    m_replaced += replaced;
    m_lines += lines;
    return p - begin;
}

template <typename Lookup>
qsizetype TTextConverter::runUtf16With(const std::uint8_t* p, qsizetype size, std::uint8_t*& o,
                                       bool little, Lookup lookup)
{
    const std::uint8_t* const begin = p;
    const std::uint8_t* const end = p + size;
    std::uint8_t* out = o;
    qint64 replaced = 0, lines = 0;
    const auto unitAt = [little](const std::uint8_t* q) {
        return little ? unsigned(q[0] | q[1] << 8) : unsigned(q[0] << 8 | q[1]);
    };
    while (end - p >= 2) {
        const unsigned u = unitAt(p);
        if (isHigh(u)) {
            if (end - p < 4)
                break;
            const unsigned v = unitAt(p + 2);
            if (!isLow(v)) {
                o = out;
                fail(lines, QStringLiteral("单独的 UTF-16 高位代理项"));
            }
            p += 4;
            out = writeSupplementary(0x10000 + ((char32_t(u) - 0xD800) << 10) + (v - 0xDC00), out);
            continue;
        }
        if (isLow(u)) {
            o = out;
            fail(lines, QStringLiteral("单独的 UTF-16 低位代理项"));
        }
        p += 2;
        lines += u == '\n';
        replaced += lookup(u, out);
    }
    o = out;
    m_replaced += replaced;
    m_lines += lines;
    return p - begin;
}

qsizetype TTextConverter::run(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool final)
{
    switch (m_reading) {
    case Reading::CodePage:
        return withLookup([&](auto lookup) { return runCodePageWith(p, size, o, final, lookup); });
    case Reading::Utf8:
        return withLookup([&](auto lookup) { return runUtf8With(p, size, o, lookup); });
    case Reading::Utf16LE:
        return withLookup([&](auto lookup) { return runUtf16With(p, size, o, true, lookup); });
    case Reading::Utf16BE:
        return withLookup([&](auto lookup) { return runUtf16With(p, size, o, false, lookup); });
    }
    return 0;
}

qsizetype TTextConverter::Feed(const char* data, qsizetype size, char* out)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(data);
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    if (!m_started) {
        // A byte-order mark is looked for in the first three bytes.
        if (m_table.FrontIsUnicode()) {
            while (m_heldSize < 3 && size > 0) {
                m_held[m_heldSize++] = *p++;
                --size;
            }
            if (m_heldSize < 3)
                return 0;
        }
        o += start(out);
    }
    if (m_heldSize > 0) {
        // Complete the character held back from the last piece; it needs at
        // most four bytes, of which at least one is held.
        std::uint8_t tmp[16];
        const int held = m_heldSize;
        const qsizetype take = std::min<qsizetype>(size, 8 - held);
        std::memcpy(tmp, m_held, size_t(held));
        std::memcpy(tmp + held, p, size_t(take));
        const qsizetype used = run(tmp, held + take, o, false);
        if (used < held) {
            // Still not complete (or the held bytes were a mark's remainder
            // followed by a partial character): keep everything for later.
            const qsizetype keep = held + take - used;
            std::memmove(m_held, tmp + used, size_t(keep));
            m_heldSize = int(keep);
            return o - reinterpret_cast<std::uint8_t*>(out);
        }
        p += used - held;
        size -= used - held;
        m_heldSize = 0;
    }
    const qsizetype used = run(p, size, o, false);
    const qsizetype rest = size - used;
    std::memcpy(m_held, p + used, size_t(rest));
    m_heldSize = int(rest);
    return o - reinterpret_cast<std::uint8_t*>(out);
}

qsizetype TTextConverter::Finish(char* out)
{
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    if (!m_started)
        o += start(out);
    if (m_heldSize > 0) {
        const int held = m_heldSize;
        std::uint8_t tmp[16];
        std::memcpy(tmp, m_held, size_t(held));
        m_heldSize = 0;
        const qsizetype used = run(tmp, held, o, true);
        if (used < held) {
            switch (m_reading) {
            case Reading::Utf8:
                throw TextFormatError(m_name, m_lines + 1,
                                      QStringLiteral("文本在不完整的 UTF-8 字符中结束"));
            case Reading::Utf16LE:
            case Reading::Utf16BE:
                throw TextFormatError(m_name, m_lines + 1,
                                      held - used == 1
                                          ? QStringLiteral("UTF-16 文本的字节数为奇数")
                                          : QStringLiteral("文本在单独的 UTF-16 高位代理项处结束"));
            case Reading::CodePage:
                break;
            }
        }
    }
    return o - reinterpret_cast<std::uint8_t*>(out);
}

TConvertResult ConvertStream(const TConversionTable& table, QIODevice& in, const QString& inName,
                             const std::function<void(const char*, qsizetype)>& write,
                             const TConvertOptions& options,
                             const std::function<void(qint64)>& progress,
                             const std::atomic<bool>* cancel)
{
    TTextConverter converter(table, options, inName);
    const qsizetype chunk = std::max<qsizetype>(options.ChunkSize, 1);
    // Left uninitialised: only what a text really fills is ever touched.
    const std::unique_ptr<char[]> input(new char[size_t(chunk)]);
    const std::unique_ptr<char[]> output(new char[size_t(TTextConverter::MaxOutput(chunk))]);
    TConvertResult result;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.Cancelled = true;
            result.Replaced = converter.Replaced();
            return result;
        }
        const qint64 n = in.read(input.get(), chunk);
        if (n < 0)
            throw InOutError(inName, in.errorString());
        if (n == 0)
            break;
        result.BytesRead += n;
        const qsizetype m = converter.Feed(input.get(), n, output.get());
        if (m > 0)
            write(output.get(), m);
        result.BytesWritten += m;
        if (progress)
            progress(result.BytesRead);
    }
    const qsizetype m = converter.Finish(output.get());
    if (m > 0)
        write(output.get(), m);
    result.BytesWritten += m;
    result.Replaced = converter.Replaced();
    return result;
}

TConvertResult ConvertInto(const TConversionTable& table, QIODevice& in, const QString& inName,
                           TAtomicFile& out, const TConvertOptions& options,
                           const std::function<void(qint64)>& progress,
                           const std::atomic<bool>* cancel)
{
    const TConvertResult result = ConvertStream(
        table, in, inName, [&out](const char* data, qsizetype n) { out.write(data, n); }, options,
        progress, cancel);
    if (result.Cancelled)
        out.abort();
    else
        out.commit();
    return result;
}

bool IsSameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
#ifdef Q_OS_UNIX
    // A hard link is the same file under a name of its own, which no path
    // comparison sees; the device and inode do.
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

void RefuseOverInput(const QString& in, const QString& out)
{
    if (IsSameFile(in, out))
        throw InOutError(out, QStringLiteral("输出文件就是输入文件，不能覆盖输入"));
}

TConvertResult ConvertFile(const TConversionTable& table, const QString& inPath,
                           const QString& outPath, const TConvertOptions& options,
                           const std::function<void(qint64)>& progress,
                           const std::atomic<bool>* cancel)
{
    const QFileInfo info(inPath);
    if (!info.exists())
        throw InOutError::fileNotFound(inPath);
    if (info.isDir())
        throw InOutError::isFolder(inPath);
    RefuseOverInput(inPath, outPath);
    QFile in(inPath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw InOutError(inPath, in.errorString());
    TAtomicFile out(outPath);
    return ConvertInto(table, in, inPath, out, options, progress, cancel);
}
