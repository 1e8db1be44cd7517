// telvora-cli: the scheme core on the command line, for batch work.

#include "Codes.h"
#include "Errors.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

struct Command {
    QString name;
    QString arguments;
    QString description;
    int argumentCount;
    std::function<int(const QStringList&)> run;
};

QString hexWord(std::uint16_t w)
{
    return QString::number(w, 16).toUpper().rightJustified(4, u'0');
}

int dump(const QStringList& args)
{
    TCodes codes;
    codes.LoadFromFile(args[0]);
    if (codes.Count < 0 || codes.Count > TCodes::Capacity)
        throw RangeError(args[0] + u": the scheme's count " + QString::number(codes.Count) +
                         u" is outside 0 to " + QString::number(TCodes::Capacity));
    QString out = u"type=" + QString::number(codes.SchemeType) + u" count=" +
                  QString::number(codes.Count) + u'\n';
    out.reserve(out.size() + codes.Count * 10);
    for (int k = 0; k < codes.Count; ++k)
        out += hexWord(codes.Entries[k].Front) + u' ' + hexWord(codes.Entries[k].Back) + u'\n';
    print(stdout, out);
    return ExitOk;
}

int sort(const QStringList& args)
{
    TCodes codes;
    codes.LoadFromFile(args[0]);
    codes.SortByFront();
    codes.SaveToFile(args[1]);
    return ExitOk;
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        {QStringLiteral("dump"), QStringLiteral("FILE"),
         QStringLiteral("print the scheme type, the count and every used entry as\n"
                        "               front and back code words in hexadecimal"),
         1, dump},
        {QStringLiteral("sort"), QStringLiteral("IN OUT"),
         QStringLiteral("sort the entries of IN by front code and save the result as OUT"), 2,
         sort},
    };
    return list;
}

QString usage()
{
    QString text = QStringLiteral("Usage: telvora-cli COMMAND ARGUMENTS\n"
                                  "Works on Telvora scheme files (.dtt).\n\nCommands:\n");
    for (const Command& c : commands())
        text += u"  " + QString(c.name + u' ' + c.arguments).leftJustified(12) + u' ' + c.description +
                u'\n';
    text += QStringLiteral("\nOptions:\n  --help       show this text\n"
                           "  --version    show the version\n\n"
                           "Exit status: 0 success, 1 a failed command, 2 wrong usage.\n");
    return text;
}

int usageError(const QString& message)
{
    print(stderr, u"telvora-cli: " + message + u"\n" +
                      QStringLiteral("Try 'telvora-cli --help'.\n"));
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        print(stdout, usage());
        return ExitOk;
    }
    if (args == QStringList{QStringLiteral("--version")}) {
        print(stdout, QStringLiteral("telvora-cli " TELVORA_VERSION "\n"));
        return ExitOk;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands()) {
        if (c.name != name)
            continue;
        if (args.size() != c.argumentCount)
            return usageError(c.name + u" takes " + c.arguments);
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            print(stderr, u"telvora-cli: " + errorMessage(e) + u'\n');
            return ExitFailure;
        }
    }
    return usageError(u"unknown command '" + name + u"'");
}
