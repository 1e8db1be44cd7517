// Writes how this system's code pages map every code, for the comparison of
// Windows' own conversion with ICU's (tst_codepage_windows):
//   codepage-table OUT
// For each of 936, 950, 949 and 932, in that order: for every code c from 0
// to 65535, what the bytes of c decode to (c < 256: the one byte c; else its
// two bytes, high byte first), as two UTF-16 units (0xFFFF for none, a third
// unit or more is marked with 0xFFFE in the second); then for every UTF-16
// unit u from 0 to 65535 (surrogates included, alone), its bytes, two bytes
// (0x0000 for none; more than two marked 0xFFFF).

#include "CodePage.h"

#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: codepage-table OUT\n");
        return 2;
    }
    QByteArray out;
    out.reserve(4 * 65536 * 6);
    const auto put16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    try {
        for (const int cp : {936, 950, 949, 932}) {
            for (int c = 0; c < 65536; ++c) {
                // Two bytes by pointer and size: QByteArray{hi, lo} would be
                // hi copies of lo.
                const char pair[2] = {char(c >> 8), char(c & 0xFF)};
                const QByteArray bytes = c < 256 ? QByteArray(1, char(c)) : QByteArray(pair, 2);
                const QString text = CodePage::toUnicode(cp, bytes);
                put16(text.size() > 0 ? text[0].unicode() : 0xFFFF);
                put16(text.size() > 2 ? 0xFFFE : text.size() > 1 ? text[1].unicode() : 0xFFFF);
            }
            for (int u = 0; u < 65536; ++u) {
                const QChar ch = QChar(char16_t(u));
                const QByteArray bytes = CodePage::fromUnicode(cp, QStringView(&ch, 1));
                put16(bytes.size() > 2 ? 0xFFFF
                                       : quint16((bytes.size() > 0 ? quint8(bytes[0]) << 8 : 0) |
                                                 (bytes.size() > 1 ? quint8(bytes[1]) : 0)));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "codepage-table: %s\n", e.what());
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "codepage-table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
