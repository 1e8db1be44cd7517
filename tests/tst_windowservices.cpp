// The portable window services against the peer program as a separate
// process: finding by exact class and caption, messages handled before the
// send returns, atoms, restore, stale and hung windows, garbage on the wire,
// and the refusal of runtime folders that others could reach.

#include "Files.h"
#include "MsgGo.h"
#include "PeerKit.h"
#include "PortableWire.h"
#include "WindowServices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace WindowServices;
using namespace Qt::StringLiterals;
using PeerKit::Peer;

namespace {

QByteArray le(std::uint64_t v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(v >> (8 * i)));
    return b;
}

const QByteArray Message1045 = QByteArray("\x01\x01", 2) + le(1045, 4) + le(0, 8) + le(0, 8);

// An environment variable for the duration of a scope.
struct Setting
{
    Setting(const char* name, const QByteArray& value)
        : Name(name), Saved(qgetenv(name)), Was(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Setting()
    {
        if (Was)
            qputenv(Name, Saved);
        else
            qunsetenv(Name);
    }
    const char* Name;
    QByteArray Saved;
    bool Was;
};

// The runtime folder for the duration of a scope.
struct RuntimeFolder
{
    explicit RuntimeFolder(const QString& path) : Saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", Saved); }
    QByteArray Saved;
};

} // namespace

class TestWindowServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void decodeRequest_data();
    void decodeRequest();
    void findsOnlyExactClassAndCaption_data();
    void findsOnlyExactClassAndCaption();
    void messageIsHandledOnceBeforeSendReturns();
    void atomTextIsReadBackByReceiver();
    void sendAtomMessagePassesTheTextAsAnAtom_data();
    void sendAtomMessagePassesTheTextAsAnAtom();
    void atomsRefuseBadTexts_data();
    void atomsRefuseBadTexts();
    void atomOnAFullDiskIsNeverLinkedIn();
    void restoreReachesTheWindow();
    void dataArrivesWholeBeforeSendReturns();
    void staleEndpointIsNoWindow();
    void hungWindowReleasesSendAfterBound();
    void garbageIsDroppedAndServiceGoesOn_data();
    void garbageIsDroppedAndServiceGoesOn();
    void ownWindowIsServedDirectlyAndFollowsCaption();
    void sessionNames_data();
    void sessionNames();
    void windowOfAnotherSessionIsNotFound();
    void startProgramPassesEveryArgumentAsItStands();
    void startProgramReportsFailure_data();
    void startProgramReportsFailure();
    void unsafeRuntimeFolderIsRefused_data();
    void unsafeRuntimeFolderIsRefused();
    void takenTemporaryFolderFallsBackToCache_data();
    void takenTemporaryFolderFallsBackToCache();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QTemporaryDir m_logs;
};

void TestWindowServices::initTestCase()
{
    m_runtime = PeerKit::isolateRuntimeFolder();
    QVERIFY(m_logs.isValid());
}

void TestWindowServices::decodeRequest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("valid");
    QTest::newRow("nothing yet") << QByteArray() << false << false;
    QTest::newRow("version only") << QByteArray("\x01", 1) << false << false;
    QTest::newRow("half a message") << Message1045.left(10) << false << false;
    QTest::newRow("message") << Message1045 << true << true;
    QTest::newRow("restore") << QByteArray("\x01\x02", 2) << true << true;
    QTest::newRow("other version") << QByteArray("\x02\x01", 2) << true << false;
    QTest::newRow("other version, first byte") << QByteArray("\x00", 1) << true << false;
    QTest::newRow("unknown kind") << QByteArray("\x01\x04", 2) << true << false;
    const QByteArray data = QByteArray("\x01\x03", 2) + le(7, 4) + le(3, 4) + QByteArray("a\0b", 3);
    QTest::newRow("half a data header") << data.left(7) << false << false;
    QTest::newRow("data without its bytes") << data.left(10) << false << false;
    QTest::newRow("data") << data << true << true;
    QTest::newRow("data too long") << data + 'x' << true << false;
    QTest::newRow("data over the limit")
        << QByteArray("\x01\x03", 2) + le(7, 4) + le(MaxWindowData + 1, 4) << true << false;
    QTest::newRow("message too long") << Message1045 + 'x' << true << false;
    QTest::newRow("restore too long") << QByteArray("\x01\x02\x00", 3) << true << false;
}

void TestWindowServices::decodeRequest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    QFETCH(bool, valid);
    const Wire::TDecoded decoded = Wire::DecodeRequest(bytes);
    QCOMPARE(decoded.Complete, complete);
    QCOMPARE(decoded.Request.has_value(), valid);
    if (valid) // what a reader takes is exactly the request
        QCOMPARE(Wire::RequestSize(bytes), bytes.size());
    if (valid && decoded.Request->Kind == Wire::KindData) {
        QCOMPARE(decoded.Request->DataKind, 7u);
        QCOMPARE(decoded.Request->Data, QByteArray("a\0b", 3));
        QCOMPARE(Wire::EncodeRequest(*decoded.Request), bytes);
    }
    if (valid && decoded.Request->Kind == Wire::KindMessage) {
        QCOMPARE(decoded.Request->Message, (TMessage{1045, 0, 0}));
        // Round trip, with every byte of the wide fields in use.
        const TMessage wide{0xFFFFFFFFu, std::uintptr_t(0x8877665544332211ull), -2};
        Wire::TRequest request;
        request.Kind = Wire::KindMessage;
        request.Message = wide;
        const auto again = Wire::DecodeRequest(Wire::EncodeRequest(request));
        QVERIFY(again.Request);
        QCOMPARE(again.Request->Message, wide);
    }
}

void TestWindowServices::findsOnlyExactClassAndCaption_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << u"TForm1"_s << u"Ostrel"_s << true;
    QTest::newRow("file name added") << u"TForm1"_s << u"Ostrel - x.txt"_s << false;
    QTest::newRow("other case") << u"TForm1"_s << u"ostrel"_s << false;
    QTest::newRow("trailing space") << u"TForm1"_s << u"Ostrel "_s << false;
    QTest::newRow("empty caption") << u"TForm1"_s << QString() << false;
    QTest::newRow("other class") << u"TForm2"_s << u"Ostrel"_s << false;
}

void TestWindowServices::findsOnlyExactClassAndCaption()
{
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(bool, found);
    static Peer peer(m_logs.path(), u"exact"_s);
    if (peer.pid() == 0)
        QVERIFY(peer.start({}));
    const THandle window = FindTopWindow(className.toStdString(), caption.toStdString());
    QCOMPARE(window != 0, found);
    if (found)
        QCOMPARE(FindTopWindow("TForm1", "Ostrel"), window);
}

void TestWindowServices::messageIsHandledOnceBeforeSendReturns()
{
    Peer peer(m_logs.path(), u"once"_s);
    QVERIFY(peer.start({u"--caption"_s, u"Once"_s, u"--delay"_s, u"300"_s, u"--answer"_s, u"77"_s}));
    const THandle window = FindTopWindow("TForm1", "Once");
    QVERIFY(window != 0);
    QElapsedTimer timer;
    timer.start();
    const auto result = SendWindowMessage(window, {1045, 0, 0});
    // The answer is the handler's, and it came after the handler's delay.
    QCOMPARE(result, std::optional<std::intptr_t>(77));
    QVERIFY2(timer.elapsed() >= 290, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(peer.messages(), QByteArrayList{"message 1045 0 0"});
}

void TestWindowServices::atomTextIsReadBackByReceiver()
{
    Peer peer(m_logs.path(), u"atom"_s);
    QVERIFY(peer.start({u"--caption"_s, u"Atoms"_s}));
    const std::string text = "D:\\方案 1\\a b.dtt";
    const TAtom atom = AddGlobalAtom(text);
    QVERIFY(atom >= 0xC000);
    QCOMPARE(AddGlobalAtom(text), atom);
    QVERIFY(AddGlobalAtom("another") != atom);
    QCOMPARE(GlobalAtomText(atom), std::optional<std::string>(text));

    QVERIFY(SendWindowMessage(FindTopWindow("TForm1", "Atoms"), {1046, 3, std::intptr_t(atom)}));
    QCOMPARE(peer.messages(), QByteArrayList{"message 1046 3 " + QByteArray::number(atom) +
                                             " atom " + QByteArray::fromStdString(text)});
}

void TestWindowServices::sendAtomMessagePassesTheTextAsAnAtom_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a path") << QByteArray("D:\\方案 1\\a b.dtt");
    QTest::newRow("254 bytes, the most an atom holds here") << QByteArray(254, 'p');
    QTest::newRow("no text") << QByteArray();
}

void TestWindowServices::sendAtomMessagePassesTheTextAsAnAtom()
{
    QFETCH(QByteArray, text);
    const QString caption = u"AtomMessage "_s + QString::fromUtf8(QTest::currentDataTag());
    Peer peer(m_logs.path(), caption);
    QVERIFY(peer.start({u"--caption"_s, caption}));
    const auto answer = SendAtomMessage(FindTopLevelWindow(u"TForm1"_s, caption), 1046, 3, text);
    QVERIFY(answer.has_value());
    // The receiver gets the atom of the text as lParam and reads the text
    // back from it; no text is lParam 0.
    const QByteArray expected =
        text.isEmpty() ? QByteArray("message 1046 3 0")
                       : "message 1046 3 " + QByteArray::number(AddGlobalAtom(text.toStdString())) +
                             " atom " + text;
    QCOMPARE(peer.messages(), QByteArrayList{expected});
}

void TestWindowServices::atomsRefuseBadTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("256 bytes") << QByteArray(256, 'a');
    QTest::newRow("zero byte") << QByteArray("a\0b", 3);
}

void TestWindowServices::atomsRefuseBadTexts()
{
    QFETCH(QByteArray, text);
    QCOMPARE(AddGlobalAtom(text.toStdString()), TAtom(0));
    QVERIFY(!LastError().empty());
    QCOMPARE(AddGlobalAtom(std::string(255, 'a')) != 0, true);
    QVERIFY(!GlobalAtomText(0x1234));
}

void TestWindowServices::dataArrivesWholeBeforeSendReturns()
{
    Peer peer(m_logs.path(), u"data"_s);
    QVERIFY(peer.start({u"--caption"_s, u"Data"_s, u"--answer"_s, u"5"_s}));
    const THandle window = FindTopWindow("TForm1", "Data");
    QVERIFY(window != 0);
    // The most one send may carry, every byte value in it.
    std::string data(MaxWindowData, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 % 256);
    QCOMPARE(SendWindowData(window, 9, data), std::optional<std::intptr_t>(5));
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray(data.data(), qsizetype(data.size())),
                                 QCryptographicHash::Sha256)
            .toHex();
    QCOMPARE(peer.lines().mid(1),
             QByteArrayList{"data 9 " + QByteArray::number(qsizetype(data.size())) + ' ' + hash});
    QCOMPARE(SendWindowData(window, 9, {}), std::optional<std::intptr_t>(5));
    QVERIFY(!SendWindowData(window, 9, std::string(MaxWindowData + 1, 'x')));
    QCOMPARE(peer.lines().size(), 3);

    // A window of this process gets it directly.
    TWindow own("TForm1", "Own data");
    QVERIFY(own.Open());
    std::string got;
    own.OnData = [&](std::uint32_t kind, const std::string& bytes) -> std::intptr_t {
        got = bytes;
        return kind + 1;
    };
    QCOMPARE(SendWindowData(FindTopWindow("TForm1", "Own data"), 41, "abc"),
             std::optional<std::intptr_t>(42));
    QCOMPARE(got, std::string("abc"));
}

void TestWindowServices::atomOnAFullDiskIsNeverLinkedIn()
{
    // The atom's bytes can fail as late as the close of its file, on a full
    // disk: such an atom is refused and said to be, never linked in empty.
    testkit::TScratchDisk disk("size=64k,mode=0700");
    if (!disk.Mounted())
        QSKIP("mounting a small tmpfs needs root, which CI has");
    RuntimeFolder runtime(disk.Folder());
    const TAtom before = AddGlobalAtom("before the disk is full");
    QVERIFY2(before != 0, LastError().c_str());
    {
        QFile filler(disk.Path(u"filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const std::string text(200, 'z');
    QCOMPARE(AddGlobalAtom(text), TAtom(0));
    QVERIFY2(QString::fromStdString(LastError()).contains(u"ENOSPC"), LastError().c_str());
    // Nothing of it is left: no atom holds a part of the text, and no file
    // written aside stays.
    QDirIterator it(disk.Folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(u"/filler"))
            continue;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray held = f.readAll();
        QVERIFY2(held == "before the disk is full", qPrintable(path + u" holds " + QString::fromLatin1(held)));
    }
    QCOMPARE(GlobalAtomText(before), std::optional<std::string>("before the disk is full"));
}

void TestWindowServices::restoreReachesTheWindow()
{
    Peer peer(m_logs.path(), u"restore"_s);
    QVERIFY(peer.start({u"--caption"_s, u"Restore"_s}));
    QVERIFY(RestoreTopWindow(FindTopWindow("TForm1", "Restore")));
    QCOMPARE(peer.lines().mid(1), QByteArrayList{"restore"});
    QVERIFY(!RestoreTopWindow(0));
}

void TestWindowServices::staleEndpointIsNoWindow()
{
    Peer peer(m_logs.path(), u"stale"_s);
    QVERIFY(peer.start({u"--caption"_s, u"Stale"_s}));
    const THandle window = FindTopWindow("TForm1", "Stale");
    QVERIFY(window != 0);
    peer.kill();
    // The socket file stays behind the killed peer, and counts for nothing.
    const QString path = Wire::EndpointPath(m_runtime->path() + u"/telvora-windows", "TForm1", "Stale");
    QVERIFY(QFileInfo::exists(path));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(FindTopWindow("TForm1", "Stale"), THandle(0));
    QVERIFY(!SendWindowMessage(window, {1045, 0, 0}));
    QVERIFY(!RestoreTopWindow(window));
    QVERIFY2(timer.elapsed() < 5000, "a stale endpoint held the caller up");
    // The next window of that name takes it over.
    Peer next(m_logs.path(), u"stale2"_s);
    QVERIFY(next.start({u"--caption"_s, u"Stale"_s}));
    QCOMPARE(FindTopWindow("TForm1", "Stale"), window);
    QVERIFY(SendWindowMessage(window, {1045, 0, 0}));
}

void TestWindowServices::hungWindowReleasesSendAfterBound()
{
    Peer peer(m_logs.path(), u"hung"_s);
    QVERIFY(peer.start({u"--caption"_s, u"Hung"_s, u"--hang"_s}));
    const THandle window = FindTopWindow("TForm1", "Hung");
    QVERIFY(window != 0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!SendWindowMessage(window, {1045, 0, 0}, TBound(500)));
    QVERIFY(timer.elapsed() >= 490);
    QVERIFY(QString::fromStdString(LastError()).contains(u"限定时间"_s));
    QCOMPARE(peer.messages(), QByteArrayList{"message 1045 0 0"});
}

void TestWindowServices::garbageIsDroppedAndServiceGoesOn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("other version") << QByteArray("\x07\x01", 2) + Message1045.mid(2);
    QTest::newRow("unknown kind") << QByteArray("\x01\x7F", 2) + Message1045.mid(2);
    QTest::newRow("too much") << Message1045 + QByteArray(4096, 'x');
    QTest::newRow("half and silence") << Message1045.left(5);
}

void TestWindowServices::garbageIsDroppedAndServiceGoesOn()
{
    QFETCH(QByteArray, bytes);
    static Peer peer(m_logs.path(), u"garbage"_s);
    if (peer.pid() == 0)
        QVERIFY(peer.start({u"--caption"_s, u"Garbage"_s}));
    const qsizetype before = peer.messages().size();

    QLocalSocket socket;
    socket.connectToServer(Wire::EndpointPath(m_runtime->path() + u"/telvora-windows", "TForm1", "Garbage"));
    QVERIFY(socket.waitForConnected(2000));
    socket.write(bytes);
    QVERIFY(socket.waitForBytesWritten(2000));
    // Dropped without an answer: the half request once its time is up.
    QVERIFY(socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(5000));
    QCOMPARE(socket.readAll(), QByteArray());
    QCOMPARE(peer.messages().size(), before);

    QCOMPARE(SendWindowMessage(FindTopWindow("TForm1", "Garbage"), {1045, 0, 0}),
             std::optional<std::intptr_t>(1));
}

void TestWindowServices::ownWindowIsServedDirectlyAndFollowsCaption()
{
    TWindow own("TForm1", "Own");
    QList<TMessage> received;
    own.OnMessage = [&](const TMessage& m) {
        received << m;
        return std::intptr_t(5);
    };
    QVERIFY(own.Open());
    QCOMPARE(FindTopWindow("TForm1", "Own"), own.Handle());
    QCOMPARE(SendWindowMessage(own.Handle(), {1045, 0, 0}), std::optional<std::intptr_t>(5));
    QCOMPARE(received, (QList<TMessage>{{1045, 0, 0}}));

    // A second window of the same class and caption cannot open.
    std::string error;
    QVERIFY(!TWindow("TForm1", "Own").Open(&error));
    QVERIFY(!error.empty());

    QVERIFY(own.SetCaption("Own - a.txt"));
    QCOMPARE(FindTopWindow("TForm1", "Own"), THandle(0));
    QVERIFY(FindTopWindow("TForm1", "Own - a.txt") != 0);
    own.Close();
    QCOMPARE(FindTopWindow("TForm1", "Own - a.txt"), THandle(0));
}

void TestWindowServices::sessionNames_data()
{
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("session");
    QTest::newRow("x display") << QString() << u":0"_s << u"3"_s << QString() << u"x11::0"_s;
    QTest::newRow("screens of one display")
        << QString() << u":1.2"_s << QString() << QString() << u"x11::1"_s;
    QTest::newRow("unix is the local host")
        << QString() << u"unix:1"_s << QString() << QString() << u"x11::1"_s;
    QTest::newRow("forwarded display")
        << QString() << u"localhost:10.0"_s << QString() << QString() << u"x11:localhost:10"_s;
    QTest::newRow("wayland first")
        << u"wayland-0"_s << u":0"_s << QString() << QString() << u"wayland:wayland-0"_s;
    QTest::newRow("x when qt uses xcb")
        << u"wayland-0"_s << u":0"_s << QString() << u"xcb"_s << u"x11::0"_s;
    QTest::newRow("session id") << QString() << QString() << u"c2"_s << u"offscreen"_s
                                << u"session:c2"_s;
    QTest::newRow("nothing") << QString() << QString() << QString() << QString() << QString();
}

void TestWindowServices::sessionNames()
{
    QFETCH(QString, wayland);
    QFETCH(QString, x);
    QFETCH(QString, id);
    QFETCH(QString, platform);
    QFETCH(QString, session);
    QCOMPARE(Wire::SessionName(wayland, x, id, platform), session);
    // Two sessions never share an endpoint.
    const QString folder = u"/run/f"_s;
    QCOMPARE(Wire::EndpointPath(folder, session, "TForm1", "Ostrel") ==
                 Wire::EndpointPath(folder, u"x11::9"_s, "TForm1", "Ostrel"),
             session == u"x11::9"_s);
}

void TestWindowServices::windowOfAnotherSessionIsNotFound()
{
    const Setting noWayland("WAYLAND_DISPLAY", {});
    const Setting platform("QT_QPA_PLATFORM", "offscreen");
    Peer peer(m_logs.path(), u"session"_s);
    {
        const Setting display("DISPLAY", ":7");
        QVERIFY(peer.start({u"--caption"_s, u"Session"_s}));
        QVERIFY(FindTopWindow("TForm1", "Session") != 0);
    }
    {
        const Setting display("DISPLAY", ":7.1");
        QVERIFY(FindTopWindow("TForm1", "Session") != 0);
    }
    const Setting display("DISPLAY", ":8");
    QCOMPARE(FindTopWindow("TForm1", "Session"), THandle(0));
    // This session may open a window of the same name.
    TWindow own("TForm1", "Session");
    std::string error;
    QVERIFY2(own.Open(&error), error.c_str());
    QCOMPARE(FindTopWindow("TForm1", "Session"), own.Handle());
}

void TestWindowServices::startProgramPassesEveryArgumentAsItStands()
{
    // What a command line split at its first space would run instead.
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"a b'c\"d"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + u"/Ostrel"_s;
    QVERIFY(QFile::copy(PeerKit::peerProgram(), program));
    QVERIFY(QFile::copy(PeerKit::peerProgram(), dir.filePath(u"a"_s)));

    Peer peer(folder, u"log with space"_s);
    const std::string caption = "x \"y\" 'z' $HOME;";
    const int result = StartProgram(QFile::encodeName(program).toStdString(),
                                    {"--log", QFile::encodeName(peer.LogPath).toStdString(),
                                     "--caption", caption});
    QVERIFY(result > StartFailedLimit);
    QVERIFY(peer.waitForLine("open "));
    QCOMPARE(peer.lines().first().split(' ').mid(2).join(' '), QFile::encodeName(program));
    QVERIFY(FindTopWindow("TForm1", caption) != 0);
}

void TestWindowServices::startProgramReportsFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("not executable") << u"plain file"_s;
    QTest::newRow("folder") << u"folder"_s;
}

void TestWindowServices::startProgramReportsFailure()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString program = dir.filePath(u"Ostrel"_s);
    if (kind == u"plain file") {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(program));
    }
    QVERIFY(StartProgram(QFile::encodeName(program).toStdString(), {}) <= StartFailedLimit);
    QVERIFY(!LastError().empty());
}

void TestWindowServices::unsafeRuntimeFolderIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("runtime folder others can write") << u"base 0777"_s;
    QTest::newRow("runtime folder of another user") << u"base owner"_s;
    QTest::newRow("endpoint folder readable by others") << u"endpoints 0755"_s;
    QTest::newRow("endpoint folder is a link") << u"endpoints link"_s;
}

void TestWindowServices::unsafeRuntimeFolderIsRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString base = dir.path();
    const QByteArray basePath = QFile::encodeName(base);
    const QByteArray endpoints = basePath + "/telvora-windows";
    if (kind == u"base 0777") {
        QCOMPARE(::chmod(basePath.constData(), 0777), 0);
    } else if (kind == u"base owner") {
        if (::geteuid() == 0)
            QCOMPARE(::chown(basePath.constData(), 65534, 65534), 0);
        else
            base = u"/"_s; // owned by root, not by us
    } else if (kind == u"endpoints 0755") {
        QCOMPARE(::mkdir(endpoints.constData(), 0755), 0);
        QCOMPARE(::chmod(endpoints.constData(), 0755), 0);
    } else {
        QTemporaryDir elsewhere;
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), endpoints.constData()), 0);
    }

    RuntimeFolder runtime(base);
    TWindow window("TForm1", "Refused");
    std::string error;
    QVERIFY(!window.Open(&error));
    QVERIFY2(error.find("拒绝使用") != std::string::npos, error.c_str());
    QCOMPARE(FindTopWindow("TForm1", "Refused"), THandle(0));
    QCOMPARE(AddGlobalAtom("x"), TAtom(0));
    QVERIFY(!QFileInfo::exists(QFile::decodeName(endpoints) + u"/atoms"));
}

void TestWindowServices::takenTemporaryFolderFallsBackToCache_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("made by another user") << u"owner"_s;
    QTest::newRow("a link to elsewhere") << u"link"_s;
    QTest::newRow("open to others") << u"0777"_s;
}

void TestWindowServices::takenTemporaryFolderFallsBackToCache()
{
    // Without XDG_RUNTIME_DIR the endpoints go to the shared temporary
    // folder, where another user can take our folder's name first: a second
    // Ostrel would then not find the first. The user's cache folder serves.
    QFETCH(QString, kind);
    QTemporaryDir temp, cache, elsewhere;
    const QString taken = temp.path() + u"/telvora-windows-" + QString::number(::geteuid());
    const QByteArray takenPath = QFile::encodeName(taken);
    if (kind == u"owner") {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root, which CI has");
        QCOMPARE(::mkdir(takenPath.constData(), 0700), 0);
        QCOMPARE(::chown(takenPath.constData(), 4321, 4321), 0);
    } else if (kind == u"link") {
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), takenPath.constData()), 0);
    } else {
        QCOMPARE(::mkdir(takenPath.constData(), 0700), 0);
        QCOMPARE(::chmod(takenPath.constData(), 0777), 0);
    }
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedTemp = qgetenv("TMPDIR"),
                     savedCache = qgetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

    QString error;
    const std::optional<QString> folder = Wire::EndpointFolder(&error);
    bool found = false;
    {
        TWindow window("TForm1", "Fallback");
        std::string openError;
        QVERIFY2(window.Open(&openError), openError.c_str());
        found = FindTopWindow("TForm1", "Fallback") != THandle(0);
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemp);
    qputenv("XDG_CACHE_HOME", savedCache);

    QVERIFY2(folder.has_value(), qPrintable(error));
    QCOMPARE(*folder, QString(QDir(cache.path()).canonicalPath() + u"/telvora-windows"));
    struct stat st{};
    QCOMPARE(::lstat(QFile::encodeName(*folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QVERIFY(found);
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestWindowServices)
#include "tst_windowservices.moc"
