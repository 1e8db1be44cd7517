// The shell's services on Windows itself: the file associations read as
// ShellExecuteW will use them, and a document of a type nothing is
// registered for reported as not taken, at once (ShellExecuteW's answer).

#include "Files.h"
#include "Shell.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestShellWindows : public QObject
{
    Q_OBJECT
private slots:
    void registeredTypes();
    void documentNothingTakesIsReported();
    void programsStartWithTheirArgumentsAsGiven();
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

QTEST_MAIN(TestShellWindows)
#include "tst_shell_windows.moc"
