// The shell's services on Windows itself: the file associations read as
// ShellExecuteW will use them, a document of a type nothing is registered
// for reported as not taken, at once (ShellExecuteW's answer), and a folder
// handed to Explorer.exe.

#include "Files.h"
#include "Shell.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

class TestShellWindows : public QObject
{
    Q_OBJECT
private slots:
    void registeredTypes();
    void documentNothingTakesIsReported();
    void programsStartWithTheirArgumentsAsGiven();
    void folderGoesToExplorer();
};

void TestShellWindows::registeredTypes()
{
    // The system's own viewers: the help file and plain text.
    QVERIFY(TShellServices().HasDefaultProgram(u"C:/x/help/telvora.chm"_s));
    QVERIFY(TShellServices().HasDefaultProgram(u"C:/x/a.txt"_s));
    QVERIFY(!TShellServices().HasDefaultProgram(u"C:/x/a.telvora-no-such-type"_s));
    QVERIFY(!TShellServices().HasDefaultProgram(u"C:/x/README"_s));
}

void TestShellWindows::documentNothingTakesIsReported()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"测试 文件.telvora-no-such-type"_s);
    testkit::WriteFile(file, "x");
    QStringList failed;
    TShellServices().OpenDocument(file, [&](const QString& path) { failed << path; });
    QCOMPARE(failed, QStringList{file});
}

void TestShellWindows::programsStartWithTheirArgumentsAsGiven()
{
    // A missing program is a failed start, in the classic terms.
    QTemporaryDir dir;
    QVERIFY(StartFailed(TShellServices().StartProgram(dir.filePath(u"没有 这个.exe"_s), {})));
}

void TestShellWindows::folderGoesToExplorer()
{
    // The Explorer.exe beside this suite is a stand-in (tests/tools/
    // RecordArguments.cpp) that writes down its arguments: the folder must
    // reach it as one argument, its space, its Chinese name and its trailing
    // backslash (which a careless quoting turns into an escaped quote) whole.
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.filePath(u"方案 文件夹"_s)) + u'\\';
    QVERIFY(QDir().mkpath(folder));
    const QString record = dir.filePath(u"arguments.txt"_s);
    QVERIFY(::SetEnvironmentVariableW(L"TELVORA_RECORD_ARGUMENTS",
                                      reinterpret_cast<const wchar_t*>(
                                          QDir::toNativeSeparators(record).utf16())));
    QStringList failed;
    TShellServices().OpenFolder(folder, [&](const QString& path) { failed << path; });
    QCOMPARE(failed, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 20000);
    QCOMPARE(QString::fromUtf8(testkit::FileBytes(record)), folder + u'\n');
}

QTEST_MAIN(TestShellWindows)
#include "tst_shell_windows.moc"
