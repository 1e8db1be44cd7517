#include "AboutBoxLibrary.h"
#include "kit/AboutBoxProbe.h"
#include "Global.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestAboutBox : public QObject
{
    Q_OBJECT
private slots:
    void builtLibraryShowsNameAndWebPage();
    void webPageLink_data();
    void webPageLink();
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

    // No page: no address and no empty link.
    about.InitAboutForm(&window, u"Telvora"_s, QString());
    const TAboutBoxSeen bare = ReadAboutBox([&] { about.ShowAboutForm(); });
    QVERIFY(bare.Shown);
    QCOMPARE(bare.Link, QString());
}

// Receives the links the desktop would hand to a browser.
class TLinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened << url; }
};

void TestAboutBox::webPageLink_data()
{
    QTest::addColumn<bool>("browser");
    QTest::newRow("a browser takes it") << true;
    QTest::newRow("nothing takes it") << false;
}

void TestAboutBox::webPageLink()
{
    // A click on the maker's page hands it to the desktop; where nothing
    // takes it (the offscreen platform has no browser), a message says so
    // rather than nothing happening.
    QFETCH(bool, browser);
    TAboutBoxLibrary about;
    QVERIFY2(about.Load(AppDir()), qPrintable(about.Status()));
    QWidget window;
    const QString page = u"https://maker.example.net/about"_s;
    about.InitAboutForm(&window, u"Telvora"_s, page);
    TLinkRecorder recorder;
    if (browser)
        QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
    const auto handler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"https"_s); });

    QString said, caption;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        auto* link = box->findChild<QLabel*>(u"WebPage"_s);
        // The message, if any, is read and closed as soon as it is up.
        QTimer::singleShot(0, [&] {
            if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                said = m->text();
                caption = m->windowTitle();
                m->accept();
            }
        });
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        clicked = true;
        QTimer::singleShot(0, box, &QDialog::accept);
    });
    QVERIFY(about.ShowAboutForm());
    QVERIFY(clicked);
    if (browser) {
        QCOMPARE(recorder.Opened, QList<QUrl>{QUrl(page)});
        QCOMPARE(said, QString());
    } else {
        QCOMPARE(said, u"没有程序能打开网页 https://maker.example.net/about。"_s);
        QCOMPARE(caption, u"Telvora"_s);
    }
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
    QTest::newRow("unset") << QByteArray() << QString();
    QTest::newRow("empty") << QByteArray("  ") << QString();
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
