// telvora-cli convert: a scheme applied to texts, streamed through the
// conversion core.

#include "CliSupport.h"
#include "FileIdentity.h"
#include "Codes.h"
#include "Commands.h"
#include "TextConverter.h"
#include "TextDetection.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <functional>
#include <optional>

namespace Cli {
namespace {

// Inputs above this size show a progress line when standard error is a
// terminal.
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

// Converts In into Output, which the caller commits; says what was lost.
// DetectFor is the scheme's file name when the text's encoding is to be
// checked first (not under --no-detect).
void convertInput(const TConversionTable& table, const TConvertOptions& options, const QString& in,
                  TAtomicFile& output, bool toStandardOutput, const QString& detectFor)
{
    const std::unique_ptr<QIODevice> input = openInput(in);
    if (!detectFor.isEmpty())
        RequireFittingText(*input, inputName(in), table, options, detectFor,
                           QStringLiteral("要照样转换，加 --no-detect"));
    const qint64 size = isStdStream(in) ? -1 : input->size();
    const bool showProgress = size > ProgressThreshold && isTerminal(stderr);
    int shown = -1;
    const auto progress = [&](qint64 done) {
        const int percent = int(done * 100 / size);
        if (percent == shown)
            return;
        shown = percent;
        printErr(QStringLiteral("\r%1: %2%").arg(in, QString::number(percent)));
    };
    const std::function<void(qint64)> onProgress =
        showProgress ? std::function<void(qint64)>(progress) : nullptr;
    TConvertResult result;
    if (options.Strict && toStandardOutput && !isStdStream(in) && QFileInfo(in).isFile() &&
        size < StrictBufferLimit) {
        QByteArray whole;
        result = ConvertStream(
            table, *input, inputName(in),
            [&whole](const char* data, qsizetype n) { whole.append(data, n); }, options, onProgress);
        output.write(whole);
    } else {
        result = ConvertStream(
            table, *input, inputName(in),
            [&output](const char* data, qsizetype n) { output.write(data, n); }, options,
            onProgress);
    }
    if (showProgress)
        printErr(QStringLiteral("\n"));
    if (!result.Counts.Lossless())
        printErr(u"telvora-cli: " + inputName(in) + u"：警告：" + LossText(result.Counts) + u'\n');
}

// The text would replace the scheme it is converted with.
void refuseOverScheme(const QString& scheme, const QString& out)
{
    if (!isStdStream(scheme) && !isStdStream(out))
        RefuseOverScheme(scheme, out);
    else
        refuseOverInput(scheme, out); // through a standard stream
}

// Each input into its own output, in order, standard output or a file of
// the output folder (a name of our making there): one that fails does not
// stop the others.
int convertEach(const TConversionTable& table, const TConvertOptions& options,
                const QStringList& inputs, const std::function<QString(const QString&)>& outputOf,
                const QString& scheme, TAtomicFile::TNaming naming, const QString& detectFor)
{
    int status = ExitOk;
    for (const QString& in : inputs) {
        try {
            const QString out = outputOf(in);
            // "convert s.dtt in.txt >> in.txt" would read its own output back
            // while it writes it, until the disk is full.
            refuseOverInput(in, out);
            refuseOverScheme(scheme, out);
            const std::unique_ptr<TAtomicFile> output = openOutput(out, naming);
            convertInput(table, options, in, *output, isStdStream(out), detectFor);
            output->commit();
        } catch (const std::exception& e) {
            reportError(e);
            status = std::max(status, exitCodeOf(e));
        }
    }
    return status;
}

// Every input, in order, into one file written atomically: the file appears
// whole, with every text, or not at all.
int convertAllInto(const TConversionTable& table, const TConvertOptions& options,
                   const QStringList& inputs, const QString& out, const QString& scheme,
                   const QString& detectFor)
{
    refuseOverInput(inputs, out);
    refuseOverScheme(scheme, out);
    const std::unique_ptr<TAtomicFile> output = openOutput(out);
    for (const QString& in : inputs)
        convertInput(table, options, in, *output, false, detectFor);
    output->commit();
    return ExitOk;
}

} // namespace

int RunConvert(const TParsedOptions& args)
{
    const QStringList& positional = args.positional();
    if (positional.isEmpty())
        throw UsageError(QStringLiteral("需要方案文件：SCHEME.dtt [IN...]"));
    QStringList inputs = positional.mid(1);
    if (inputs.isEmpty())
        inputs << QStringLiteral("-");
    const bool toDir = args.isSet(QStringLiteral("out-dir"));
    const bool toFile = args.isSet(QStringLiteral("output"));
    if (toDir && toFile)
        throw UsageError(QStringLiteral("-o 与 --out-dir 不能同时使用"));
    if (toDir && inputs.contains(QStringLiteral("-")))
        throw UsageError(QStringLiteral("标准输入没有文件名，不能与 --out-dir 一起使用"));
    if (toDir) {
        // Each output is named after its input: two inputs of one name would
        // write one file twice, the second over the first.
        QStringList names;
        for (const QString& in : inputs) {
            const QString name = QFileInfo(in).fileName();
            if (names.contains(name))
                throw UsageError(
                    QStringLiteral("有两个输入都叫 %1，在 --out-dir 中会写到同一个文件").arg(name));
            names << name;
        }
    }
    if (inputs.count(QStringLiteral("-")) + int(positional[0] == u"-") > 1)
        throw UsageError(QStringLiteral("标准输入只能用一次（方案或一个输入）"));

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

    const QString schemePath = positional[0];
    const auto scheme = loadScheme(schemePath);
    const TConversionTable table(*scheme, inputName(schemePath),
                                 args.isSet(QStringLiteral("transcode")));
    if (options.Input != TUnicodeForm::Auto && !table.FrontIsUnicode())
        throw UsageError(
            QStringLiteral("方案的前列不是 Unicode，不能使用 --input-encoding"));
    if (options.Output != TUnicodeForm::Auto && !table.BackIsUnicode())
        throw UsageError(
            QStringLiteral("方案的后列不是 Unicode，不能使用 --output-encoding"));

    const QString detectFor =
        args.isSet(QStringLiteral("no-detect")) ? QString() : QFileInfo(schemePath).fileName();
    QString dir;
    if (toDir) {
        dir = args.value(QStringLiteral("out-dir"));
        if (!QFileInfo(dir).isDir())
            throw InOutError(dir, QFileInfo::exists(dir) ? QStringLiteral("不是文件夹，不能作为输出文件夹")
                                                          : QStringLiteral("输出文件夹不存在"));
    }
    if (toDir)
        return convertEach(
            table, options, inputs,
            [&dir](const QString& in) { return QDir(dir).filePath(QFileInfo(in).fileName()); },
            schemePath, TAtomicFile::TNaming::MadeUp, detectFor);
    const QString out = toFile ? args.value(QStringLiteral("output")) : QStringLiteral("-");
    if (isStdStream(out)) // joined as cat joins them
        return convertEach(
            table, options, inputs, [](const QString&) { return QStringLiteral("-"); }, schemePath,
            TAtomicFile::TNaming::Given, detectFor);
    return convertAllInto(table, options, inputs, out, schemePath, detectFor);
}

} // namespace Cli
