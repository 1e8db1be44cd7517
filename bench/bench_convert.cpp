// telvora-cli convert on 100 MB texts, file to file, beside cp and iconv of
// the same files and a plain table loop, all measured in this run; and the
// peak memory of convert under /usr/bin/time -v.
//
//   bench_convert [MB]      (default 100)

#include "BenchSupport.h"
#include "CodePage.h"
#include "Codes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QString cli()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/telvora-cli");
}

double runMs(const QString& program, const QStringList& args, const QString& stdoutFile = {},
             QByteArray* err = nullptr)
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (err)
        *err = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "  (%s exited %d: %s)\n", qPrintable(program), p.exitCode(),
                     p.readAllStandardError().constData());
    return ms;
}

double bestMs(int runs, const std::function<double()>& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, f());
    return best;
}

// A full scheme: 22001 GBK characters, each to the Big5 character of the same
// Unicode character where there is one, and to 中 otherwise.
std::unique_ptr<TCodes> gbkToBig5Scheme(std::vector<std::uint16_t>& fronts)
{
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 12;
    for (int lead = 0xB0; lead <= 0xF7 && c->Count < TCodes::Capacity; ++lead)
        for (int trail = 0xA1; trail <= 0xFE && c->Count < TCodes::Capacity; ++trail) {
            const QByteArray g{char(lead), char(trail)};
            const QString u = CodePage::toUnicode(CodePage::GBK, g);
            QByteArray b = CodePage::fromUnicode(CodePage::Big5, u);
            if (b.size() != 2)
                b = QByteArray("\xA4\xA4");
            const auto word = [](const QByteArray& x) {
                return std::uint16_t(std::uint8_t(x[0]) << 8 | std::uint8_t(x[1]));
            };
            c->Entries[size_t(c->Count++)] = {word(g), word(b)};
            fronts.push_back(word(g));
        }
    for (int lead = 0x81; lead <= 0xFE && c->Count < TCodes::Capacity; ++lead)
        for (int trail = 0x40; trail <= 0xFE && c->Count < TCodes::Capacity; ++trail)
            if (trail != 0x7F && !(lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1)) {
                c->Entries[size_t(c->Count++)] = {std::uint16_t(lead << 8 | trail), 0xA4A4};
                fronts.push_back(std::uint16_t(lead << 8 | trail));
            }
    return c;
}

// A Unicode scheme of 22001 CJK characters, each to the next one.
std::unique_ptr<TCodes> unicodeScheme()
{
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 55;
    c->Count = TCodes::Capacity;
    for (int k = 0; k < TCodes::Capacity; ++k)
        c->Entries[size_t(k)] = {std::uint16_t(0x4E00 + k), std::uint16_t(0x4E01 + k)};
    return c;
}

// Mostly double-byte characters (about 30% of them in the scheme, so that
// iconv finds every character convertible), some ASCII, a line end every 40
// characters or so.
void writeGbkText(const QString& path, qint64 bytes, const std::vector<std::uint16_t>& fronts)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator rng(7);
    QByteArray block;
    block.reserve(1 << 20);
    qint64 done = 0;
    while (done < bytes) {
        block.clear();
        while (block.size() < (1 << 20) - 4) {
            const quint32 r = rng.bounded(100u);
            if (r < 8) {
                block.append(char('a' + rng.bounded(26u)));
            } else if (r < 10) {
                block.append("\r\n");
            } else {
                const std::uint16_t w = fronts[rng.bounded(quint32(3000))]; // common, Big5-mappable
                block.append(char(w >> 8)).append(char(w & 0xFF));
            }
        }
        f.write(block);
        done += block.size();
    }
}

void writeUtf8Text(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator rng(11);
    qint64 done = 0;
    QString block;
    while (done < bytes) {
        block.clear();
        for (int i = 0; i < 300000; ++i) {
            const quint32 r = rng.bounded(100u);
            if (r < 8)
                block.append(QChar(char16_t(u'a' + rng.bounded(26u))));
            else if (r < 10)
                block.append(u'\n');
            else
                block.append(QChar(char16_t(0x4E00 + rng.bounded(30000u))));
        }
        const QByteArray u8 = block.toUtf8();
        f.write(u8);
        done += u8.size();
    }
}

// The literal algorithm, file to file: a 65536-entry table of output bytes,
// read a piece, look every character up, write the piece.
double plainLoopMs(const QString& in, const QString& out, const TCodes& scheme)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::uint32_t> table(0x10000);
    for (std::uint32_t w = 0; w < 0x10000; ++w)
        table[w] = w >> 8 == 0x20 ? (1u << 24 | (w & 0xFF)) : (2u << 24 | (w & 0xFF) << 8 | w >> 8);
    for (int k = scheme.Count - 1; k >= 0; --k) {
        const std::uint16_t b = scheme.Entries[size_t(k)].Back;
        table[scheme.Entries[size_t(k)].Front] = 2u << 24 | (b & 0xFF) << 8 | b >> 8;
    }
    QFile fi(in), fo(out);
    fi.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    fo.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const qsizetype chunk = 256 * 1024;
    std::vector<unsigned char> buf(chunk + 1), obuf(2 * chunk + 8);
    qsizetype carry = 0;
    for (;;) {
        const qint64 n = fi.read(reinterpret_cast<char*>(buf.data()) + carry, chunk);
        if (n <= 0)
            break;
        const unsigned char* p = buf.data();
        const unsigned char* end = p + carry + n;
        unsigned char* o = obuf.data();
        while (p < end) {
            std::uint32_t w;
            if (*p >= 0x81 && *p != 0xFF) {
                if (end - p < 2)
                    break;
                w = std::uint32_t(p[0]) << 8 | p[1];
                p += 2;
            } else {
                w = 0x2000 | *p++;
            }
            const std::uint32_t e = table[w];
            std::memcpy(o, &e, 2);
            o += e >> 24;
        }
        carry = end - p;
        if (carry)
            buf[0] = *p;
        fo.write(reinterpret_cast<char*>(obuf.data()), o - obuf.data());
    }
    return double(t.nsecsElapsed()) / 1e6;
}

long peakKb(const QStringList& args)
{
    QByteArray err;
    runMs(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-v"), cli()} + args, {},
          &err);
    for (const QByteArray& line : err.split('\n'))
        if (line.contains("Maximum resident set size"))
            return line.mid(line.lastIndexOf(':') + 1).trimmed().toLong();
    return -1;
}

void row(const char* what, double ms, qint64 bytes, double reference)
{
    const double mbs = double(bytes) / 1e6 / (ms / 1e3);
    std::printf("  %-44s %8.1f ms %8.0f MB/s", what, ms, mbs);
    if (reference > 0)
        std::printf("   %.2fx of cp", mbs / reference);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // The first argument is the text size in MB here, not a number of runs.
    bench::Start<QCoreApplication> start(argc, argv, 1);
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const qint64 size = mb * 1000 * 1000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_convert_XXXXXX"));
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const bool haveTime = QFile::exists(QStringLiteral("/usr/bin/time"));

    std::vector<std::uint16_t> fronts;
    const auto gbk = gbkToBig5Scheme(fronts);
    gbk->SaveToFile(path("gbk-big5.dtt"));
    writeGbkText(path("gbk.txt"), size, fronts);
    const qint64 gbkBytes = QFile(path("gbk.txt")).size();
    std::printf("GBK text of %.1f MB, scheme GBK -> Big5 of %d rows, file to file (best of 3):\n",
                double(gbkBytes) / 1e6, gbk->Count);

    const double cp = bestMs(3, [&] {
        return runMs(QStringLiteral("cp"), {path("gbk.txt"), path("cp.txt")});
    });
    const double cpMbs = double(gbkBytes) / 1e6 / (cp / 1e3);
    row("cp", cp, gbkBytes, 0);
    // convert writes atomically: its output is synced to the disk before it
    // replaces the target. The same durability for the copy:
    const double cpSync = bestMs(3, [&] {
        return runMs(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync -d \"$1\""),
                      path("gbk.txt"), path("cp.txt")});
    });
    row("cp, then sync -d of the copy", cpSync, gbkBytes, cpMbs);
    const double iconv = bestMs(3, [&] {
        return runMs(QStringLiteral("iconv"),
                     {QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"),
                      QStringLiteral("BIG5"), path("gbk.txt")},
                     path("iconv.txt"));
    });
    row("iconv -f GBK -t BIG5", iconv, gbkBytes, cpMbs);
    const double plain =
        bestMs(3, [&] { return plainLoopMs(path("gbk.txt"), path("plain.txt"), *gbk); });
    row("plain table loop (literal algorithm)", plain, gbkBytes, cpMbs);
    const QStringList convertArgs{QStringLiteral("convert"), path("gbk-big5.dtt"), path("gbk.txt"),
                                  QStringLiteral("-o"), path("out.txt")};
    const double convert = bestMs(3, [&] { return runMs(cli(), convertArgs); });
    row("telvora-cli convert", convert, gbkBytes, cpMbs);
    std::printf("  convert / iconv throughput: %.2fx; convert / (cp + sync): %.2fx; same size as "
                "the plain loop: %s\n",
                iconv / convert, cpSync / convert,
                QFile(path("out.txt")).size() == QFile(path("plain.txt")).size() ? "size equal"
                                                                                 : "SIZE DIFFERS");
    const double transcode = bestMs(
        3, [&] { return runMs(cli(), convertArgs + QStringList{QStringLiteral("--transcode")}); });
    row("telvora-cli convert --transcode", transcode, gbkBytes, cpMbs);
    if (haveTime)
        std::printf("  peak memory of convert: %ld KB (limit 32768 KB)\n", peakKb(convertArgs));
    else
        std::printf("  peak memory: /usr/bin/time is not installed (Debian package time)\n");
    QFile::remove(path("cp.txt"));
    QFile::remove(path("iconv.txt"));
    QFile::remove(path("plain.txt"));
    QFile::remove(path("out.txt"));
    QFile::remove(path("gbk.txt"));

    unicodeScheme()->SaveToFile(path("unicode.dtt"));
    writeUtf8Text(path("utf8.txt"), size);
    const qint64 u8Bytes = QFile(path("utf8.txt")).size();
    std::printf("\nUTF-8 text of %.1f MB, Unicode scheme of %d rows, file to file (best of 3):\n",
                double(u8Bytes) / 1e6, TCodes::Capacity);
    const double cp8 = bestMs(3, [&] {
        return runMs(QStringLiteral("cp"), {path("utf8.txt"), path("cp.txt")});
    });
    const double cp8Mbs = double(u8Bytes) / 1e6 / (cp8 / 1e3);
    row("cp", cp8, u8Bytes, 0);
    const double iconv8 = bestMs(3, [&] {
        return runMs(QStringLiteral("iconv"),
                     {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                      QStringLiteral("UTF-16LE"), path("utf8.txt")},
                     path("iconv.txt"));
    });
    row("iconv -f UTF-8 -t UTF-16LE", iconv8, u8Bytes, cp8Mbs);
    const QStringList u8Args{QStringLiteral("convert"), path("unicode.dtt"), path("utf8.txt"),
                             QStringLiteral("-o"), path("out.txt")};
    const double convert8 = bestMs(3, [&] { return runMs(cli(), u8Args); });
    row("telvora-cli convert (UTF-8 in and out)", convert8, u8Bytes, cp8Mbs);
    const double convert16 = bestMs(3, [&] {
        return runMs(cli(), u8Args + QStringList{QStringLiteral("--output-encoding"),
                                                 QStringLiteral("utf-16le")});
    });
    row("telvora-cli convert (UTF-8 in, UTF-16LE out)", convert16, u8Bytes, cp8Mbs);
    std::printf("  convert / iconv throughput: %.2fx (UTF-8 out), %.2fx (UTF-16LE out)\n",
                iconv8 / convert8, iconv8 / convert16);
    if (haveTime)
        std::printf("  peak memory of convert: %ld KB (limit 32768 KB)\n", peakKb(u8Args));
    return 0;
}
