#include "AboutBoxLibrary.h"
#include "kit/AboutBoxProbe.h"
#include "Global.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestAboutBox : public QObject
{
    Q_OBJECT
private slots:
    void builtLibraryShowsNameAndWebPage();
    void unavailableLibrary_data();
    void unavailableLibrary();
    void makerWebPage_data();
    void makerWebPage();
};

void TestAboutBox::builtLibraryShowsNameAndWebPage()
{
    TAboutBoxLibrary about;
    QVERIFY2(about.Load(AppDir()), qPrintable(about.Status()));
    QVERIFY(about.IsLoaded());
    QCOMPARE(about.Status(), QString());

    QWidget window;
    const QString page = u"https://example.org/a?b=1&c=<2>"_s;
    about.InitAboutForm(&window, u"Telvora编辑器"_s, page);
    // No details given: none shown.
    QCOMPARE(ReadAboutBox([&] { about.ShowAboutForm(); }).Details, QString());
    about.SetAboutDetails(u"版本 1.2\n<b>构建于</b> Qt"_s);

    bool shown = false;
    const TAboutBoxSeen seen = ReadAboutBox([&] { shown = about.ShowAboutForm(); });
    QVERIFY(shown);
    QVERIFY(seen.Shown);
    QCOMPARE(seen.Details, u"版本 1.2\n<b>构建于</b> Qt"_s); // as plain text

    QCOMPARE(seen.Name, u"Telvora编辑器"_s);
    QVERIFY2(seen.Title.contains(u"Telvora编辑器"_s), qPrintable(seen.Title));
    // The address arrives whole, and as a link that cannot break the markup.
    QVERIFY2(seen.Link.contains(u"href=\"https://example.org/a?b=1&amp;c=&lt;2&gt;\""_s),
             qPrintable(seen.Link));
    QCOMPARE(seen.Parent, &window);
}

void TestAboutBox::unavailableLibrary_data()
{
    QTest::addColumn<QString>("source"); // what is put in dll/ under the library's name
    QTest::addColumn<QStringList>("statusNames");
    QTest::newRow("missing") << QString() << QStringList{u"找不到"_s};
    QTest::newRow("without ShowAboutForm")
        << QString::fromUtf8(TELVORA_PARTIAL_KESTRIN) << QStringList{u"中没有函数ShowAboutForm"_s};
    QTest::newRow("not a library") << u"garbage"_s << QStringList{};
}

void TestAboutBox::unavailableLibrary()
{
    QFETCH(QString, source);
    QFETCH(QStringList, statusNames);
    QTemporaryDir appDir;
    QVERIFY(appDir.isValid());
    QVERIFY(QDir(appDir.path()).mkdir(u"dll"_s));
    const QString target = appDir.filePath(u"dll/"_s + TAboutBoxLibrary::FileName());
    if (source == u"garbage") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a shared library");
    } else if (!source.isEmpty()) {
        QVERIFY(QFile::copy(source, target));
    }

    TAboutBoxLibrary about;
    QVERIFY(!about.Load(appDir.path() + u'/'));
    QVERIFY(!about.IsLoaded());
    const QString status = about.Status();
    QVERIFY2(status.startsWith(u"关于对话框不可用："_s), qPrintable(status));
    QVERIFY2(status.size() > QStringLiteral("关于对话框不可用：").size(), qPrintable(status));
    for (const QString& part : statusNames)
        QVERIFY2(status.contains(part), qPrintable(status));
    if (source.isEmpty())
        QVERIFY2(status.contains(QDir::toNativeSeparators(target)), qPrintable(status));

    // An unavailable library is simply not called.
    about.InitAboutForm(nullptr, u"Telvora"_s, u"x"_s);
    QVERIFY(!about.ShowAboutForm());
}

void TestAboutBox::makerWebPage_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset") << QByteArray() << DefaultMakerWebPage.toString();
    QTest::newRow("empty") << QByteArray("  ") << DefaultMakerWebPage.toString();
    QTest::newRow("set") << QByteArray("https://maker.example.net/")
                         << u"https://maker.example.net/"_s;
}

void TestAboutBox::makerWebPage()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, expected);
    if (setting.isNull())
        qunsetenv("TELVORA_MAKER_URL");
    else
        qputenv("TELVORA_MAKER_URL", setting);
    QCOMPARE(MakerWebPage(), expected);
    qunsetenv("TELVORA_MAKER_URL");
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
