#include "Kestrin.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace {

struct AboutSettings
{
    QPointer<QWidget> window;
    QString programName;
    QString details;
    QString webPage;
};

AboutSettings& settings()
{
    static AboutSettings s;
    return s;
}

QString textOf(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

void InitAboutForm(void* window, const char* programName, const char* webPage)
{
    AboutSettings& s = settings();
    s.window = static_cast<QWidget*>(window);
    s.programName = textOf(programName);
    s.webPage = textOf(webPage);
}

void SetAboutDetails(const char* details)
{
    settings().details = textOf(details);
}

void ShowAboutForm()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const AboutSettings& s = settings();

    QDialog box(s.window);
    box.setObjectName(QStringLiteral("KestrinAboutForm"));
    box.setWindowTitle(QStringLiteral("关于 ") + s.programName);

    auto* name = new QLabel(&box);
    name->setObjectName(QStringLiteral("ProgramName"));
    name->setTextFormat(Qt::PlainText);
    name->setText(s.programName);
    QFont big = name->font();
    big.setBold(true);
    big.setPixelSize(18);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);

    auto* details = new QLabel(&box);
    details->setObjectName(QStringLiteral("Details"));
    details->setTextFormat(Qt::PlainText);
    details->setText(s.details);
    details->setAlignment(Qt::AlignCenter);
    details->setVisible(!s.details.isEmpty());

    auto* page = new QLabel(&box);
    page->setObjectName(QStringLiteral("WebPage"));
    page->setTextFormat(Qt::RichText);
    const QString escaped = s.webPage.toHtmlEscaped();
    page->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(escaped));
    page->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    page->setAlignment(Qt::AlignCenter);
    // No page given: no address at all rather than an empty link.
    page->setVisible(!s.webPage.isEmpty());
    // A link that nothing opens (no browser) is said, not silently dropped.
    QObject::connect(page, &QLabel::linkActivated, &box, [&box, &s](const QString& link) {
        if (QDesktopServices::openUrl(QUrl(link)))
            return;
        QMessageBox message(QMessageBox::NoIcon, s.programName,
                            QStringLiteral("没有程序能打开网页 ") + link + u'。', QMessageBox::Ok,
                            &box);
        message.setObjectName(QStringLiteral("KestrinLinkNotOpened"));
        message.exec();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);

    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(24, 18, 24, 12);
    layout->setSpacing(12);
    layout->addWidget(name);
    if (!s.details.isEmpty())
        layout->addWidget(details);
    if (!s.webPage.isEmpty())
        layout->addWidget(page);
    layout->addWidget(buttons);
    box.setFixedSize(box.sizeHint().expandedTo(QSize(280, 0)));
    box.exec();
}
