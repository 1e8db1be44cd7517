#include "CommandLine.h"

#include "Global.h"
#include "OptionParser.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr char FormatWord[] = "ostrel-open-1";

QList<QCommandLineOption> options()
{
    QList<QCommandLineOption> list = {
        {{u"s"_s, u"scheme"_s}, u"添加这个方案文件并选中它"_s, u"FILE.dtt"_s},
        {{u"h"_s, u"help"_s}, u"显示本说明后退出"_s},
        {{u"V"_s, u"version"_s}, u"显示版本后退出"_s},
    };
    return list + QtApplicationOptions();
}

QString fullPath(const QString& name, const QString& folder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absoluteFilePath(name)));
}

bool isScheme(const QString& path)
{
    return path.endsWith(u".dtt", Qt::CaseInsensitive);
}

} // namespace

TOstrelCommandLine ParseOstrelCommandLine(const QStringList& args, const QString& currentFolder)
{
    TOstrelCommandLine result;
    TParsedOptions parsed;
    try {
        parsed = ParseOptions(options(), args, TSingleDashWord::LongOption);
    } catch (const UsageError& e) {
        result.Action = TOstrelCommandLine::TAction::Usage;
        result.Problem = e.message();
        return result;
    }
    if (parsed.isSet(u"help"_s)) {
        result.Action = TOstrelCommandLine::TAction::Help;
        return result;
    }
    if (parsed.isSet(u"version"_s)) {
        result.Action = TOstrelCommandLine::TAction::Version;
        return result;
    }
    for (const QString& name : parsed.positional()) {
        const QString path = fullPath(name, currentFolder);
        (isScheme(path) ? result.Open.Schemes : result.Open.Files) << path;
    }
    if (parsed.isSet(u"scheme"_s)) {
        const QString scheme = parsed.value(u"scheme"_s);
        if (scheme.isEmpty()) {
            result.Action = TOstrelCommandLine::TAction::Usage;
            result.Problem = u"选项 --scheme 需要一个方案文件名"_s;
            return result;
        }
        result.Open.Schemes << fullPath(scheme, currentFolder);
    }
    return result;
}

TOstrelCommandLine ParseOstrelCommandLine(const Console::TArguments& args,
                                          const QString& currentFolder)
{
    TOstrelCommandLine result = ParseOstrelCommandLine(args.Values, currentFolder);
    if (args.InvalidAt.isEmpty())
        return result;
    for (const qsizetype at : args.InvalidAt) {
        const QString lookalike = fullPath(args.Values[at], currentFolder);
        result.Open.Schemes.removeAll(lookalike);
        result.Open.Files.removeAll(lookalike);
    }
    result.Refused = (args.InvalidAt.size() == 1
                          ? u"参数不是有效的 UTF-8，不能用作文件名，没有添加："_s + args.Invalid
                          : u"%1 个参数不是有效的 UTF-8，不能用作文件名，没有添加：%2 等"_s.arg(
                                QString::number(args.InvalidAt.size()), args.Invalid));
    return result;
}

int AnswerOstrelCommandLine(const TOstrelCommandLine& commandLine)
{
    return AnswerStartAction(commandLine.Action, u"Ostrel"_s,
                             u"用法：Ostrel [选项] [文件…]\n"
                             u"启动 Ostrel 字码转换程序，把给出的文本文件列入要转换的文件；\n"
                             u"以 .dtt 结尾的文件作为方案添加（只在本次运行中列出）。\n"
                             u"Ostrel 已在这个图形会话中运行时，把文件交给它，然后退出。\n"_s,
                             options(), commandLine.Problem);
}

std::string EncodeOpenRequest(const TOpenRequest& request)
{
    std::string bytes = FormatWord;
    bytes += '\0';
    for (const auto& [kind, paths] : {std::pair{'s', &request.Schemes}, {'f', &request.Files}})
        for (const QString& path : *paths) {
            bytes += kind;
            bytes += path.toStdString();
            bytes += '\0';
        }
    return bytes;
}

std::optional<TOpenRequest> DecodeOpenRequest(const std::string& bytes)
{
    if (bytes.empty() || bytes.back() != '\0')
        return std::nullopt;
    const QByteArray all(bytes.data(), qsizetype(bytes.size()) - 1);
    const QList<QByteArray> words = all.split('\0');
    if (words.first() != FormatWord || words.size() - 1 > MaxOpenPaths)
        return std::nullopt;
    TOpenRequest request;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QByteArray& word = words[i];
        if (word.size() < 2 || (word[0] != 's' && word[0] != 'f'))
            return std::nullopt;
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString path = utf8.decode(word.mid(1));
        if (utf8.hasError() || !QDir::isAbsolutePath(path))
            return std::nullopt;
        (word[0] == 's' ? request.Schemes : request.Files) << path;
    }
    return request;
}
