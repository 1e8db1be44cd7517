// How well the encoding verdict does on real text, and what it costs a large
// conversion.
//
// The texts: the translations of the system's message catalogues in zh_CN,
// zh_TW, ko and ja, each written in its double-byte code page (the lines the
// code page holds whole) and the same lines in UTF-8, cut into texts of
// 256 B, 1 KiB and 4 KiB at line ends. For each encoding and size: how many
// got the right verdict, how many none (converted as they are), how many a
// wrong one, with the wrong ones' names.
//
// Then telvora-cli converting 100 MB (or the sizes given after the runs)
// of GBK text with a GBK scheme, with and without --no-detect, the two sides
// in turn, the median of each and their ratio.
//
//   bench_detection [RUNS] [MB...]

#include "BenchSupport.h"
#include "RealText.h"

#include "CodePage.h"
#include "Codes.h"
#include "TextDetection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct TLanguage
{
    const char* Locale;
    int CodePage;
    EncodingId Id;
};
constexpr TLanguage Languages[] = {
    {"zh_CN", CodePage::GBK, EncodingGBK},
    {"zh_TW", CodePage::Big5, EncodingBig5},
    {"ko", CodePage::Korean, EncodingKorean},
    {"ja", CodePage::Japanese, EncodingJapanese},
};

// Texts of about Size bytes each, whole lines, one after another.
std::vector<QByteArray> cut(const QByteArray& text, qsizetype size, qsizetype most)
{
    std::vector<QByteArray> pieces;
    qsizetype at = 0;
    while (at < text.size() && qsizetype(pieces.size()) < most) {
        qsizetype end = at;
        for (;;) {
            const qsizetype nl = text.indexOf('\n', end);
            const qsizetype next = nl < 0 ? text.size() : nl + 1;
            if (next - at > size)
                break;
            end = next;
            if (nl < 0)
                break;
        }
        if (end == at) { // one line longer than Size: its start, cut at a line end later
            at = text.indexOf('\n', at);
            if (at < 0)
                break;
            ++at;
            continue;
        }
        if (end - at >= size * 3 / 4)
            pieces.push_back(text.mid(at, end - at));
        at = end;
    }
    return pieces;
}

struct TTally
{
    int Right = 0, None = 0, Wrong = 0;
    QMap<QString, int> WrongAs;
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    bench::Start<QCoreApplication> start(argc, argv, 5);
    constexpr qsizetype Sizes[] = {256, 1024, 4096};
    constexpr qsizetype MostPieces = 3000;

    std::printf("Verdicts on the translations of /usr/share/locale/*/LC_MESSAGES/*.mo\n");
    std::printf("(texts cut at line ends; at most %lld of each size)\n\n", qlonglong(MostPieces));
    std::printf("%-14s %6s %7s %7s %7s %7s  %s\n", "text", "size", "pieces", "right", "none",
                "wrong", "wrong as");
    for (const TLanguage& l : Languages) {
        const QString unicode =
            QString::fromUtf8(bench::CatalogueText(QString::fromLatin1(l.Locale)));
        if (unicode.isEmpty()) {
            std::printf("%-14s (no catalogues on this system)\n", l.Locale);
            continue;
        }
        // The lines the code page holds whole, in both encodings.
        QByteArray paged, utf8;
        for (const QStringView line : QStringView(unicode).split(u'\n')) {
            const QByteArray bytes = CodePage::fromUnicode(l.CodePage, line);
            if (CodePage::toUnicode(l.CodePage, bytes) != line)
                continue;
            paged += bytes + '\n';
            utf8 += line.toUtf8() + '\n';
        }
        TTextVerdict pagedVerdict;
        pagedVerdict.Kind = TTextVerdict::TKind::CodePage;
        pagedVerdict.CodePageId = l.Id;
        for (const auto& [text, expected] :
             {std::pair{&paged, pagedVerdict},
              std::pair{&utf8, TTextVerdict{TTextVerdict::TKind::Utf8, EncodingGBK, false, {}}}}) {
            // Code page numbers, not the program's names: columns stay aligned.
            const QString name = QStringLiteral("%1 %2").arg(
                QString::fromLatin1(l.Locale), expected.Kind == TTextVerdict::TKind::Utf8
                                                   ? QStringLiteral("UTF-8")
                                                   : u"cp" + QString::number(l.CodePage));
            for (const qsizetype size : Sizes) {
                TTally t;
                const std::vector<QByteArray> pieces = cut(*text, size, MostPieces);
                for (const QByteArray& piece : pieces) {
                    const TTextVerdict v = DetectText(piece);
                    if (!v.Known()) {
                        ++t.None;
                    } else if (v.Kind == expected.Kind && v.CodePageId == expected.CodePageId) {
                        ++t.Right;
                    } else {
                        ++t.Wrong;
                        ++t.WrongAs[v.EncodingName() + u'(' + QString::fromStdString(v.Detected) +
                                    u')'];
                        if (qEnvironmentVariableIsSet("BENCH_SHOW_WRONG")) {
                            int high = 0;
                            for (char c : piece)
                                high += (unsigned char)c >= 0x80;
                            std::fprintf(stderr, "---- %s %lld: %d non-ASCII of %lld\n%s\n",
                                         qPrintable(name), qlonglong(size), high,
                                         qlonglong(piece.size()),
                                         qPrintable(QString::fromUtf8(piece.toHex())));
                        }
                    }
                }
                QString as;
                for (auto it = t.WrongAs.cbegin(); it != t.WrongAs.cend(); ++it)
                    as += QStringLiteral("%1 %2  ").arg(it.key(), QString::number(it.value()));
                const double n = std::max<double>(1, double(pieces.size()));
                std::printf("%-14s %6lld %7zu %6.2f%% %6.2f%% %6.2f%%  %s\n", qPrintable(name),
                            qlonglong(size), pieces.size(), 100.0 * t.Right / n, 100.0 * t.None / n,
                            100.0 * t.Wrong / n, qPrintable(as));
                std::fflush(stdout);
            }
        }
    }

    // The cost on a large conversion: the verdict reads the first KiBs only.
    QStringList args = QCoreApplication::arguments().mid(2);
    if (args.isEmpty())
        args << QStringLiteral("100");
    const QString cli = bench::TelvoraCli();
    QTemporaryDir dir;
    const QByteArray gbk = CodePage::fromUnicode(
        CodePage::GBK, QString::fromUtf8(bench::CatalogueText(QStringLiteral("zh_CN"))));
    TCodes codes;
    codes.SchemeType = 12;
    codes.Count = 1;
    codes.Entries[0] = {0xD6D0, 0xA4A4}; // 中 -> 中
    const QString scheme = dir.filePath(QStringLiteral("s.dtt"));
    codes.SaveToFile(scheme);
    std::printf("\ntelvora-cli convert of GBK text with a GBK->Big5 scheme into a file, "
                "%d runs each, in turn\n",
                start.runs());
    for (const QString& mb : args) {
        const QString in = dir.filePath(QStringLiteral("in.txt"));
        const qint64 bytes = bench::WriteRepeated(in, gbk, mb.toLongLong() * 1000 * 1000);
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        std::vector<double> with, without;
        for (int r = 0; r < start.runs(); ++r) {
            for (const bool detect : {true, false}) {
                QStringList a{QStringLiteral("convert"), scheme, in, QStringLiteral("-o"), out};
                if (!detect)
                    a << QStringLiteral("--no-detect");
                QElapsedTimer timer;
                timer.start();
                const int status = QProcess::execute(cli, a);
                const double ms = double(timer.nsecsElapsed()) / 1e6;
                if (status != 0)
                    std::printf("  (exit status %d)\n", status);
                (detect ? with : without).push_back(ms);
            }
        }
        const double a = medianOf(with), b = medianOf(without);
        const auto [aMin, aMax] = std::minmax_element(with.begin(), with.end());
        const auto [bMin, bMax] = std::minmax_element(without.begin(), without.end());
        std::printf("%lld bytes: with the verdict %.1f ms (%.1f to %.1f), --no-detect %.1f ms "
                    "(%.1f to %.1f), ratio %.4f\n",
                    qlonglong(bytes), a, *aMin, *aMax, b, *bMin, *bMax, a / b);
        // The verdict alone, as the conversion makes it: the file's first KiBs.
        std::vector<double> alone;
        for (int r = 0; r < start.runs(); ++r) {
            QElapsedTimer timer;
            timer.start();
            (void)DetectFile(in);
            alone.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("  the verdict on its own (DetectFile): %.3f ms, %.4f%% of the conversion\n",
                    medianOf(alone), 100 * medianOf(alone) / b);
    }
    return 0;
}
