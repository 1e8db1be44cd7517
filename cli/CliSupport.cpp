#include "CliSupport.h"

#include "Code.h"
#include "Codes.h"
#include "Console.h"
#include "Encoding.h"
#include "FileIdentity.h"
#include "FileSystem.h"
#include "Global.h"
#include "LineFormat.h"
#include "SchemeType.h"
#include "TextConverter.h"
#include "TextDetection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>


namespace Cli {

namespace {

void put(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

void printOut(const QString& text)
{
    // Help or a version that did not all arrive is a failure like any other
    // write (telvora-cli --help > /dev/full).
    if (const QString failure = Console::Print(stdout, text); !failure.isEmpty())
        throw InOutError(outputName(QStringLiteral("-")), failure);
}

void printErr(const QString& text)
{
    Console::WriteText(stderr, text);
}

void writeOut(const QByteArray& bytes)
{
    errno = 0;
    put(stdout, bytes);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // A reader that has gone (EPIPE) is said as such, like any other reason.
        const int error = errno;
        throw InOutError(outputName(QStringLiteral("-")),
                         error != 0 ? QStringLiteral("写入失败：") + SystemErrorText(error)
                                    : QStringLiteral("写入失败"));
    }
}

void reportError(const std::exception& e)
{
    printErr(u"telvora-cli: " + ConsoleMessage(e) + u'\n');
}

int exitCodeOf(const std::exception& e)
{
    // A text that lost characters under --strict, a table text that is not
    // what it says, a scheme code that a UTF-8 table cannot hold: the data is
    // at fault, not the files or the command line.
    return dynamic_cast<const TextLossError*>(&e) || dynamic_cast<const TableTextError*>(&e) ||
                   dynamic_cast<const TextEncodingError*>(&e)
               ? ExitFindings
               : ExitTrouble;
}

bool isStdStream(const QString& path)
{
    return path == u"-";
}

QString inputName(const QString& path)
{
    return isStdStream(path) ? QStringLiteral("标准输入") : QDir::toNativeSeparators(path);
}

QString outputName(const QString& path)
{
    return isStdStream(path) ? QStringLiteral("标准输出") : QDir::toNativeSeparators(path);
}

TOutput chooseOutput(const TParsedOptions& args, const QString& madeUp)
{
    const QStringList& positional = args.positional();
    const bool option = args.isSet(QStringLiteral("output"));
    if (option && positional.size() > 1)
        throw UsageError(QStringLiteral("输出文件给了两次：%1 和 -o %2")
                             .arg(positional[1], args.value(QStringLiteral("output"))));
    if (option)
        return {args.value(QStringLiteral("output")), true};
    if (positional.size() > 1)
        return {positional[1], true};
    const QFileInfo made(madeUp);
    // A dangling symbolic link is there too: writing would create what it names.
    if (!isStdStream(madeUp) && (made.exists() || made.isSymLink()) &&
        !args.isSet(QStringLiteral("force")))
        throw InOutError(madeUp, QStringLiteral("已存在（用 --force 覆盖）"));
    return {madeUp, false};
}

std::unique_ptr<QIODevice> openInput(const QString& path)
{
    if (isStdStream(path))
        return Console::OpenStandardInput();
    auto file = std::make_unique<QFile>();
    // A FIFO is read like any stream here: the tool is meant for pipes.
    RequireFile(path);
    if (const FileSystem::TError error = FileSystem::OpenForReading(path, *file))
        throw InOutError(path, SystemErrorText(error));
    return file;
}

QByteArray readStart(const QString& path, qint64 keep, qint64& total)
{
    const std::unique_ptr<QIODevice> in = openInput(path);
    QByteArray kept;
    char buffer[64 * 1024];
    total = 0;
    for (;;) {
        const qint64 n = in->read(buffer, sizeof buffer);
        if (n < 0)
            throw InOutError::readFailed(inputName(path), *in);
        if (n == 0)
            break;
        if (kept.size() < keep)
            kept.append(buffer, std::min(n, keep - kept.size()));
        total += n;
    }
    return kept;
}

std::unique_ptr<TCodes> readScheme(const QString& path, qint64* size)
{
    auto codes = std::make_unique<TCodes>();
    qint64 length = 0;
    try {
        if (isStdStream(path)) {
            // Only the record is kept; what follows it is counted, for the
            // size check tells of.
            codes->FromBytes(readStart(path, TCodes::FileSize, length), inputName(path));
        } else {
            // The editor's Open says a folder does not exist; here it is named.
            RequireFile(path);
            length = QFileInfo(path).size();
            codes->LoadFromFile(path);
        }
    } catch (const InOutError& e) {
        // A short file is said in Chinese here, as Ostrel's list says it.
        if (e.reason() == TCodes::ShortFileText())
            throw InOutError(e.path(), TCodes::ShortFileReason(length));
        throw;
    }
    if (size)
        *size = length;
    return codes;
}

std::unique_ptr<TCodes> loadScheme(const QString& path)
{
    auto codes = readScheme(path);
    codes->RequireValidCount(inputName(path));
    return codes;
}

ShownEncodings shownEncodings(int schemeType)
{
    if (!SchemeTypes::IsValid(schemeType))
        return {EncodingGBK, EncodingGBK};
    return {SchemeTypes::FrontId(schemeType), SchemeTypes::BackId(schemeType)};
}

ShownColumns shownColumns(const TCodes& codes)
{
    const ShownEncodings encodings = shownEncodings(codes.SchemeType);
    ShownColumns shown;
    shown.frontId = encodings.front;
    shown.backId = encodings.back;
    const bool frontWide = shown.frontId == EncodingUnicode;
    const bool backWide = shown.backId == EncodingUnicode;
    const int n = codes.Count;
    shown.front.resize(n + 1);
    shown.back.resize(n + 1);
    for (int r = 1; r <= n; ++r) {
        const TCodePair& e = codes.Entries[size_t(r - 1)];
        shown.front[r] = CellCodeOfWord(e.Front, frontWide);
        shown.back[r] = CellCodeOfWord(e.Back, backWide);
    }
    return shown;
}

void refuseOverInput(const QStringList& inputs, const QString& out)
{
    QStringList files = inputs;
    const bool standardInput = files.removeAll(QStringLiteral("-")) > 0;
    if (isStdStream(out)) {
        for (const QString& in : files)
            if (IsStandardOutput(in))
                throw InOutError(
                    in, QStringLiteral("标准输出就是这个输入文件，不能把转换结果写进输入"));
        if (standardInput && StandardInputIsOutput())
            throw InOutError(inputName(out),
                             QStringLiteral("标准输入和标准输出是同一个文件，不能把结果写进输入"));
        return;
    }
    RefuseOverInput(files, out);
    if (standardInput && IsStandardInput(out))
        throw InOutError(out, QStringLiteral("输出文件就是标准输入，不能覆盖输入"));
}

void refuseOverInput(const QString& in, const QString& out)
{
    refuseOverInput(QStringList{in}, out);
}

std::unique_ptr<TAtomicFile> openOutput(const QString& path, TAtomicFile::TNaming naming)
{
    if (isStdStream(path))
        return std::make_unique<TAtomicFile>(TAtomicFile::StandardOutput{});
    // The writer would say that it cannot make its temporary file there; the
    // folder that is missing is what the user needs to hear.
    const QFileInfo target(path);
    if (!target.exists() && !target.isSymLink() && !target.dir().exists())
        throw InOutError(path, QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(target.path())));
    return std::make_unique<TAtomicFile>(path, naming);
}

bool isTerminal(std::FILE* stream)
{
    // The one place that asks the system; it is the console edge's to answer
    // on every system.
    return Console::IsTerminal(stream);
}

void refuseBinaryToTerminal(const TOutput& output)
{
    if (!output.named && isStdStream(output.path) && isTerminal(stdout))
        throw InOutError(outputName(output.path),
                         QStringLiteral("是终端，不写入二进制的方案文件（确要写到终端时给 -o -）"));
}

void writeWhole(const QString& path, const QByteArray& bytes, TAtomicFile::TNaming naming)
{
    const std::unique_ptr<TAtomicFile> out = openOutput(path, naming);
    out->write(bytes);
    out->commit();
}

void writeWhole(const TOutput& output, const QByteArray& bytes)
{
    writeWhole(output.path, bytes,
               output.named ? TAtomicFile::TNaming::Given : TAtomicFile::TNaming::MadeUp);
}

} // namespace Cli
