#pragma once

// Real text for the benchmarks: the translations of the system's message
// catalogues (/usr/share/locale/<language>/LC_MESSAGES/*.mo), as people wrote
// them, with their ASCII, punctuation, line ends and rare characters.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace bench {

// Every translation of the .mo files of Language, in UTF-8, one a line
// (plural forms on lines of their own); empty when there are none.
inline QByteArray CatalogueText(const QString& language)
{
    QByteArray text;
    const QDir dir(QStringLiteral("/usr/share/locale/%1/LC_MESSAGES").arg(language));
    for (const QString& name : dir.entryList({QStringLiteral("*.mo")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray mo = f.readAll();
        const auto word = [&](qsizetype at, bool swap) -> std::uint32_t {
            if (at < 0 || at + 4 > mo.size())
                return 0;
            std::uint32_t v;
            std::memcpy(&v, mo.constData() + at, 4);
            return swap ? __builtin_bswap32(v) : v;
        };
        const std::uint32_t magic = word(0, false);
        if (magic != 0x950412de && magic != 0xde120495)
            continue;
        const bool swap = magic == 0xde120495;
        const std::uint32_t count = word(8, swap), translations = word(16, swap);
        // Entry 0 is the catalogue's header.
        for (std::uint32_t k = 1; k < count; ++k) {
            const std::uint32_t length = word(translations + 8 * k, swap);
            const std::uint32_t at = word(translations + 8 * k + 4, swap);
            if (qsizetype(at) + qsizetype(length) > mo.size())
                break;
            QByteArray s = mo.mid(at, length);
            s.replace('\0', '\n');
            text += s;
            text += '\n';
        }
    }
    return text;
}

// Text written again and again into the file at Path up to Size bytes (cut
// at a line end); returns the size written.
inline qint64 WriteRepeated(const QString& path, const QByteArray& text, qint64 size)
{
    QFile f(path);
    if (text.isEmpty() || !f.open(QIODevice::WriteOnly))
        return 0;
    qint64 done = 0;
    while (done + text.size() <= size) {
        f.write(text);
        done += text.size();
    }
    const qsizetype end = text.lastIndexOf('\n', qsizetype(size - done));
    if (end > 0) {
        f.write(text.constData(), end + 1);
        done += end + 1;
    }
    return done;
}

} // namespace bench
