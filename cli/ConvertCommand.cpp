// telvora-cli convert: a scheme applied to texts, streamed through the
// conversion core.

#include "CliSupport.h"
#include "Codes.h"
#include "Commands.h"
#include "TextConverter.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <optional>

#include <unistd.h>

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

void convertOne(const TConversionTable& table, const TConvertOptions& options, const QString& in,
                const QString& out)
{
    refuseOverInput(in, out);
    const std::unique_ptr<QIODevice> input = openInput(in);
    const std::unique_ptr<TAtomicFile> output = openOutput(out);

    const qint64 size = isStdStream(in) ? -1 : input->size();
    const bool showProgress = size > ProgressThreshold && isatty(STDERR_FILENO);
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
    if (options.Strict && isStdStream(out) && !isStdStream(in) && QFileInfo(in).isFile() &&
        size < StrictBufferLimit) {
        QByteArray whole;
        result = ConvertStream(
            table, *input, inputName(in),
            [&whole](const char* data, qsizetype n) { whole.append(data, n); }, options, onProgress);
        output->write(whole);
        output->commit();
    } else {
        result = ConvertInto(table, *input, inputName(in), *output, options, onProgress);
    }
    if (showProgress)
        printErr(QStringLiteral("\n"));
    if (!result.Counts.Lossless())
        printErr(u"telvora-cli: " + inputName(in) + u"：警告：" + LossText(result.Counts) + u'\n');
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
    if (inputs.size() > 1 && !toDir)
        throw UsageError(QStringLiteral("多个输入时需要 --out-dir DIR"));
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

    QString dir;
    if (toDir) {
        dir = args.value(QStringLiteral("out-dir"));
        if (!QFileInfo(dir).isDir())
            throw InOutError(dir, QStringLiteral("输出文件夹不存在"));
    }
    // One input that fails does not stop the others.
    int status = ExitOk;
    for (const QString& in : inputs) {
        const QString out = toDir    ? QDir(dir).filePath(QFileInfo(in).fileName())
                            : toFile ? args.value(QStringLiteral("output"))
                                     : QStringLiteral("-");
        try {
            convertOne(table, options, in, out);
        } catch (const std::exception& e) {
            reportError(e);
            status = std::max(status, exitCodeOf(e));
        }
    }
    return status;
}

} // namespace Cli
