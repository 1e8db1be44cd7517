#include "Codes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Result {
    int status;
    QByteArray out;
    QByteArray err;
};

Result runCli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TELVORA_CLI), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void dump();
    void sort();
    void errors_data();
    void errors();

private:
    QString writeScheme(const QString& name, int type, int count,
                        std::initializer_list<TCodePair> rows)
    {
        auto c = std::make_unique<TCodes>();
        c->SchemeType = type;
        c->Count = count;
        std::copy(rows.begin(), rows.end(), c->Entries.begin());
        const QString path = m_dir.filePath(name);
        c->SaveToFile(path);
        return path;
    }
    QTemporaryDir m_dir;
};

void TestCli::dump()
{
    const QString path = writeScheme(QStringLiteral("a.dtt"), 15, 2, {{0xB0A1, 0x2041}, {0x2041, 0x0041}});
    const Result r = runCli({QStringLiteral("dump"), path});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QByteArray("type=15 count=2\nB0A1 2041\n2041 0041\n"));
    QVERIFY(r.err.isEmpty());
}

void TestCli::sort()
{
    const QString in = writeScheme(QStringLiteral("in.dtt"), 11, 3,
                                   {{0xB0A1, 1}, {0xB0A1, 2}, {0x2041, 3}});
    const QString out = m_dir.filePath(QStringLiteral("out.dtt"));
    const Result r = runCli({QStringLiteral("sort"), in, out});
    QCOMPARE(r.status, 0);
    const Result d = runCli({QStringLiteral("dump"), out});
    QCOMPARE(d.out, QByteArray("type=11 count=3\n2041 0003\nB0A1 0002\nB0A1 0001\n"));
}

void TestCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << 2 << QStringLiteral("no command");
    QTest::newRow("unknown") << QStringList{u"frob"_qs} << 2 << QStringLiteral("unknown command");
    QTest::newRow("dump without file") << QStringList{u"dump"_qs} << 2 << QStringLiteral("dump takes FILE");
    QTest::newRow("missing file") << QStringList{u"dump"_qs, u"/nonexistent/x.dtt"_qs} << 1
                                  << QStringLiteral("/nonexistent/x.dtt不存在");
    QTest::newRow("count too large") << QStringList{u"dump"_qs, u"BIG"_qs} << 1
                                     << QStringLiteral("count 22002");
    QTest::newRow("negative count") << QStringList{u"dump"_qs, u"NEG"_qs} << 1
                                    << QStringLiteral("count -1");
}

void TestCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (args.size() == 2 && args[1] == u"BIG")
        args[1] = writeScheme(QStringLiteral("big.dtt"), 11, 22002, {});
    if (args.size() == 2 && args[1] == u"NEG")
        args[1] = writeScheme(QStringLiteral("neg.dtt"), 11, -1, {});
    const Result r = runCli(args);
    QCOMPARE(r.status, status);
    QVERIFY(r.out.isEmpty());
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(err.startsWith(u"telvora-cli: "));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
