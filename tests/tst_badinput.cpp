// Bad input tried on the editor as a user would give it: scheme files of
// every length around 88012 and every count at the edges, things that are no
// file at all, text imports with NUL bytes, broken GBK and Big5 sequences, a
// line of 1 MB and 100,000 lines, and anything pasted into the hex and search
// boxes. Each ends with its defined result or a clear error that names what
// was wrong; no hang, and a failure leaves the table as it was.
#include "Codes.h"
#include "Files.h"
#include "Global.h"
#include "GridPanel.h"
#include "HexEdit.h"
#include "Window.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <climits>

using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;

using testkit::WriteFile;

namespace {

B schemeHeader(std::int32_t type, std::int32_t count, int size)
{
    B bytes(size, '\0');
    const std::int32_t values[] = {type, count};
    for (int k = 0; k < 8 && k < size; ++k)
        bytes[k] = char(std::uint32_t(values[k / 4]) >> (8 * (k % 4)) & 0xFF);
    for (int k = 8; k + 4 <= size; k += 4) {
        bytes[k] = char(0xA1); // every entry 啊 -> A
        bytes[k + 1] = char(0xB0);
        bytes[k + 2] = 'A';
        bytes[k + 3] = ' ';
    }
    return bytes;
}

void fillSomeRows(TWindow& w)
{
    w.table.SetCellCode(1, 1, B("\xD2\xBB"));
    w.table.SetCellCode(2, 1, B("\xB6\xFE"));
    w.table.SetCellCode(1, 2, B("X"));
}

QStringList errorsOf(const TWindow& w)
{
    QStringList texts;
    for (const auto& shown : w.dialogs.ShownOf(TKind::Error))
        texts << shown.Text;
    return texts;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT
private slots:
    void openLengths_data();
    void openLengths();
    void openCounts_data();
    void openCounts();
    void openAndImportNonFiles_data();
    void openAndImportNonFiles();
    void importOddText_data();
    void importOddText();
    void pasteIntoBoxes_data();
    void pasteIntoBoxes();

private:
    QTemporaryDir m_dir;
};

void TestBadInput::openLengths_data()
{
    QTest::addColumn<int>("size");
    for (int size : {0, 1, 4, 7, 8, 11, 12, 88000, 88008, 88011, 88012, 88013, 88016,
                     2 * 88012, 1 << 20})
        QTest::addRow("%d bytes", size) << size;
}

void TestBadInput::openLengths()
{
    QFETCH(int, size);
    const QString path = m_dir.filePath(u"len%1.dtt"_s.arg(size));
    WriteFile(path, schemeHeader(11, 3, size));
    TWindow w;
    fillSomeRows(w);
    const QStringList before = w.state();
    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenDxt");
    if (size >= TCodes::FileSize) {
        QCOMPARE(errorsOf(w), QStringList());
        QCOMPARE(w.table.RowCount(), 3);
        QCOMPARE(w.table.GetCellCode(1, 3), B("\xB0\xA1"));
    } else {
        const QStringList errors = errorsOf(w);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(path)) && errors[0].contains(u"Read beyond end of file"),
                 qPrintable(errors[0]));
        QCOMPARE(w.state(), before);
    }
}

void TestBadInput::openCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opens");
    for (int count : {INT_MIN, -22001, -1, 0, 22002, 22003, 65536, INT_MAX})
        QTest::addRow("%d refused", count) << count << false;
    for (int count : {1, 2, 22000, 22001})
        QTest::addRow("%d opens", count) << count << true;
}

void TestBadInput::openCounts()
{
    QFETCH(int, count);
    QFETCH(bool, opens);
    const QString path = m_dir.filePath(u"count%1.dtt"_s.arg(count));
    WriteFile(path, schemeHeader(25, count, TCodes::FileSize));
    TWindow w;
    fillSomeRows(w);
    const QStringList before = w.state();
    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenDxt");
    if (opens) {
        QCOMPARE(errorsOf(w), QStringList());
        QCOMPARE(w.table.RowCount(), count);
        QCOMPARE(w.table.SchemeType(), 25);
        QCOMPARE(w.table.GetCellCode(1, count), B("\xB0\xA1"));
    } else {
        const QStringList errors = errorsOf(w);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(path)) && errors[0].contains(QString::number(count)),
                 qPrintable(errors[0]));
        QCOMPARE(w.state(), before);
    }
}

void TestBadInput::openAndImportNonFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command");
    for (const char* command : {"mn_OpenDxt", "mn_OpenTxt"}) {
        // FIFOs, devices that never end and local sockets are POSIX things.
#ifdef Q_OS_UNIX
        for (const char* kind : {"folder", "fifo", "device", "socket"})
#else
        for (const char* kind : {"folder"})
#endif
            QTest::addRow("%s: %s", command, kind)
                << QString::fromLatin1(kind) << QString::fromLatin1(command);
    }
}

void TestBadInput::openAndImportNonFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, command);
    QString path;
    int socketFd = -1;
    if (kind == u"folder") {
        path = m_dir.filePath(u"folder.dtt"_s);
        QDir().mkpath(path);
    } else if (kind == u"fifo") {
        // No writer will ever come: opening it to read would wait for ever.
        path = m_dir.filePath(u"pipe-%1.dtt"_s.arg(command));
        QVERIFY(testkit::MakeFifo(path));
    } else if (kind == u"device") {
        path = u"/dev/zero"_s; // endless: reading it whole would never end
    } else {
#ifdef Q_OS_UNIX
        path = m_dir.filePath(u"sock-%1"_s.arg(command));
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
#endif
    }
    TWindow w;
    fillSomeRows(w);
    const QStringList before = w.state();
    w.dialogs.ChoosePath(path);
    w.click(command);
#ifdef Q_OS_UNIX
    if (socketFd >= 0)
        ::close(socketFd);
#endif
    const QStringList errors = errorsOf(w);
    QCOMPARE(w.state(), before);
    if (kind == u"folder" && command == u"mn_OpenDxt") {
        // Open treats a folder as no file at all: nothing to say.
        QCOMPARE(errors, QStringList());
        return;
    }
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QDir::toNativeSeparators(path)), qPrintable(errors[0]));
}

void TestBadInput::importOddText_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<int>("rows"); // rows added
    QTest::addColumn<B>("lastFront"); // the front code of the last row added
    QTest::newRow("NUL bytes") << B("\0,\0\r\nA\0B,\0\r\n", 11) << 2 << B("A\0B", 3);
    QTest::newRow("lead byte without trail") << B("\xB0,\xA1\r\n\x81") << 2 << B();
    QTest::newRow("bytes no code page has") << B("\x80\xFF,\xFF\r\n") << 1 << B("\x80\xFF");
    QTest::newRow("Big5 cut at the end") << B("\xA4\xA4,\xA4") << 1 << B("\xA4\xA4");
    QTest::newRow("only line ends") << B("\r\n\n\r") << 3 << B();
    QTest::newRow("a line of 1 MB") << (B(1 << 20, 'x') + ",y") << 1 << B("xx");
    B many;
    for (int k = 0; k < 100000; ++k)
        many += "\xB0\xA1,A\r\n";
    QTest::newRow("100000 lines") << many << 100000 << B("\xB0\xA1");
}

void TestBadInput::importOddText()
{
    QFETCH(B, text);
    QFETCH(int, rows);
    QFETCH(B, lastFront);
    const QString path = m_dir.filePath(u"import.txt"_s);
    WriteFile(path, text);
    TWindow w;
    w.table.SetRowCount(1);
    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenTxt");
    QCOMPARE(errorsOf(w), QStringList());
    QCOMPARE(w.table.RowCount(), 1 + rows);
    // The bytes stay bytes (the last row, still current, is not cut yet).
    const B front = w.table.GetCellCode(1, 1 + rows);
    QCOMPARE(front.left(lastFront.size()), lastFront);
}

void TestBadInput::pasteIntoBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("NUL characters") << QString(QChar(0)) + u"B0 A1"_s + QChar(0);
    QTest::newRow("line breaks") << u"B0\r\nA1\n"_s;
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + u"0 41"_s;
    QTest::newRow("full-width digits") << u"Ｂ０ Ａ１"_s;
    QTest::newRow("emoji") << u"😀😀😀"_s;
    QTest::newRow("1 MB of text") << QString(1 << 20, u'A');
    QTest::newRow("a right one with spaces around") << u"  B0 A1  "_s;
}

void TestBadInput::pasteIntoBoxes()
{
    QFETCH(QString, text);
    TWindow w;
    fillSomeRows(w);
    w.table.SelectRow(1);
    const int rows = w.table.RowCount();
    for (THexEdit* box : {w.form.FrontHexEdit, w.form.BackHexEdit, w.form.SearchHexEdit}) {
        box->setFocus();
        box->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(box->text().size() <= std::max<qsizetype>(5, text.size()));
    }
    auto* search = w.child<QLineEdit>(u"TntEdit_Search");
    search->setFocus();
    search->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);

    // Each command either does its work or says what was wrong in a message
    // (never the error box of a failure); none may change the table's size.
    for (const char16_t* button : {u"Button_HexDo", u"Button_SearchHex", u"Button_SearchStr"}) {
        const qsizetype shown = w.dialogs.Shown.size();
        w.click(QStringView(button));
        for (qsizetype k = shown; k < w.dialogs.Shown.size(); ++k) {
            QCOMPARE(w.dialogs.Shown[k].Kind, TKind::Message);
            QVERIFY(!w.dialogs.Shown[k].Text.isEmpty());
        }
        QCOMPARE(w.table.RowCount(), rows);
    }
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
