// Paths longer than MAX_PATH on Windows, in the editor and in Ostrel (the
// command line's run is in tst_savefaults_windows): a scheme 400 characters
// deep opens and saves in the editor, is listed and applied in Ostrel, whose
// 添加文件夹… lists the texts there and passes over our hidden temporaries;
// every path our file layer gives the system is in the long form (wine itself
// keeps no limit, so the recorded calls show it). And the three programs
// declare themselves long-path aware in their manifests.

#include "AtomicFile.h"
#include "Files.h"
#include "OstrelWindow.h"
#include "Schemes.h"
#include "Win32Faults.h"
#include "Window.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// A folder 400 characters deep (Chinese names make paths long fast).
QString deepFolder(const QString& base)
{
    QString deep = base;
    while (QDir::toNativeSeparators(QDir(deep).absolutePath()).size() < 400)
        deep += u"/很长的文件夹名字_一层又一层_"_s + QString::number(deep.size());
    return QDir().mkpath(deep) ? deep : QString();
}

// Every path given to the system since the faults were installed, in the
// long form; the number of them.
int checkLongForm()
{
    const std::vector<std::wstring> paths = Win32Faults::Paths();
    for (const std::wstring& given : paths)
        if (!given.starts_with(L"\\\\?\\")) {
            QTest::qFail(qPrintable(u"not in the long form: "_s + QString::fromStdWString(given)),
                         __FILE__, __LINE__);
            return -1;
        }
    return int(paths.size());
}

struct TRecording
{
    TRecording() { ok = Win32Faults::Install({}); }
    ~TRecording() { Win32Faults::Remove(); }
    bool ok;
};

} // namespace

class TestLongPathsWindows : public QObject
{
    Q_OBJECT
private slots:
    void editorOpensAndSaves();
    void ostrelListsAndConverts();
    void programsAreLongPathAware_data();
    void programsAreLongPathAware();

private:
    QTemporaryDir m_dir;
};

void TestLongPathsWindows::editorOpensAndSaves()
{
    const QString deep = deepFolder(m_dir.filePath(u"editor"_s));
    QVERIFY(!deep.isEmpty());
    const QString scheme =
        testkit::WriteScheme(deep + u"/方案.dtt"_s, 11, {{0x2041, 0x2042}, {0xB0A1, 0xA4A4}});
    const QString saved = deep + u"/另存.dtt"_s;
    {
        TRecording recording;
        QVERIFY(recording.ok);
        TWindow w;
        // As the system's dialogs give them: with backslashes.
        w.dialogs.ChoosePath(QDir::toNativeSeparators(scheme));
        w.click(u"mn_OpenDxt");
        w.dialogs.ChoosePath(QDir::toNativeSeparators(saved));
        w.click(u"mn_SaveDxt");
        QCOMPARE(w.messages(), QStringList{});
        QVERIFY(checkLongForm() > 0);
    }
    QCOMPARE(testkit::FileBytes(saved), testkit::FileBytes(scheme));
}

void TestLongPathsWindows::ostrelListsAndConverts()
{
    const QString deep = deepFolder(m_dir.filePath(u"ostrel"_s));
    QVERIFY(!deep.isEmpty());
    testkit::WriteScheme(deep + u"/变化.dtt"_s, 11, {{0xB0A1, 0xA4A4}});
    const QString text = deep + u"/文本.txt"_s;
    testkit::WriteFile(text, "A\xB0\xA1\r\n");
    // A save in progress beside it: its temporary is hidden, and not listed.
    TAtomicFile live(deep + u"/另一个.txt"_s);
    live.write("x");
    QCOMPARE(testkit::OwnTemporaries(deep).size(), 1);
    {
        TRecording recording;
        QVERIFY(recording.ok);
        TSchemeSources sources;
        sources.UserFolder = deep;
        TOstrelWindow w(sources);
        QVERIFY(w.ChosenScheme() && w.ChosenScheme()->Ok);
        QCOMPARE(w.ChosenScheme()->FileName, u"变化.dtt"_s);
        QCOMPARE(w.AddFolder(deep), 1);
        QCOMPARE(w.Files().size(), 1);
        QCOMPARE(QFileInfo(w.Files()[0]).fileName(), u"文本.txt"_s);
        QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
        QVERIFY(w.StartConversion());
        QVERIFY(done.wait(60000));
        QVERIFY(checkLongForm() > 0);
    }
    QCOMPARE(testkit::FileBytes(deep + u"/文本.变化.txt"_s), QByteArray("A\xA4\xA4\r\n"));
    live.abort();
}

void TestLongPathsWindows::programsAreLongPathAware_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("telvora") << QStringLiteral(TELVORA_EDITOR);
    QTest::newRow("Ostrel") << QStringLiteral(TELVORA_OSTREL);
    QTest::newRow("telvora-cli") << QStringLiteral(TELVORA_CLI);
}

// The manifest the system reads when the program starts (resource 1 of
// RT_MANIFEST) says longPathAware.
void TestLongPathsWindows::programsAreLongPathAware()
{
    QFETCH(QString, program);
    const HMODULE image = ::LoadLibraryExW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(program).utf16()), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY2(image, qPrintable(program));
    const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    QByteArray manifest;
    if (found)
        if (const HGLOBAL loaded = ::LoadResource(image, found))
            manifest = QByteArray(static_cast<const char*>(::LockResource(loaded)),
                                  qsizetype(::SizeofResource(image, found)));
    ::FreeLibrary(image);
    QVERIFY2(manifest.contains("<ws2:longPathAware>true</ws2:longPathAware>"), manifest.constData());
    QVERIFY(manifest.contains("http://schemas.microsoft.com/SMI/2016/WindowsSettings"));
}

QTEST_MAIN(TestLongPathsWindows)
#include "tst_longpaths_windows.moc"
