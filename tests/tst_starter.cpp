// The starter schemes as the build leaves them in the program's custom/
// folder: every one there, sound for `telvora-cli check`, and converting a
// sample text as OpenCC's tables say (the first of several candidates,
// Taiwan's forms for Big5, characters that the back encoding lacks left to
// the conversion's own rules).

#include "CodePage.h"
#include "Codes.h"
#include "ConversionTable.h"
#include "Encoding.h"
#include "SchemeType.h"
#include "StarterSchemes.h"
#include "TextConverter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Custom = QStringLiteral(TELVORA_APP_DIR "/custom/");

QByteArray encoded(int encodingId, const QString& text)
{
    return encodingId == EncodingUnicode
               ? text.toUtf8()
               : CodePage::fromUnicode(Encoding(encodingId).codePage, text);
}

} // namespace

class TestStarter : public QObject
{
    Q_OBJECT

private slots:
    void everyStarterIsThereAndPassesCheck();
    void convertsAsTheTablesSay_data();
    void convertsAsTheTablesSay();
};

void TestStarter::everyStarterIsThereAndPassesCheck()
{
    for (const StarterSchemes::TStarter& s : StarterSchemes::All) {
        const QString name = QString::fromUtf16(s.FileName);
        QVERIFY(StarterSchemes::IsStarterFileName(name));
        const QString path = Custom + name;
        auto codes = std::make_unique<TCodes>();
        codes->LoadFromFile(path);
        QCOMPARE(codes->SchemeType, 10 * s.Front + s.Back);
        QVERIFY2(codes->Count > 2000 && codes->Count <= TCodes::Capacity,
                 qPrintable(QString::number(codes->Count)));
        QProcess check;
        check.start(QStringLiteral(TELVORA_CLI), {u"check"_s, path});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.readAll(), QByteArray());
        QCOMPARE(check.exitCode(), 0);
        // What the package installs is what the program's folder has.
        QFile built(QStringLiteral(TELVORA_STARTER_DIR "/") + name);
        QVERIFY(built.open(QIODevice::ReadOnly));
        QCOMPARE(built.readAll(), codes->ToBytes());
    }
    QVERIFY(!StarterSchemes::IsStarterFileName(u"变化一.dtt"_s));
    QCOMPARE(
        QDir(Custom).entryList({u"*.dtt"_s}, QDir::Files, QDir::Name),
        QDir(QStringLiteral(TELVORA_STARTER_DIR)).entryList({u"*.dtt"_s}, QDir::Files, QDir::Name));
    QVERIFY(QFileInfo(Custom + QString::fromUtf16(StarterSchemes::LicenceFileName)).size() > 0);
}

void TestStarter::convertsAsTheTablesSay_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");
    // 发 发 台 复 have several candidates; 系 面 松 are their own default;
    // 为 着 众 里 take Taiwan's forms in Big5; 锨's 鍁 is not in Big5, so
    // 锨 is converted as the code pages convert it (Big5 has no such
    // character either); 我 is in no table.
    const QString simplified = u"我发后干台里为着众启汉这国语们从对云复历范尽余么准系面松锨"_s;
    QTest::newRow("GBK to Big5") << u"简转繁（GBK→Big5）.dtt"_s << simplified
                                 << u"我發後幹臺裡為著眾啟漢這國語們從對雲復歷範盡餘麼準系面松?"_s;
    QTest::newRow("within GBK") << u"简转繁（GBK→GBK）.dtt"_s << simplified
                                << u"我發後幹臺裏爲着衆啓漢這國語們從對雲復歷範盡餘麼準系面松鍁"_s;
    // Unicode holds 鲃's 䰾 too.
    QTest::newRow("Unicode, simplified to traditional")
        << u"简转繁（Unicode）.dtt"_s << simplified + u"鲃"_s
        << u"我發後幹臺裏爲着衆啓漢這國語們從對雲復歷範盡餘麼準系面松鍁䰾"_s;
    // 乾 has several candidates, 覆 is its own default, 著 is in no table;
    // 鰆's 䲠 is not in GBK.
    const QString traditional = u"我發後干臺裡為著眾啟漢這國語們從對雲復歷範盡餘麼準乾覆鰆"_s;
    QTest::newRow("Big5 to GBK") << u"繁转简（Big5→GBK）.dtt"_s << traditional
                                 << u"我发后干台里为著众启汉这国语们从对云复历范尽余么准干覆鰆"_s;
    QTest::newRow("Unicode, traditional to simplified")
        << u"繁转简（Unicode）.dtt"_s << traditional
        << u"我发后干台里为著众启汉这国语们从对云复历范尽余么准干覆䲠"_s;
}

void TestStarter::convertsAsTheTablesSay()
{
    QFETCH(QString, scheme);
    QFETCH(QString, text);
    QFETCH(QString, converted);
    auto codes = std::make_unique<TCodes>();
    codes->LoadFromFile(Custom + scheme);
    const int front = SchemeTypes::FrontId(codes->SchemeType);
    const int back = SchemeTypes::BackId(codes->SchemeType);
    // Characters without a row go from the front's code page to the back's.
    const TConversionTable table(*codes, scheme, true);
    QByteArray input = encoded(front, text);
    QBuffer in(&input);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray out;
    ConvertStream(table, in, scheme, [&](const char* data, qsizetype n) { out.append(data, n); });
    QCOMPARE(back == EncodingUnicode ? QString::fromUtf8(out)
                                     : CodePage::toUnicode(Encoding(back).codePage, out),
             converted);
    QCOMPARE(out, encoded(back, converted));
}

QTEST_MAIN(TestStarter)
#include "tst_starter.moc"
