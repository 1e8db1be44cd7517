#include "OptionParser.h"

#include "Console.h"
#include "Global.h"

#include <QCommandLineParser>

#include <algorithm>
#include <string>
#include <string_view>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QCommandLineOption* optionNamed(const QList<QCommandLineOption>& options,
                                      const QString& name)
{
    for (const QCommandLineOption& o : options)
        if (o.names().contains(name))
            return &o;
    return nullptr;
}

bool takesValue(const QCommandLineOption& option)
{
    return !option.valueName().isEmpty();
}

// An option's name as a user types it.
QString dashed(const QString& name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

// An unknown name the way it was typed, when a word of the line is that
// option alone ("-x", "--xml", "--xml=1", "-bogus"); otherwise dashed.
QString typedName(const QString& name, const QStringList& args)
{
    for (const QString& arg : args) {
        if (arg == u"--")
            break;
        for (const QString& dashes : {u"--"_s, u"-"_s}) {
            const QString word = dashes + name;
            if (arg == word || arg.startsWith(word + u'='))
                return word;
        }
    }
    return dashed(name);
}

// What Qt's parser found wrong when it was no unknown name: an option
// without its value, or a value given to a flag. Read again here, in the
// parser's own way, so that the sentence can be ours; empty if not found.
QString valueProblem(const QList<QCommandLineOption>& options, const QStringList& args,
                     TSingleDashWord singleDash)
{
    const auto missing = [](const QString& typed) -> QString {
        return u"选项 "_s + typed + u" 需要一个值"_s;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--")
            break;
        if (!arg.startsWith(u'-') || arg == u"-")
            continue;
        if (arg.startsWith(u"--") || singleDash == TSingleDashWord::LongOption) {
            const qsizetype dashes = arg.startsWith(u"--") ? 2 : 1;
            const qsizetype equals = arg.indexOf(u'=');
            const QString name = arg.mid(dashes, equals < 0 ? -1 : equals - dashes);
            const QCommandLineOption* option = optionNamed(options, name);
            if (!option)
                continue;
            const QString typed = arg.left(dashes + name.size());
            if (!takesValue(*option) && equals >= 0)
                return u"选项 "_s + typed + u" 不带值"_s;
            if (takesValue(*option) && equals < 0 && ++i >= args.size())
                return missing(typed);
            continue;
        }
        // Short options together: the first that takes a value takes the
        // rest of the word, or the next word.
        for (qsizetype k = 1; k < arg.size(); ++k) {
            const QCommandLineOption* option = optionNamed(options, arg.mid(k, 1));
            if (!option || !takesValue(*option))
                continue;
            if (k + 1 == arg.size() && ++i >= args.size())
                return missing(u"-"_s + arg[k]);
            break;
        }
    }
    return {};
}

} // namespace

TParsedOptions ParseOptions(const QList<QCommandLineOption>& options, const QStringList& args,
                            TSingleDashWord singleDash)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(singleDash == TSingleDashWord::LongOption
                                           ? QCommandLineParser::ParseAsLongOptions
                                           : QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const QCommandLineOption& o : options)
        parser.addOption(o);
    // The parser skips the first word, the program's name.
    if (!parser.parse(QStringList{QString()} + args)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            QStringList typed;
            for (const QString& name : unknown)
                typed << typedName(name, args);
            throw UsageError(u"未知选项 "_s + typed.join(u'、'));
        }
        const QString problem = valueProblem(options, args, singleDash);
        throw UsageError(problem.isEmpty() ? parser.errorText() : problem);
    }

    TParsedOptions parsed;
    const QStringList found = parser.optionNames();
    for (const QCommandLineOption& o : options) {
        const auto given = std::count_if(found.begin(), found.end(), [&](const QString& name) {
            return o.names().contains(name);
        });
        if (given == 0)
            continue;
        if (given > 1) {
            const auto first = std::find_if(found.begin(), found.end(), [&](const QString& name) {
                return o.names().contains(name);
            });
            throw UsageError(u"选项 "_s + typedName(*first, args) + u" 只能给一次"_s);
        }
        const QString value = takesValue(o) ? parser.value(o) : QString();
        for (const QString& name : o.names())
            parsed.m_given.insert(name, value);
    }
    parsed.m_positional = parser.positionalArguments();
    return parsed;
}

QList<QCommandLineOption> QtApplicationOptions()
{
    QList<QCommandLineOption> list;
    for (const QString& name :
         {u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,
          u"qwindowgeometry"_s, u"geometry"_s, u"qwindowtitle"_s, u"title"_s, u"qwindowicon"_s,
          u"icon"_s, u"style"_s, u"stylesheet"_s, u"session"_s, u"display"_s, u"name"_s})
        list.append({name, QString(), u"VALUE"_s});
    for (const QString& name : {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"sync"_s})
        list.append({name, QString()});
    for (QCommandLineOption& o : list)
        o.setFlags(QCommandLineOption::HiddenFromHelp);
    return list;
}

namespace {

bool wideCharacter(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Punctuation that may not begin a line.
bool closing(char32_t c)
{
    return std::u32string_view(U"，。；：、）」』》？！,.;:)").find(c) != std::u32string_view::npos;
}

// Text cut into lines of at most Width columns: between two Chinese
// characters (never before closing punctuation) or at a space.
QStringList wrapped(const QString& text, int width)
{
    const std::u32string chars = text.toStdU32String();
    QStringList lines;
    size_t start = 0;
    while (start < chars.size()) {
        int columns = 0;
        size_t end = start;
        while (end < chars.size() && columns + (wideCharacter(chars[end]) ? 2 : 1) <= width)
            columns += wideCharacter(chars[end++]) ? 2 : 1;
        if (end < chars.size()) {
            size_t cut = end;
            // Back to a place between words.
            while (cut > start + 1 && !(chars[cut] == U' ' || chars[cut - 1] == U' ' ||
                                        ((wideCharacter(chars[cut]) || wideCharacter(chars[cut - 1])) &&
                                         !closing(chars[cut]))))
                --cut;
            if (cut > start + 1)
                end = cut;
        }
        std::u32string line = chars.substr(start, end - start);
        while (!line.empty() && line.back() == U' ')
            line.pop_back();
        lines << QString::fromStdU32String(line);
        start = end;
        while (start < chars.size() && chars[start] == U' ')
            ++start;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace

QString WrappedHelp(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        if (TerminalColumns(line) <= HelpColumns) {
            out << line;
            continue;
        }
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        const QString lead(indent, u' ');
        for (const QString& part : wrapped(line.mid(indent), HelpColumns - int(indent)))
            out << lead + part;
    }
    return out.join(u'\n');
}

int TerminalColumns(const QString& text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4())
        columns += wideCharacter(c) ? 2 : 1;
    return columns;
}

QString OptionsHelp(const QList<QCommandLineOption>& options, bool endOfOptions)
{
    QList<QPair<QString, QString>> lines;
    qsizetype width = 0;
    for (const QCommandLineOption& o : options) {
        if (o.flags() & QCommandLineOption::HiddenFromHelp)
            continue;
        QStringList names;
        for (const QString& name : o.names())
            names << dashed(name);
        // Long names line up whether or not a short one stands before them.
        QString left = (o.names().first().size() == 1 ? u"  "_s : u"      "_s) + names.join(u", ");
        if (takesValue(o))
            left += u' ' + o.valueName();
        width = std::max(width, left.size());
        lines.append({left, o.description()});
    }
    if (endOfOptions)
        lines.append({u"  --"_s, u"其后的参数都是文件名，不是选项"_s});
    // Each description fits in the terminal's 80 columns beside its option.
    const int room = std::max(20, HelpColumns - int(width + 2));
    QString text;
    for (const auto& [left, description] : lines) {
        QStringList parts;
        for (const QString& part : description.split(u'\n'))
            parts += wrapped(part, room);
        text += left.leftJustified(width + 2) + parts.first() + u'\n';
        for (qsizetype k = 1; k < parts.size(); ++k)
            text += QString(width + 2, u' ') + parts[k] + u'\n';
    }
    return text;
}

int AnswerStartAction(TStartAction action, const QString& program, const QString& synopsis,
                      const QList<QCommandLineOption>& options, const QString& problem)
{
    // The same bytes on every system (no CR added on Windows); a Windows
    // console gets the characters themselves. Help or a version that did not
    // all arrive (a full disk, a closed pipe) is said and is no success.
    const auto print = [&program](std::FILE* stream, const QString& text) {
        Console::SetBinary(stream);
        const QString failure = Console::Print(stream, text);
        if (!failure.isEmpty() && stream != stderr)
            Console::Print(stderr, program + u": 标准输出："_s + failure + u'\n');
        return failure.isEmpty() ? 0 : 2;
    };
    switch (action) {
    case TStartAction::Run:
        return 0;
    case TStartAction::Help:
        return print(stdout, synopsis + u"\n选项：\n"_s + OptionsHelp(options, true) +
                                 u"Qt 的标准选项（如 -platform、-style）同样可用。\n"_s);
    case TStartAction::Version:
        return print(stdout, program + u' ' + ProgramVersion + u'\n');
    case TStartAction::Usage:
        print(stderr, program + u": "_s + problem + u"（用法见 "_s + program + u" --help）\n"_s);
        return 2;
    }
    return 2;
}
