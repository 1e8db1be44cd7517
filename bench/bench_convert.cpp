// telvora-cli convert beside programs that do the same work, on real text
// (the translations of the system's message catalogues, repeated to size):
// every side is a process of its own, started from here, all sides in turn
// RUNS times, so that a change of the machine's load falls on all of them.
// Printed: each side's median with its spread (fastest to slowest run), and
// the ratio of throughputs to the baseline of its table.
//
//   bench_convert [RUNS] [MB...]       (default 5 runs; 100 and 1000 MB)
//
// Environment: BENCH_CORES=0-3 runs every side under taskset -c 0-3 (the
// cores goals); BENCH_BASELINE_CLI=PATH adds another telvora-cli (an older
// build) as a side; BENCH_ONLY=gbk, utf8 or small runs those rows alone.
// Needs iconv; opencc and opencc_dict (Debian packages
// opencc, libopencc-data) for the OpenCC side, /usr/bin/time (time) for the
// peak memory; each missing one is skipped, saying so.

#include "BenchSupport.h"
#include "CodePage.h"
#include "Codes.h"
#include "RealText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool have(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// One side: a command line, its standard output sent to a file when given.
struct Side
{
    Side(QString name, QString program, QStringList args, QString stdoutFile = {})
        : Name(std::move(name)), Program(std::move(program)), Args(std::move(args)),
          StdoutFile(std::move(stdoutFile))
    {
    }
    QString Name;
    QString Program;
    QStringList Args;
    QString StdoutFile;
    std::vector<double> Ms;
};

double runOnce(const Side& side)
{
    QProcess p;
    if (!side.StdoutFile.isEmpty())
        p.setStandardOutputFile(side.StdoutFile);
    p.setStandardErrorFile(QProcess::nullDevice());
    QString program = side.Program;
    QStringList args = side.Args;
    bench::OnBenchCores(program, args);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "  (%s exited %d)\n", qPrintable(side.Name), p.exitCode());
    return ms;
}

// All sides in turn, Runs times; Between runs after every side (it removes
// the outputs, so that every run writes a new file).
void alternate(std::vector<Side>& sides, int runs, const std::function<void()>& between)
{
    for (Side& s : sides) // once untimed: the text in the page cache, the programs loaded
        runOnce(s), between();
    for (int r = 0; r < runs; ++r)
        for (Side& s : sides) {
            s.Ms.push_back(runOnce(s));
            between();
        }
}

void report(const std::vector<Side>& sides, qint64 bytes, const QString& reference)
{
    double refMs = 0;
    for (const Side& s : sides)
        if (s.Name == reference)
            refMs = bench::median(s.Ms);
    for (const Side& s : sides) {
        const double ms = bench::median(s.Ms);
        const auto [lo, hi] = std::minmax_element(s.Ms.begin(), s.Ms.end());
        std::printf("  %-46s %9.1f ms (%.1f-%.1f) %7.0f MB/s", qPrintable(s.Name), ms, *lo, *hi,
                    double(bytes) / 1e3 / ms);
        if (refMs > 0 && s.Name != reference)
            std::printf("  %5.2fx", refMs / ms);
        std::printf("\n");
    }
    if (refMs > 0)
        std::printf("  (ratios: throughput beside %s, medians of %zu alternating runs; spread: "
                    "fastest-slowest run)\n",
                    qPrintable(reference), sides.empty() ? size_t(0) : sides[0].Ms.size());
}

// A full scheme: 22001 GBK characters, each to the Big5 character of the same
// Unicode character where there is one, and to 中 otherwise.
std::unique_ptr<TCodes> gbkToBig5Scheme()
{
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 12;
    const auto word = [](const QByteArray& x) {
        return std::uint16_t(std::uint8_t(x[0]) << 8 | std::uint8_t(x[1]));
    };
    for (int lead = 0xB0; lead <= 0xF7 && c->Count < TCodes::Capacity; ++lead)
        for (int trail = 0xA1; trail <= 0xFE && c->Count < TCodes::Capacity; ++trail) {
            const QByteArray g = QByteArray(1, char(lead)).append(char(trail));
            QByteArray b =
                CodePage::fromUnicode(CodePage::Big5, CodePage::toUnicode(CodePage::GBK, g));
            if (b.size() != 2)
                b = QByteArray("\xA4\xA4");
            c->Entries[size_t(c->Count++)] = {word(g), word(b)};
        }
    for (int lead = 0x81; lead <= 0xFE && c->Count < TCodes::Capacity; ++lead)
        for (int trail = 0x40; trail <= 0xFE && c->Count < TCodes::Capacity; ++trail)
            if (trail != 0x7F && !(lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1)) {
                const QByteArray g = QByteArray(1, char(lead)).append(char(trail));
                QByteArray b =
                    CodePage::fromUnicode(CodePage::Big5, CodePage::toUnicode(CodePage::GBK, g));
                c->Entries[size_t(c->Count++)] = {std::uint16_t(lead << 8 | trail),
                                                   b.size() == 2 ? word(b) : std::uint16_t(0xA4A4)};
            }
    return c;
}

// OpenCC's own table of simplified to traditional characters as a Unicode
// scheme (each character to its first candidate; those beyond U+FFFF left
// out, as a scheme cell is one unit), and a configuration that converts with
// that table alone. False when opencc_dict is missing.
bool openccScheme(const QString& dtt, const QString& config, const QString& folder)
{
    const QString ocd2 = QStringLiteral("/usr/share/opencc/STCharacters.ocd2");
    if (!have("opencc_dict") || !have("opencc") || !QFileInfo::exists(ocd2))
        return false;
    const QString txt = folder + QStringLiteral("/STCharacters.txt");
    if (QProcess::execute(QStringLiteral("opencc_dict"),
                          {QStringLiteral("-i"), ocd2, QStringLiteral("-o"), txt,
                           QStringLiteral("-f"), QStringLiteral("ocd2"), QStringLiteral("-t"),
                           QStringLiteral("text")}) != 0)
        return false;
    QFile f(txt);
    f.open(QIODevice::ReadOnly);
    TCodes c;
    c.SchemeType = 55;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2)
            continue;
        const QString from = QString::fromUtf8(fields[0]);
        const QString to = QString::fromUtf8(fields[1].split(' ').first());
        if (from.size() == 1 && to.size() == 1 && c.Count < TCodes::Capacity)
            c.Entries[size_t(c.Count++)] = {from[0].unicode(), to[0].unicode()};
    }
    c.SaveToFile(dtt);
    QFile json(config);
    json.open(QIODevice::WriteOnly);
    json.write(QStringLiteral(R"({"name": "STCharacters only",
 "segmentation": {"type": "mmseg", "dict": {"type": "ocd2", "file": "%1"}},
 "conversion_chain": [{"dict": {"type": "ocd2", "file": "%1"}}]})")
                   .arg(ocd2)
                   .toUtf8());
    return true;
}

// The literal algorithm as a process of its own, file to file: a 65536-entry
// table of output bytes from the scheme, a GBK lead byte takes the next byte,
// each piece written, the output synced and put in place (QSaveFile).
int plainLoop(const QString& scheme, const QString& in, const QString& out)
{
    TCodes codes;
    codes.LoadFromFile(scheme);
    std::vector<std::uint32_t> table(0x10000);
    for (std::uint32_t w = 0; w < 0x10000; ++w)
        table[w] = w >> 8 == 0x20 ? (1u << 24 | (w & 0xFF)) : (2u << 24 | (w & 0xFF) << 8 | w >> 8);
    for (int k = codes.Count - 1; k >= 0; --k) {
        const std::uint16_t b = codes.Entries[size_t(k)].Back;
        table[codes.Entries[size_t(k)].Front] = 2u << 24 | (b & 0xFF) << 8 | b >> 8;
    }
    QFile fi(in);
    QSaveFile fo(out);
    if (!fi.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !fo.open(QIODevice::WriteOnly))
        return 2;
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
    if (carry)
        fo.write(reinterpret_cast<char*>(buf.data()), 1);
    return fo.commit() ? 0 : 2;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void gbkRows(const QString& dir, const QByteArray& gbkText, qint64 mb, int runs, const QString& self)
{
    const auto path = [&](const char* name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    const qint64 bytes = bench::WriteRepeated(path("gbk.txt"), gbkText, mb * 1000 * 1000);
    std::printf("\nGBK text of %.1f MB through a full GBK -> Big5 scheme (22001 rows), file to file:\n",
                double(bytes) / 1e6);
    const QString in = path("gbk.txt"), out = path("out.txt"), dtt = path("gbk-big5.dtt");
    std::vector<Side> sides;
    sides.push_back({QStringLiteral("cp, then sync -d of the copy"), QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync -d \"$1\""), in, out}});
    sides.push_back({QStringLiteral("iconv -c -f GBK -t BIG5"), QStringLiteral("iconv"),
                     {QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"),
                      QStringLiteral("BIG5"), QStringLiteral("-o"), out, in}});
    sides.push_back({QStringLiteral("plain table loop (process, synced)"), self,
                     {QStringLiteral("--plain-loop"), dtt, in, out}});
    const QStringList convert{QStringLiteral("convert"), dtt, in, QStringLiteral("-o"), out};
    if (const QByteArray old = qgetenv("BENCH_BASELINE_CLI"); !old.isEmpty())
        sides.push_back({QStringLiteral("baseline telvora-cli convert"), QString::fromLocal8Bit(old), convert});
    sides.push_back({QStringLiteral("telvora-cli convert --threads 1"), bench::TelvoraCli(),
                     convert + QStringList{QStringLiteral("--threads"), QStringLiteral("1")}});
    sides.push_back({QStringLiteral("telvora-cli convert --threads 2"), bench::TelvoraCli(),
                     convert + QStringList{QStringLiteral("--threads"), QStringLiteral("2")}});
    sides.push_back({QStringLiteral("telvora-cli convert (a thread a core)"), bench::TelvoraCli(), convert});
    alternate(sides, runs, [&] { QFile::remove(out); });
    report(sides, bytes, sides[0].Name);
    if (QFile::exists(QStringLiteral("/usr/bin/time")))
        std::printf("  peak memory of convert, a thread a core: %ld KB\n", bench::CliPeakKb(convert));
    else
        std::printf("  peak memory: /usr/bin/time is missing (Debian package time)\n");
    QFile::remove(out);
    QFile::remove(in);
}

void utf8Rows(const QString& dir, const QByteArray& text, qint64 mb, int runs)
{
    const auto path = [&](const char* name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    const QString in = path("utf8.txt"), out = path("out.txt"), dtt = path("st.dtt"),
                  config = path("st.json");
    if (!openccScheme(dtt, config, dir)) {
        std::printf("\nUTF-8 rows skipped: opencc, opencc_dict or STCharacters.ocd2 is missing "
                    "(Debian packages opencc, libopencc-data)\n");
        return;
    }
    const qint64 bytes = bench::WriteRepeated(in, text, mb * 1000 * 1000);
    TCodes st;
    st.LoadFromFile(dtt);
    std::printf("\nUTF-8 text of %.1f MB through OpenCC's STCharacters (%d rows) as a Unicode scheme, "
                "file to file:\n",
                double(bytes) / 1e6, st.Count);
    const QStringList convert{QStringLiteral("convert"), dtt, in, QStringLiteral("-o"), out};
    std::vector<Side> sides;
    sides.push_back({QStringLiteral("iconv -f UTF-8 -t UTF-8"), QStringLiteral("iconv"),
                     {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                      QStringLiteral("UTF-8"), QStringLiteral("-o"), out, in}});
    sides.push_back({QStringLiteral("opencc, STCharacters only"), QStringLiteral("opencc"),
                     {QStringLiteral("-c"), config, QStringLiteral("-i"), in, QStringLiteral("-o"), out}});
    sides.push_back({QStringLiteral("telvora-cli convert --threads 1"), bench::TelvoraCli(),
                     convert + QStringList{QStringLiteral("--threads"), QStringLiteral("1")}});
    sides.push_back({QStringLiteral("telvora-cli convert (a thread a core)"), bench::TelvoraCli(), convert});

    // The same output as OpenCC's, byte for byte.
    runOnce(sides[1]);
    const QByteArray opencc = fileBytes(out);
    runOnce(sides[3]);
    const QByteArray ours = fileBytes(out);
    qsizetype at = 0;
    while (at < std::min(opencc.size(), ours.size()) && opencc[at] == ours[at])
        ++at;
    if (opencc == ours)
        std::printf("  output identical to OpenCC's (%lld bytes)\n", qint64(ours.size()));
    else
        std::printf("  OUTPUT DIFFERS from OpenCC's at byte %lld (sizes %lld, %lld)\n", qint64(at),
                    qint64(opencc.size()), qint64(ours.size()));
    alternate(sides, runs, [&] { QFile::remove(out); });
    report(sides, bytes, sides[0].Name);
    QFile::remove(out);
    QFile::remove(in);
}

void smallRows(const QString& dir, const QByteArray& gbkText, int runs, const QString& self)
{
    const auto path = [&](const char* name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    const QString in = path("small.txt"), out = path("out.txt");
    bench::WriteRepeated(in, gbkText.mid(gbkText.size() / 3), 4096);
    const qint64 bytes = QFileInfo(in).size();
    std::printf("\nA small GBK text of %lld bytes, process start included (%d runs):\n", bytes, runs);
    std::vector<Side> sides;
    sides.push_back({QStringLiteral("cat to a file"), QStringLiteral("cat"), {in}, out});
    // The same durability as convert's atomic output (its data synced).
    sides.push_back({QStringLiteral("cat to a file, then sync -d of it"), QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("cat \"$0\" > \"$1\" && sync -d \"$1\""), in, out}});
    // The same durability in one process, without the shell's and sync's
    // starts: dd syncs the data of what it wrote.
    const bool dd = have("dd");
    if (dd)
        sides.push_back({QStringLiteral("dd conv=fdatasync (one process, synced)"), QStringLiteral("dd"),
                         {QStringLiteral("if=") + in, QStringLiteral("of=") + out,
                          QStringLiteral("conv=fdatasync"), QStringLiteral("status=none")}});
    // What starting the whole program costs before any command: its
    // libraries (Qt, ICU) loaded and initialised.
    sides.push_back({QStringLiteral("telvora-cli --version (start-up alone)"), bench::TelvoraCli(),
                     {QStringLiteral("--version")}, QProcess::nullDevice()});
    // This program, which loads the same libraries, ending at once: what a
    // start on them costs before any code of ours runs.
    sides.push_back({QStringLiteral("a program on the same libraries, doing nothing"), self,
                     {QStringLiteral("--nothing")}});
    const QStringList conversion = {QStringLiteral("convert"), path("gbk-big5.dtt"), in, QStringLiteral("-o"), out};
    sides.push_back({QStringLiteral("telvora-cli convert"), bench::TelvoraCli(), conversion});
    alternate(sides, runs, [&] { QFile::remove(out); });
    report(sides, bytes, sides[0].Name);
    const auto median = [&](const char* name) {
        for (const Side& s : sides)
            if (s.Name.startsWith(QLatin1String(name)))
                return bench::median(s.Ms);
        return 0.0;
    };
    const double convert = median("telvora-cli convert");
    std::printf("  convert / cat: %.2fx the time; convert / (cat, then sync -d): %.2fx", convert / median("cat to a file"),
                convert / median("cat to a file, then"));
    if (dd)
        std::printf("; convert / dd synced: %.2fx", convert / median("dd conv"));
    std::printf("\n  start-up alone / cat: %.2fx the time; doing nothing on the same libraries: %.2fx\n",
                median("telvora-cli --version") / median("cat to a file"),
                median("a program on") / median("cat to a file"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--nothing") == 0)
        return 0;
    if (argc == 5 && std::strcmp(argv[1], "--plain-loop") == 0)
        return plainLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    bench::Start<QCoreApplication> start(argc, argv, 5);
    std::vector<qint64> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toLongLong());
    if (sizes.empty())
        sizes = {100, 1000};
    if (!have("iconv")) {
        std::printf("iconv is missing\n");
        return 1;
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_convert_XXXXXX"));
    const QString folder = dir.path();

    const QByteArray utf8 = bench::CatalogueText(QStringLiteral("zh_CN"));
    if (utf8.isEmpty()) {
        std::printf("no Chinese message catalogues in /usr/share/locale/zh_CN\n");
        return 1;
    }
    const QByteArray gbk = CodePage::fromUnicode(CodePage::GBK, QString::fromUtf8(utf8));
    qint64 doubleByte = 0;
    for (qsizetype i = 0; i < gbk.size(); ++i)
        if (std::uint8_t(gbk[i]) >= 0x81) {
            doubleByte += 2;
            ++i;
        }
    std::printf("Real text: the zh_CN message catalogues, %.1f MB in GBK (%.0f%% of its bytes in "
                "double-byte characters), repeated to size. Machine: %d cores online%s%s.\n",
                double(gbk.size()) / 1e6, 100.0 * double(doubleByte) / double(gbk.size()),
                QThread::idealThreadCount(), qEnvironmentVariableIsSet("BENCH_CORES") ? ", every side on cores " : "",
                qgetenv("BENCH_CORES").constData());
    QProcess uptime;
    uptime.start(QStringLiteral("uptime"), {});
    uptime.waitForFinished();
    std::printf("Load at the start: %s", uptime.readAllStandardOutput().constData());

    gbkToBig5Scheme()->SaveToFile(folder + QStringLiteral("/gbk-big5.dtt"));
    const QString self = QCoreApplication::applicationFilePath();
    const QByteArray only = qgetenv("BENCH_ONLY");
    const auto wanted = [&](const char* rows) { return only.isEmpty() || only == rows; };
    if (wanted("gbk"))
        for (const qint64 mb : sizes)
            gbkRows(folder, gbk, mb, start.runs(), self);
    if (wanted("utf8"))
        utf8Rows(folder, utf8, std::min<qint64>(sizes.front(), 100), start.runs());
    if (wanted("small"))
        smallRows(folder, gbk, std::max(start.runs() * 20, 50), self);
    uptime.start(QStringLiteral("uptime"), {});
    uptime.waitForFinished();
    std::printf("\nLoad at the end: %s", uptime.readAllStandardOutput().constData());
    return 0;
}
