#include "Dialogs.h"
#include "QtTranslations.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace Qt::StringLiterals;
using TKind = TScriptedDialogs::TKind;

namespace {

// Runs Act on the first modal widget of type T once it is up, so that a test
// can look at a real box and close it from inside its event loop.
template <class T> void whenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { SetApplicationTitle(QStringLiteral("Telvora")); }

    void qtNameFilters_data();
    void qtNameFilters();
    void withDefaultExt_data();
    void withDefaultExt();

    void messagesGoToActiveDialogsWithTitle();
    void fileDialogKeepsSettingsAndTakesChosenPath();
    void scriptedRefusesWhatIsNotQueued();
    void scriptedRestoresPrevious();

    void qtQuestion_data();
    void qtQuestion();
    void qtBoxesShowTextAsPlainText();
    void qtBoxesShowTheWholeCaption();
    void qtSaveDialogSettings();
    void qtOpenDialogSettings_data();
    void qtOpenDialogSettings();
    // Last: the translations stay installed for the rest of the run.
    void qtOwnTextsInChinese();
    void qtFileDialogsOfferPlacesAndKeepNoSettings();
};

void TestDialogs::qtNameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one entry") << u"Dtt|*.dtt"_s << QStringList{u"Dtt (*.dtt)"_s};
    QTest::newRow("chinese description") << u"Dxt文件|*.dtt"_s << QStringList{u"Dxt文件 (*.dtt)"_s};
    QTest::newRow("several entries and patterns")
        << u"Text|*.txt;*.csv|All|*.*"_s << QStringList{u"Text (*.txt *.csv)"_s, u"All (*)"_s};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("description without pattern dropped")
        << u"Dtt|*.dtt|Broken"_s << QStringList{u"Dtt (*.dtt)"_s};
    QTest::newRow("empty pattern dropped") << u"None||Dtt|*.dtt"_s << QStringList{u"Dtt (*.dtt)"_s};
}

void TestDialogs::qtNameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter), expected);
}

void TestDialogs::withDefaultExt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    const QString dir = QDir::toNativeSeparators(u"/x/user.d/"_s);
    QTest::newRow("no extension") << dir + u"abc" << u"dtt"_s << dir + u"abc.dtt";
    QTest::newRow("ext given with dot") << dir + u"abc" << u".csv"_s << dir + u"abc.csv";
    QTest::newRow("other extension kept") << dir + u"abc.txt" << u"dtt"_s << dir + u"abc.txt";
    QTest::newRow("dot in folder only") << dir + u"abc" << u"dtt"_s << dir + u"abc.dtt";
    QTest::newRow("no default") << dir + u"abc" << QString() << dir + u"abc";
    QTest::newRow("bare name") << u"abc"_s << u"dtt"_s << u"abc.dtt"_s;
}

void TestDialogs::withDefaultExt()
{
    QFETCH(QString, path);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QCOMPARE(WithDefaultExt(path, ext), expected);
}

void TestDialogs::messagesGoToActiveDialogsWithTitle()
{
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::Yes);
    dialogs.Answer(TAnswer::No);
    dialogs.Answer(TAnswer::Closed);

    ShowMessage(u"没有发现空行."_s);
    QCOMPARE(AskYesNo(u"确认删除当前行?"_s), TAnswer::Yes);
    QCOMPARE(AskYesNo(u"q2"_s), TAnswer::No);
    SetApplicationTitle(u"Other"_s);
    QCOMPARE(AskYesNo(u"q3"_s), TAnswer::Closed);
    ShowErrorBox(u"/x/a.dtt: 磁盘已满"_s);

    QCOMPARE(dialogs.Shown.size(), 5);
    QCOMPARE(dialogs.Shown[0].Kind, TKind::Message);
    QCOMPARE(dialogs.Shown[0].Text, u"没有发现空行."_s);
    QCOMPARE(dialogs.Shown[0].Caption, u"Telvora"_s);
    QCOMPARE(dialogs.Shown[1].Kind, TKind::Question);
    QCOMPARE(dialogs.Shown[1].Text, u"确认删除当前行?"_s);
    QCOMPARE(dialogs.Shown[3].Caption, u"Other"_s);
    QCOMPARE(dialogs.Shown[4].Kind, TKind::Error);
    QCOMPARE(dialogs.Shown[4].Caption, u"Other"_s);
    QCOMPARE(dialogs.Pending(), 0);
}

void TestDialogs::fileDialogKeepsSettingsAndTakesChosenPath()
{
    TScriptedDialogs dialogs;
    const QString dir = QDir::toNativeSeparators(u"/x/user/"_s);
    TFileDialog save(TFileDialog::TKind::Save);
    save.Settings.Filter = u"Dxt文件|*.dtt"_s;
    save.Settings.DefaultExt = u"dtt"_s;
    save.Settings.FileName = dir + u"new.dtt";
    save.Settings.OverwritePrompt = true;
    const TFileDialogSettings given = save.Settings;

    dialogs.ChoosePath(dir + u"abc");
    QCOMPARE(save.Execute(), std::optional<QString>(dir + u"abc.dtt"));
    QCOMPARE(save.Settings.FileName, dir + u"abc.dtt");

    // A cancelled dialog changes nothing; what the last use set stays.
    dialogs.Cancel();
    save.Settings.Filter = u"Text|*.txt"_s;
    QCOMPARE(save.Execute(), std::nullopt);
    QCOMPARE(save.Settings.FileName, dir + u"abc.dtt");
    QCOMPARE(save.Settings.DefaultExt, u"dtt"_s);

    TFileDialog open(TFileDialog::TKind::Open);
    open.Settings.FileName = dir + u"*.dtt";
    dialogs.ChoosePath(dir + u"old.dtt");
    QCOMPARE(open.Execute(), std::optional<QString>(dir + u"old.dtt"));

    QCOMPARE(dialogs.Shown.size(), 3);
    QCOMPARE(dialogs.Shown[0].Kind, TKind::Save);
    QCOMPARE(dialogs.Shown[0].Settings, given);
    QCOMPARE(dialogs.Shown[1].Settings.Filter, u"Text|*.txt"_s);
    QCOMPARE(dialogs.Shown[1].Settings.FileName, dir + u"abc.dtt");
    QCOMPARE(dialogs.Shown[2].Kind, TKind::Open);
    QCOMPARE(dialogs.Shown[2].Settings.FileName, dir + u"*.dtt");
}

void TestDialogs::scriptedRefusesWhatIsNotQueued()
{
    TScriptedDialogs dialogs;
    QVERIFY_THROWS_EXCEPTION(std::logic_error, AskYesNo(u"q"_s));
    dialogs.Answer(TAnswer::Yes);
    TFileDialog open(TFileDialog::TKind::Open);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, open.Execute());
    // The refused answer waits for the question it was meant for.
    QCOMPARE(AskYesNo(u"q"_s), TAnswer::Yes);
    dialogs.ChoosePath(u"x"_s);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, AskYesNo(u"q"_s));
    QCOMPARE(dialogs.Pending(), 1);
}

void TestDialogs::scriptedRestoresPrevious()
{
    TDialogs* qt = &Dialogs();
    QVERIFY(dynamic_cast<TQtDialogs*>(qt));
    {
        TScriptedDialogs outer;
        {
            TScriptedDialogs inner;
            ShowMessage(u"inner"_s);
            QCOMPARE(inner.Shown.size(), 1);
        }
        ShowMessage(u"outer"_s);
        QCOMPARE(outer.Shown.size(), 1);
        QCOMPARE(outer.Shown[0].Text, u"outer"_s);
    }
    QCOMPARE(&Dialogs(), qt);
}

void TestDialogs::qtQuestion_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<TAnswer>("expected");
    QTest::newRow("yes") << int(QMessageBox::Yes) << TAnswer::Yes;
    QTest::newRow("no") << int(QMessageBox::No) << TAnswer::No;
    // Escape is the way out that users expect to decline.
    QTest::newRow("escape") << 0 << TAnswer::No;
}

void TestDialogs::qtQuestion()
{
    QFETCH(int, press);
    QFETCH(TAnswer, expected);
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(TQtDialogs().Question(u"继续?"_s, u"Telvora"_s), expected);
    QCOMPARE(title, u"Telvora"_s);
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
}

void TestDialogs::qtBoxesShowTextAsPlainText()
{
    // A path or an entered text that looks like markup is shown as it is.
    const QString text = u"<b>/x/a.dtt</b>: 磁盘已满"_s;
    struct Seen
    {
        QMessageBox::Icon icon;
        QString title;
        Qt::TextFormat format;
        QString text;
    };
    QList<Seen> seen;
    auto look = [&](QMessageBox* box) {
        seen << Seen{box->icon(), box->windowTitle(), box->textFormat(), box->text()};
        box->button(QMessageBox::Ok)->click();
    };
    whenModal<QMessageBox>(look);
    TQtDialogs().Error(text, u"Telvora"_s);
    whenModal<QMessageBox>(look);
    TQtDialogs().Message(text, u"Telvora"_s);

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[1].icon, QMessageBox::NoIcon);
    for (const Seen& s : seen) {
        QCOMPARE(s.title, u"Telvora"_s);
        QCOMPARE(s.format, Qt::PlainText);
        QCOMPARE(s.text, text);
    }
}

void TestDialogs::qtBoxesShowTheWholeCaption()
{
    // The shortest messages the program shows, and a question: each box is
    // wide enough for its caption with a title bar's icon and three buttons
    // of 32 pixels beside it.
    QList<int> widths;
    auto look = [&](QMessageBox* box) {
        widths << box->width();
        box->close();
    };
    whenModal<QMessageBox>(look);
    TQtDialogs().Message(u"删除3行."_s, u"Telvora"_s);
    whenModal<QMessageBox>(look);
    TQtDialogs().Error(u"x"_s, u"Telvora"_s);
    whenModal<QMessageBox>(look);
    TQtDialogs().Question(u"继续?"_s, u"Telvora"_s);
    QCOMPARE(widths.size(), 3);
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    for (int width : widths)
        QVERIFY2(width >= title.horizontalAdvance(u"Telvora"_s) + 4 * 32, qPrintable(QString::number(width)));
}

void TestDialogs::qtSaveDialogSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir::toNativeSeparators(dir.path() + u'/');
    TFileDialogSettings settings;
    settings.Filter = u"Dxt文件|*.dtt"_s;
    settings.DefaultExt = u"dtt"_s;
    settings.FileName = folder + u"*.dtt";
    settings.OverwritePrompt = true;

    QStringList filters;
    QString shownDir, suffix;
    bool confirms = false;
    bool saves = false;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        shownDir = dialog->directory().absolutePath();
        suffix = dialog->defaultSuffix();
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        saves = dialog->acceptMode() == QFileDialog::AcceptSave;
        // Typed as a user types it: selectFile() leaves a focused name box alone.
        auto* nameEdit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        if (!nameEdit) {
            dialog->reject();
            return;
        }
        nameEdit->clear();
        QTest::keyClicks(nameEdit, u"abc"_s);
        static_cast<QDialog*>(dialog)->accept(); // runs the dialog's own checks
    });
    const std::optional<QString> chosen = TQtDialogs().Save(settings);

    QCOMPARE(filters, QStringList{u"Dxt文件 (*.dtt)"_s});
    QCOMPARE(shownDir, QDir(dir.path()).absolutePath());
    QCOMPARE(suffix, u"dtt"_s);
    QVERIFY(confirms);
    QVERIFY(saves);
    QCOMPARE(chosen, std::optional<QString>(folder + u"abc.dtt"));

    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(TQtDialogs().Open(settings), std::nullopt);
}

void TestDialogs::qtOpenDialogSettings_data()
{
    QTest::addColumn<QString>("typed");  // empty: the proposed pattern is confirmed
    QTest::addColumn<QString>("chosen"); // empty: the dialog stays open
    QTest::addColumn<QStringList>("filtersAfter");
    const QStringList dtt{u"Dtt (*.dtt)"_s};
    QTest::newRow("an existing file") << u"a.dtt"_s << u"a.dtt"_s << dtt;
    // The command decides what a missing name means; the dialog returns it.
    QTest::newRow("a name that does not exist") << u"nowhere.dtt"_s << u"nowhere.dtt"_s << dtt;
    QTest::newRow("the proposed pattern") << QString() << QString() << QStringList{u"*.dtt"_s};
    QTest::newRow("another pattern") << u"*.csv"_s << QString() << QStringList{u"*.csv"_s};
}

void TestDialogs::qtOpenDialogSettings()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QStringList, filtersAfter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile existing(dir.filePath(u"a.dtt"_s));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString folder = QDir::toNativeSeparators(dir.path() + u'/');
    TFileDialogSettings settings;
    settings.Filter = u"Dtt|*.dtt"_s;
    settings.FileName = folder + u"*.dtt";

    QString shownDir, nameShown;
    QStringList filters, filtersLeft, warned;
    bool opens = false;
    bool listed = false;
    bool stayedOpen = false;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        shownDir = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        opens = dialog->acceptMode() == QFileDialog::AcceptOpen;
        auto* nameEdit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        if (!nameEdit) {
            dialog->reject();
            return;
        }
        nameShown = nameEdit->text();
        // As a person would, type only once the folder's files are listed:
        // the dialog takes in the finished listing after its rows, and would
        // then reset what was typed before.
        auto* files = dialog->findChild<QFileSystemModel*>();
        listed = files && QTest::qWaitFor([&] {
                     return files->rowCount(files->index(dialog->directory().absolutePath())) > 0;
                 });
        if (!listed) {
            dialog->reject();
            return;
        }
        QTest::qWait(100);
        if (!typed.isEmpty()) {
            nameEdit->clear();
            QTest::keyClicks(nameEdit, typed);
        }
        // A warning of the dialog's own would answer the name instead of the
        // command: note it and close it (the timer goes with the dialog).
        auto* warnings = new QTimer(dialog);
        QObject::connect(warnings, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                warned << box->text();
                box->reject();
            }
        });
        warnings->start(10);
        static_cast<QDialog*>(dialog)->accept(); // runs the dialog's own checks
        if (dialog->isVisible()) {
            stayedOpen = true;
            filtersLeft = dialog->nameFilters();
            dialog->reject();
        }
    });
    const std::optional<QString> result = TQtDialogs().Open(settings);

    QVERIFY(opens);
    QVERIFY(listed);
    QCOMPARE(warned, QStringList());
    QCOMPARE(shownDir, QDir(dir.path()).absolutePath());
    QCOMPARE(nameShown, u"*.dtt"_s);
    QCOMPARE(filters, QStringList{u"Dtt (*.dtt)"_s});
    if (chosen.isEmpty()) {
        QVERIFY(stayedOpen);
        QCOMPARE(filtersLeft, filtersAfter);
        QCOMPARE(result, std::nullopt);
    } else {
        QVERIFY(!stayedOpen);
        QCOMPARE(result, std::optional<QString>(folder + chosen));
    }
}

void TestDialogs::qtOwnTextsInChinese()
{
    // An English system: the program speaks Chinese all the same.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(InstallQtChineseTranslations());

    QStringList buttons;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::Yes)->click();
    });
    TQtDialogs().Question(u"继续?"_s, u"Telvora"_s);
    whenModal<QMessageBox>([&](QMessageBox* box) {
        buttons << box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    TQtDialogs().Message(u"没有发现空行."_s, u"Telvora"_s);
    QCOMPARE(buttons, (QStringList{u"是(&Y)"_s, u"否(&N)"_s, u"确定"_s}));

    QString nameLabel, accept;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        if (auto* label = dialog->findChild<QLabel*>(u"fileNameLabel"_s))
            nameLabel = label->text();
        auto* box = dialog->findChild<QDialogButtonBox*>();
        if (QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr)
            accept = open->text();
        dialog->reject();
    });
    TQtDialogs().Open(TFileDialogSettings{});
    QCOMPARE(nameLabel, u"文件名称(&N)："_s);
    QCOMPARE(accept, u"打开(&O)"_s);
    // The file dialog's type column: a file of no known type is 未知, not
    // "unknown".
    QCOMPARE(QMimeDatabase().mimeTypeForName(u"application/octet-stream"_s).comment(), u"未知"_s);
}

void TestDialogs::qtFileDialogsOfferPlacesAndKeepNoSettings()
{
    // Qt's own settings file would be in this suite's configuration folder
    // (main() sets it before anything reads a setting).
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(config.startsWith(QDir::tempPath()));
    QTemporaryDir a, b;
    TFileDialogSettings settings;
    settings.Places = {QDir::toNativeSeparators(a.path()), QDir::toNativeSeparators(b.path()),
                       a.filePath(u"missing"_s)};
    QList<QUrl> side;
    bool own = false;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        side = dialog->sidebarUrls();
        own = dialog->testOption(QFileDialog::DontUseNativeDialog);
        dialog->reject();
    });
    TQtDialogs().Open(settings);
    // The system's places first, then ours; a missing folder is left out.
    QVERIFY(side.size() >= 2);
    QCOMPARE(side.mid(side.size() - 2),
             (QList<QUrl>{QUrl::fromLocalFile(a.path()), QUrl::fromLocalFile(b.path())}));
    // Shown: the system's own dialog on Windows would leave them out.
    QVERIFY(own);
    // Every file dialog of ours, closed: no history, no side bar, nothing
    // kept of the user's folders.
    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    TQtDialogs().Save(settings);
    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    TQtDialogs().OpenFiles(settings);
    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    TQtDialogs().ChooseFolder(u"文件夹"_s, a.path());
    QCOMPARE(
        QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        QStringList());
}

int main(int argc, char* argv[])
{
    // Before the application: Qt reads where its settings live once.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dialogs.moc"
