// telvora-cli convert: a scheme applied to texts, streamed through the
// conversion core.

#include "CliSupport.h"
#include "Codes.h"
#include "Commands.h"
#include "ConvertRun.h"
#include "Encoding.h"
#include "FileIdentity.h"
#include "SchemeType.h"
#include "StatusLine.h"
#include "TextConverter.h"
#include "TextDetection.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace Cli {

namespace {

// A text above this size shows the status line when standard error is a
// terminal, as a batch of several does.
constexpr qint64 ProgressThreshold = 64LL * 1024 * 1024;
// Under --strict a text for standard output is converted in memory first, so
// that nothing of it is written when it loses characters; up to this size.
constexpr qint64 StrictBufferLimit = 256LL * 1024 * 1024;

TUnicodeForm unicodeForm(const QString& option, const QString& value)
{
    const QString v = value.toLower();
    if (v == u"utf-8" || v == u"utf8")
        return TUnicodeForm::Utf8;
    if (v == u"utf-16le" || v == u"utf16le")
        return TUnicodeForm::Utf16LE;
    if (v == u"utf-16be" || v == u"utf16be")
        return TUnicodeForm::Utf16BE;
    throw UsageError(QStringLiteral("--%1 的值“%2”无效，应为 utf-8、utf-16le 或 utf-16be")
                         .arg(option, value));
}

// The text would replace the scheme it is converted with.
void refuseOverScheme(const QString& scheme, const QString& out)
{
    if (!isStdStream(scheme) && !isStdStream(out))
        RefuseOverScheme(scheme, out);
    else
        refuseOverInput(scheme, out); // through a standard stream
}

// Each input into standard output, in order, as cat joins them: one that
// fails does not stop the others.
int convertEach(const TConversionTable& table, const TConvertOptions& options,
                const QStringList& inputs, const QString& scheme, const QString& detectFor,
                TStatusLine& status)
{
    int worst = ExitOk;
    for (const QString& in : inputs) {
        try {
            checkInput(in, QStringLiteral("-"), scheme);
            const std::unique_ptr<TAtomicFile> output = openOutput(QStringLiteral("-"));
            const QString warning = convertText(table, options, in, *output, true, detectFor, status);
            output->commit();
            status.fileDone();
            if (!warning.isEmpty())
                status.say(warning);
        } catch (const std::exception& e) {
            status.say(u"telvora-cli: " + ConsoleMessage(e) + u'\n');
            worst = std::max(worst, exitCodeOf(e));
        }
    }
    return worst;
}

// Every input, in order, into one file written atomically: the file appears
// whole, with every text, or not at all.
int convertAllInto(const TConversionTable& table, const TConvertOptions& options,
                   const QStringList& inputs, const QString& out, const QString& scheme,
                   const QString& detectFor, TStatusLine& status)
{
    refuseOverInput(inputs, out);
    refuseOverScheme(scheme, out);
    const std::unique_ptr<TAtomicFile> output = openOutput(out);
    QStringList warnings;
    for (const QString& in : inputs) {
        warnings << convertText(table, options, in, *output, false, detectFor, status);
        status.fileDone();
    }
    output->commit();
    for (const QString& warning : warnings)
        if (!warning.isEmpty())
            status.say(warning);
    return ExitOk;
}

// Both columns in double-byte code pages that differ: what the scheme does
// not list goes over into the back's code page too, as Ostrel converts.
bool transcodesByDefault(const TCodes& scheme)
{
    if (!SchemeTypes::IsValid(scheme.SchemeType))
        return false;
    const int front = SchemeTypes::FrontId(scheme.SchemeType);
    const int back = SchemeTypes::BackId(scheme.SchemeType);
    return front != back && front != EncodingUnicode && back != EncodingUnicode;
}

// The inputs: the names given, those of a list, folders walked.
QStringList inputsOf(const TParsedOptions& args, const QStringList& named)
{
    QStringList inputs = named;
    if (args.isSet(QStringLiteral("files-from")))
        inputs += namesFrom(args.value(QStringLiteral("files-from")), args.isSet(QStringLiteral("null")));
    else if (args.isSet(QStringLiteral("null")))
        throw UsageError(QStringLiteral("-0 只用于 --files-from 的名单"));
    if (inputs.isEmpty() && !args.isSet(QStringLiteral("files-from")))
        inputs << QStringLiteral("-");
    return inputs;
}

} // namespace

void checkInput(const QString& in, const QString& out, const QString& scheme)
{
    // "convert s.dtt in.txt >> in.txt" would read its own output back while
    // it writes it, until the disk is full; so would "convert s.dtt < in.txt
    // >> in.txt" (refuseOverInput knows standard streams).
    refuseOverInput(in, out);
    refuseOverScheme(scheme, out);
}

QString convertText(const TConversionTable& table, const TConvertOptions& options,
                    const QString& in, TAtomicFile& output, bool toStandardOutput,
                    const QString& detectFor, TStatusLine& status)
{
    const std::unique_ptr<QIODevice> input = openInput(in);
    if (!detectFor.isEmpty())
        RequireFittingText(*input, inputName(in), table, options, detectFor,
                           QStringLiteral("要照样转换，加 --no-detect"));
    qint64 counted = 0;
    const auto progress = [&](qint64 done) {
        status.addBytes(done - counted);
        counted = done;
    };
    TConvertResult result;
    if (options.Strict && toStandardOutput && !isStdStream(in) && QFileInfo(in).isFile() &&
        input->size() < StrictBufferLimit) {
        QByteArray whole;
        result = ConvertStream(
            table, *input, inputName(in),
            [&whole](const char* data, qsizetype n) { whole.append(data, n); }, options, progress);
        output.write(whole);
    } else {
        result = ConvertStream(
            table, *input, inputName(in),
            [&output](const char* data, qsizetype n) { output.write(data, n); }, options, progress);
    }
    if (result.Counts.Lossless())
        return {};
    return u"telvora-cli: " + inputName(in) + u"：警告：" + LossText(result.Counts) + u'\n';
}

int RunConvert(const TParsedOptions& args)
{
    const QStringList& positional = args.positional();
    if (positional.isEmpty())
        throw UsageError(QStringLiteral("需要方案文件：SCHEME.dtt [IN...]"));
    const bool toDir = args.isSet(QStringLiteral("out-dir"));
    const bool toFile = args.isSet(QStringLiteral("output"));
    const bool recursive = args.isSet(QStringLiteral("recursive"));
    const QString base = args.value(QStringLiteral("base"));
    if (toDir && toFile)
        throw UsageError(QStringLiteral("-o 与 --out-dir 不能同时使用"));
    for (const char* option : {"recursive", "base", "update"})
        if (args.isSet(QString::fromLatin1(option)) && !toDir)
            throw UsageError(QStringLiteral("--%1 只能与 --out-dir 一起使用").arg(QLatin1StringView(option)));
    if (args.isSet(QStringLiteral("progress")) && args.isSet(QStringLiteral("no-progress")))
        throw UsageError(QStringLiteral("--progress 与 --no-progress 不能同时使用"));
    if (args.isSet(QStringLiteral("transcode")) && args.isSet(QStringLiteral("no-transcode")))
        throw UsageError(QStringLiteral("--transcode 与 --no-transcode 不能同时使用"));
    if (!base.isEmpty() && !QFileInfo(base).isDir())
        throw InOutError(base, QFileInfo::exists(base) ? QStringLiteral("不是文件夹，不能作为 --base")
                                                       : QStringLiteral("--base 的文件夹不存在"));
    const QString schemePath = positional[0];
    if (int(schemePath == u"-") + int(args.value(QStringLiteral("files-from")) == u"-") > 1)
        throw UsageError(QStringLiteral("标准输入只能用一次（方案、名单或一个输入）"));

    TConvertOptions options;
    options.Strict = args.isSet(QStringLiteral("strict"));
    if (args.isSet(QStringLiteral("threads"))) {
        bool ok = false;
        const QString value = args.value(QStringLiteral("threads"));
        options.Threads = value.toInt(&ok);
        if (!ok || options.Threads < 1 || options.Threads > 1024)
            throw UsageError(
                QStringLiteral("--threads 的值“%1”无效，应为 1 到 1024 之间的整数").arg(value));
    }
    for (const auto& [name, form] :
         {std::pair{QStringLiteral("input-encoding"), &options.Input},
          std::pair{QStringLiteral("output-encoding"), &options.Output}})
        if (args.isSet(name))
            *form = unicodeForm(name, args.value(name));

    QString dir;
    if (toDir) {
        dir = args.value(QStringLiteral("out-dir"));
        if (!QFileInfo(dir).isDir())
            throw InOutError(dir, QFileInfo::exists(dir) ? QStringLiteral("不是文件夹，不能作为输出文件夹")
                                                          : QStringLiteral("输出文件夹不存在"));
    }

    const QStringList named = inputsOf(args, positional.mid(1));
    if (named.count(QStringLiteral("-")) + int(schemePath == u"-") +
            int(args.value(QStringLiteral("files-from")) == u"-") >
        1)
        throw UsageError(QStringLiteral("标准输入只能用一次（方案、名单或一个输入）"));
    if (toDir && named.contains(QStringLiteral("-")))
        throw UsageError(QStringLiteral("标准输入没有文件名，不能与 --out-dir 一起使用"));

    // The status line: asked for, refused, or on a terminal for a batch or
    // a long text.
    const auto statusShown = [&](qsizetype files, qint64 bytes) {
        if (args.isSet(QStringLiteral("no-progress")))
            return false;
        return args.isSet(QStringLiteral("progress")) ||
               (isTerminal(stderr) && (files > 1 || bytes > ProgressThreshold));
    };
    QStringList roots;
    TStatusLine before(false, 0, 0); // what is said before the run starts
    int worst = ExitOk;
    const QStringList inputs = walkInputs(named, recursive, dir, roots, before, worst);

    // Each output in the output folder, named after its input (or its path
    // in the tree): two inputs of one output would write one file twice.
    std::vector<TJob> jobs;
    if (toDir) {
        QSet<QString> outputs;
        // No output on any input: in a tree an output may land on another
        // input, not only on its own.
        const TInputIndex inputIndex(inputs);
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            QString out;
            try {
                out = outputIn(dir, inputs[i], base, roots[i]);
                if (const qsizetype k = inputIndex.find(out); k >= 0)
                    throw InOutError(out, QStringLiteral("输出文件就是输入文件 %1，不能覆盖输入")
                                              .arg(QDir::toNativeSeparators(inputs[k])));
            } catch (const std::exception& e) {
                before.say(u"telvora-cli: " + ConsoleMessage(e) + u'\n');
                worst = std::max(worst, exitCodeOf(e));
                continue;
            }
            const QString key = QDir::cleanPath(QFileInfo(out).absoluteFilePath());
            if (outputs.contains(key))
                throw UsageError(QStringLiteral("有两个输入都叫 %1，在 --out-dir 中会写到同一个文件")
                                     .arg(QDir::toNativeSeparators(QDir(dir).relativeFilePath(out))));
            outputs.insert(key);
            jobs.push_back({inputs[i], out});
        }
    }

    const auto scheme = loadScheme(schemePath);
    const bool transcode = args.isSet(QStringLiteral("transcode")) ||
                           (!args.isSet(QStringLiteral("no-transcode")) && transcodesByDefault(*scheme));
    const TConversionTable table(*scheme, inputName(schemePath), transcode);
    if (options.Input != TUnicodeForm::Auto && !table.FrontIsUnicode())
        throw UsageError(
            QStringLiteral("方案的前列不是 Unicode，不能使用 --input-encoding"));
    if (options.Output != TUnicodeForm::Auto && !table.BackIsUnicode())
        throw UsageError(
            QStringLiteral("方案的后列不是 Unicode，不能使用 --output-encoding"));
    // The scheme's name for the refusal of a text it cannot read; none under
    // --no-detect.
    const QString detectFor =
        args.isSet(QStringLiteral("no-detect")) ? QString() : QFileInfo(schemePath).fileName();

    // The inputs' sizes are looked at only for a line that may be shown.
    const bool mayShow = !args.isSet(QStringLiteral("no-progress")) &&
                         (args.isSet(QStringLiteral("progress")) || isTerminal(stderr));
    const qint64 bytes = mayShow ? inputBytes(inputs) : 0;
    TStatusLine status(mayShow && statusShown(inputs.size(), bytes), inputs.size(), bytes);

    if (!toDir) {
        const QString out = toFile ? args.value(QStringLiteral("output")) : QStringLiteral("-");
        if (isStdStream(out)) // joined as cat joins them
            return std::max(worst,
                            convertEach(table, options, inputs, schemePath, detectFor, status));
        return std::max(
            worst, convertAllInto(table, options, inputs, out, schemePath, detectFor, status));
    }

    TBatchSettings settings;
    settings.Scheme = schemePath;
    settings.DetectFor = detectFor;
    settings.Update = args.isSet(QStringLiteral("update"));
    settings.MakeFolders = recursive || !base.isEmpty();
    return std::max(worst, convertBatch(table, options, jobs, settings, status));
}

} // namespace Cli
