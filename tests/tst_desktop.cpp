// The main window carries the program's own icon, the drawing that the
// desktop's launcher and the package's icon theme entries are made from.

#include "Form1.h"
#include "Window.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void windowShowsProgramIcon();
};

void TestDesktop::windowShowsProgramIcon()
{
    TWindow window;
    const QIcon icon = window.form.windowIcon();
    QVERIFY(!icon.isNull());

    QSvgRenderer drawing(QStringLiteral(TELVORA_DESKTOP_DIR "/telvora.svg"));
    QVERIFY(drawing.isValid());
    for (int size : {16, 32, 48}) {
        QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        drawing.render(&painter);
        painter.end();
        const QImage shown = icon.pixmap(size).toImage().convertToFormat(expected.format());
        QCOMPARE(shown.size(), expected.size());
        QVERIFY2(shown == expected, qPrintable(QString::number(size)));
    }
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
