// telvora-cli convert on many texts as a user runs it: the arguments as
// given, the exit code of several inputs, trees mirrored under --out-dir,
// names from a list, reruns with --update, the status line on a terminal,
// kills in the middle of a batch, and the help's width.

#include "Files.h"
#include "Schemes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using B = QByteArray;
using namespace Qt::StringLiterals;
using testkit::FileBytes;
using testkit::WriteFile;

namespace {

struct Result
{
    int status;
    B out;
    B err;
};

Result runCli(const QStringList& args, const B& input = {}, const QString& dir = {})
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(QStringLiteral(TELVORA_CLI), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A GBK to Big5 scheme of one row: 啊 (B0 A1) to 中 (A4 A4).
constexpr char GbkAh[] = "\xB0\xA1";
constexpr char Big5Zhong[] = "\xA4\xA4";

} // namespace

class TestCliBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void argumentsAsGiven_data();
    void argumentsAsGiven();
    void worstExitCodeOfSeveralInputs_data();
    void worstExitCodeOfSeveralInputs();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_scheme;
};

void TestCliBatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_scheme = testkit::WriteScheme(path(u"g.dtt"_s), 12, {{0xB0A1, 0xA4A4}});
}

void TestCliBatch::argumentsAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("-qmljsdebugger=") << u"-qmljsdebugger=x.txt"_s;
    QTest::newRow("--qmljsdebugger=") << u"--qmljsdebugger=x.txt"_s;
}

// Names after -- are file names, whatever Qt would make of them.
void TestCliBatch::argumentsAsGiven()
{
    QFETCH(QString, name);
    WriteFile(path(name), B(GbkAh) + "a\n");
    const Result r = runCli({u"convert"_s, m_scheme, u"--"_s, name}, "standard input\n", m_dir->path());
    QCOMPARE(r.err, B());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, B(Big5Zhong) + "a\n");
}

void TestCliBatch::worstExitCodeOfSeveralInputs_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("toFolder");
    // lossy.txt loses a character under --strict (1); missing.txt cannot be
    // read (2): the run says the worse, whatever the order.
    for (const bool toFolder : {false, true}) {
        const char* where = toFolder ? ", --out-dir" : ", standard output";
        QTest::addRow("missing, then lossy%s", where)
            << QStringList{u"missing.txt"_s, u"lossy.txt"_s} << toFolder;
        QTest::addRow("lossy, then missing%s", where)
            << QStringList{u"lossy.txt"_s, u"missing.txt"_s} << toFolder;
        QTest::addRow("missing, lossy, clean%s", where)
            << QStringList{u"missing.txt"_s, u"lossy.txt"_s, u"clean.txt"_s} << toFolder;
    }
}

void TestCliBatch::worstExitCodeOfSeveralInputs()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, toFolder);
    WriteFile(path(u"lossy.txt"_s), B("\x81\x30")); // a lead byte before a byte that is no trail
    WriteFile(path(u"clean.txt"_s), B(GbkAh));
    QStringList args{u"convert"_s, m_scheme, u"--strict"_s};
    args += inputs;
    if (toFolder) {
        QVERIFY(QDir(m_dir->path()).mkdir(u"out"_s));
        args += {u"--out-dir"_s, u"out"_s};
    }
    const Result r = runCli(args, {}, m_dir->path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("missing.txt"), r.err.constData());
    QVERIFY2(r.err.contains("lossy.txt"), r.err.constData());
    if (toFolder) {
        QVERIFY(!QFile::exists(path(u"out/lossy.txt"_s)));
        QCOMPARE(QFile::exists(path(u"out/clean.txt"_s)), inputs.contains(u"clean.txt"_s));
    }
}

QTEST_GUILESS_MAIN(TestCliBatch)
#include "tst_cli_batch.moc"
