// A stand-in for another program's window, for the tests: it opens a window
// through the window services and writes everything it receives to a log
// file, one line each, flushed at once:
//   open <pid> <its own executable path>
//   message <number> <wParam> <lParam>[ atom <text>]
//   restore
//   data <kind> <size> <SHA-256 of the bytes, hex>
//   failed <reason>            (the window could not be opened; exit 2)
//
// Options (each also taken from the environment variable in brackets, so a
// program that starts the peer with no arguments can still steer it):
//   --class NAME      window class, default TForm1       (TELVORA_PEER_CLASS)
//   --caption TEXT    window caption, default Ostrel     (TELVORA_PEER_CAPTION)
//   --log FILE        where to write                     (TELVORA_PEER_LOG)
//   --delay MS        answer each message after MS ms    (TELVORA_PEER_DELAY)
//   --hang            never answer: the first message blocks the peer for
//                     good, as a hung program would      (TELVORA_PEER_HANG=1)
//   --answer N        the result returned for messages, default 1
// The lParam of a message is read as an atom when it is one.

#include "WindowServices.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <thread>

using namespace WindowServices;

namespace {

QFile logFile;

void writeLine(const QByteArray& line)
{
    if (logFile.isOpen()) {
        logFile.write(line + '\n');
        logFile.flush();
    }
}

QString option(const QCommandLineParser& parser, const QString& name, const char* variable,
               const QString& fallback)
{
    if (parser.isSet(name))
        return parser.value(name);
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("class"), QString(), QStringLiteral("name")},
                       {QStringLiteral("caption"), QString(), QStringLiteral("text")},
                       {QStringLiteral("log"), QString(), QStringLiteral("file")},
                       {QStringLiteral("delay"), QString(), QStringLiteral("ms")},
                       {QStringLiteral("hang"), QString()},
                       {QStringLiteral("answer"), QString(), QStringLiteral("n")}});
    parser.process(app);

    const QString className = option(parser, QStringLiteral("class"), "TELVORA_PEER_CLASS",
                                     QStringLiteral("TForm1"));
    const QString caption = option(parser, QStringLiteral("caption"), "TELVORA_PEER_CAPTION",
                                   QStringLiteral("Ostrel"));
    const QString log = option(parser, QStringLiteral("log"), "TELVORA_PEER_LOG", QString());
    const int delay = option(parser, QStringLiteral("delay"), "TELVORA_PEER_DELAY", QStringLiteral("0")).toInt();
    const bool hang = parser.isSet(QStringLiteral("hang")) || qEnvironmentVariable("TELVORA_PEER_HANG") == u"1";
    const std::intptr_t answer = parser.value(QStringLiteral("answer")).isEmpty()
                                     ? 1
                                     : parser.value(QStringLiteral("answer")).toLongLong();

    if (!log.isEmpty()) {
        logFile.setFileName(log);
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "peer: cannot write %s\n", qPrintable(log));
            return 3;
        }
    }

    TWindow window(className.toStdString(), caption.toStdString());
    window.OnMessage = [&](const TMessage& m) -> std::intptr_t {
        QByteArray line = "message " + QByteArray::number(m.Msg) + ' ' +
                          QByteArray::number(qulonglong(m.WParam)) + ' ' +
                          QByteArray::number(qlonglong(m.LParam));
        if (m.LParam > 0 && m.LParam <= 0xFFFF)
            if (const auto text = GlobalAtomText(TAtom(m.LParam)))
                line += " atom " + QByteArray::fromStdString(*text);
        writeLine(line);
        if (hang)
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        if (delay > 0)
            QThread::msleep(delay);
        return answer;
    };
    window.OnRestore = [] { writeLine("restore"); };
    window.OnData = [&](std::uint32_t kind, const std::string& data) -> std::intptr_t {
        const QByteArray bytes(data.data(), qsizetype(data.size()));
        writeLine("data " + QByteArray::number(kind) + ' ' + QByteArray::number(bytes.size()) +
                  ' ' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        return answer;
    };

    std::string error;
    if (!window.Open(&error)) {
        writeLine("failed " + QByteArray::fromStdString(error));
        std::fprintf(stderr, "peer: %s\n", error.c_str());
        return 2;
    }
    writeLine("open " + QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
              QFile::encodeName(QCoreApplication::applicationFilePath()));
    return app.exec();
}
