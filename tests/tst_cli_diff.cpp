// telvora-cli dump and diff as a person reads them, and dump as git's textconv
// in a real repository: what a changed row looks like in git diff and git log.

#include "Codes.h"
#include "Files.h"
#include "Programs.h"
#include "Schemes.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using B = QByteArray;
using Rows = QList<TCodePair>;

namespace {

struct Result
{
    int status;
    QString out;
    QString err;
};

Result run(const QString& program, const QStringList& args, const QString& dir = {},
           const B& input = {})
{
    testkit::TRunOptions options;
    options.Input = input;
    options.Folder = dir;
    const testkit::TRun r = testkit::RunProgram(program, args, options);
    return {r.Status(), QString::fromUtf8(r.Out), testkit::MessageText(r.Err)};
}

Result runCli(const QStringList& args, const B& input = {})
{
    return run(QStringLiteral(TELVORA_CLI), args, {}, input);
}

} // namespace

class TestCliDiff : public QObject
{
    Q_OBJECT
private slots:
    void dumpLine_data();
    void dumpLine();
    void diffText_data();
    void diffText();
    void diffJson();
    void diffTrouble_data();
    void diffTrouble();
    void gitShowsTheChangedRow();

private:
    QString scheme(const QString& name, int type, const Rows& rows)
    {
        return testkit::WriteScheme(m_dir.filePath(name), type, rows);
    }
    QTemporaryDir m_dir;
};

void TestCliDiff::dumpLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("front");
    QTest::addColumn<uint>("back");
    QTest::addColumn<QString>("line");
    // Each code with the character its column shows, in that column's encoding.
    QTest::newRow("GBK to Big5") << 12 << 0xB0A1u << 0xA4A4u << u"B0A1 A4A4 啊 → 中"_s;
    QTest::newRow("Korean to Japanese") << 34 << 0xB0A1u << 0x82A0u << u"B0A1 82A0 가 → あ"_s;
    QTest::newRow("one-byte characters") << 11 << 0x2041u << 0x2031u << u"2041 2031 A → 1"_s;
    // The cell trims what the code holds around its byte: 0x4120 shows A.
    QTest::newRow("byte before a space") << 11 << 0x4120u << 0x0042u << u"4120 0042 A → B"_s;
    QTest::newRow("Unicode columns") << 55 << 0x554Au << 0x0041u << u"554A 0041 啊 → A"_s;
    QTest::newRow("empty cells") << 15 << 0x2020u << 0x2020u << u"2020 2020 （空） → （空）"_s;
    QTest::newRow("Unicode unit trimmed away")
        << 55 << 0x0009u << 0x4E2Du << u"0009 4E2D （空） → 中"_s;
    QTest::newRow("lone lead byte") << 11 << 0x20B0u << 0xB0A1u << u"20B0 B0A1 （非字符） → 啊"_s;
    QTest::newRow("pair the code page lacks")
        << 22 << 0xA3FEu << 0xA440u << u"A3FE A440 （非字符） → 一"_s;
    QTest::newRow("lone surrogate") << 55 << 0xD800u << 0x4E2Du << u"D800 4E2D （非字符） → 中"_s;
    // What shows nothing, or would end the line, is written as its code point.
    QTest::newRow("ideographic space")
        << 15 << 0xA1A1u << 0x3000u << u"A1A1 3000 （U+3000） → （U+3000）"_s;
    QTest::newRow("line separator")
        << 55 << 0x2028u << 0x0085u << u"2028 0085 （U+2028） → （U+0085）"_s;
    QTest::newRow("zero width space") << 55 << 0x200Bu << 0x4E2Du << u"200B 4E2D （U+200B） → 中"_s;
    // A type outside the 25: the columns a new table has, GBK.
    QTest::newRow("type outside the 25") << 16 << 0xB0A1u << 0xB0A1u << u"B0A1 B0A1 啊 → 啊"_s;
}

void TestCliDiff::dumpLine()
{
    QFETCH(int, type);
    QFETCH(uint, front);
    QFETCH(uint, back);
    QFETCH(QString, line);
    const QString s = scheme(u"one.dtt"_s, type, {{std::uint16_t(front), std::uint16_t(back)}});
    const Result r = runCli({u"dump"_s, s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"type=%1 count=1\n"_s.arg(type) + line + u'\n');
    QVERIFY(r.err.isEmpty());
}

void TestCliDiff::diffText_data()
{
    QTest::addColumn<int>("oldType");
    QTest::addColumn<Rows>("oldRows");
    QTest::addColumn<int>("newType");
    QTest::addColumn<Rows>("newRows");
    QTest::addColumn<QString>("expected");
    const Rows base{{0x2041, 0x2042}, {0xB0A1, 0xA4A4}, {0xB9FA, 0xB0EA}};
    QTest::newRow("the same") << 12 << base << 12 << base << QString();
    // Rows are matched by their fronts, not their places.
    QTest::newRow("the same rows in another order")
        << 12 << base << 12 << Rows{base[2], base[0], base[1]} << QString();
    QTest::newRow("a changed back code")
        << 12 << base << 12 << Rows{base[0], {0xB0A1, 0xA4A5}, base[2]}
        << u"修改 第 2 行：B0A1 A4A4 啊 → 中 改为 第 2 行：B0A1 A4A5 啊 → 丰\n"
           u"增加 0 行，删除 0 行，修改 1 行\n"_s;
    QTest::newRow("rows added and removed, in the order of their fronts")
        << 12 << base << 12 << Rows{{0xCEC4, 0xA4E5}, base[1], base[2]}
        << u"删除 第 1 行：2041 2042 A → B\n"
           u"增加 第 1 行：CEC4 A4E5 文 → 文\n"
           u"增加 1 行，删除 1 行，修改 0 行\n"_s;
    // Of equal fronts, the first is matched with the first: the second row
    // of 啊 is the one that went, whatever its back.
    QTest::newRow("equal fronts by their order")
        << 12 << Rows{{0xB0A1, 0xA4A4}, {0xB0A1, 0xA4A5}} << 12 << Rows{{0xB0A1, 0xA4A4}}
        << u"删除 第 2 行：B0A1 A4A5 啊 → 丰\n增加 0 行，删除 1 行，修改 0 行\n"_s;
    QTest::newRow("equal fronts exchanged")
        << 12 << Rows{{0xB0A1, 0xA4A4}, {0xB0A1, 0xA4A5}} << 12
        << Rows{{0xB0A1, 0xA4A5}, {0xB0A1, 0xA4A4}}
        << u"修改 第 1 行：B0A1 A4A4 啊 → 中 改为 第 1 行：B0A1 A4A5 啊 → 丰\n"
           u"修改 第 2 行：B0A1 A4A5 啊 → 丰 改为 第 2 行：B0A1 A4A4 啊 → 中\n"
           u"增加 0 行，删除 0 行，修改 2 行\n"_s;
    // The same codes under another type are other characters: each side is
    // shown in its own encodings.
    QTest::newRow("a changed scheme type")
        << 12 << Rows{{0xB0A1, 0xA4A4}} << 15 << Rows{{0xB0A1, 0x4E2D}}
        << u"方案类型：12（GBK → Big5） 改为 15（GBK → Unicode）\n"
           u"修改 第 1 行：B0A1 A4A4 啊 → 中 改为 第 1 行：B0A1 4E2D 啊 → 中\n"
           u"增加 0 行，删除 0 行，修改 1 行\n"_s;
    QTest::newRow("only the type") << 11 << Rows{{0x2041, 0x2042}} << 99 << Rows{{0x2041, 0x2042}}
                                   << u"方案类型：11（GBK → GBK） 改为 99（无效）\n"
                                      u"增加 0 行，删除 0 行，修改 0 行\n"_s;
}

void TestCliDiff::diffText()
{
    QFETCH(int, oldType);
    QFETCH(Rows, oldRows);
    QFETCH(int, newType);
    QFETCH(Rows, newRows);
    QFETCH(QString, expected);
    const QString a = scheme(u"a.dtt"_s, oldType, oldRows);
    const QString b = scheme(u"b.dtt"_s, newType, newRows);
    const Result r = runCli({u"diff"_s, a, b});
    QCOMPARE(r.out, expected);
    QCOMPARE(r.status, expected.isEmpty() ? 0 : 1);
    QVERIFY(r.err.isEmpty());
}

void TestCliDiff::diffJson()
{
    const QString a =
        scheme(u"a.dtt"_s, 12, {{0x2041, 0x2042}, {0xB0A1, 0xA4A4}, {0xB0A2, 0x2020}});
    const QString b =
        scheme(u"b.dtt"_s, 15, {{0xB0A1, 0xD800}, {0xB0A2, 0x2020}, {0xCEC4, 0x6587}});
    // From standard input too.
    const Result r = runCli({u"diff"_s, u"-"_s, b, u"--json"_s}, testkit::FileBytes(a));
    QCOMPARE(r.status, 1);
    QList<QJsonObject> lines;
    for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts))
        lines << QJsonDocument::fromJson(line.toUtf8()).object();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0][u"kind"_s].toString(), u"scheme-type"_s);
    QCOMPARE(lines[0][u"old"_s].toInt(), 12);
    QCOMPARE(lines[0][u"new"_s].toInt(), 15);
    QCOMPARE(lines[1][u"kind"_s].toString(), u"removed"_s);
    QCOMPARE(lines[1][u"message"_s].toString(), u"删除 第 1 行：2041 2042 A → B"_s);
    const QJsonObject removed = lines[1][u"old"_s].toObject();
    QCOMPARE(removed[u"row"_s].toInt(), 1);
    QCOMPARE(removed[u"front"_s].toObject()[u"code"_s].toString(), u"2041"_s);
    QCOMPARE(removed[u"back"_s].toObject()[u"char"_s].toString(), u"B"_s);
    QCOMPARE(lines[2][u"kind"_s].toString(), u"changed"_s);
    QCOMPARE(lines[2][u"old"_s].toObject()[u"back"_s].toObject()[u"char"_s].toString(), u"中"_s);
    // A lone surrogate is no character: null, not a text.
    const QJsonObject changedBack = lines[2][u"new"_s].toObject()[u"back"_s].toObject();
    QCOMPARE(changedBack[u"code"_s].toString(), u"D800"_s);
    QVERIFY(changedBack[u"char"_s].isNull());
    QCOMPARE(lines[3][u"kind"_s].toString(), u"added"_s);
    QCOMPARE(lines[3][u"new"_s].toObject()[u"row"_s].toInt(), 3);
    QCOMPARE(lines[3][u"new"_s].toObject()[u"back"_s].toObject()[u"char"_s].toString(), u"文"_s);
    // The unchanged row of empty backs is no line; an empty cell is "".
    QVERIFY(!r.out.contains(u"B0A2"_s));
    const Result same = runCli({u"diff"_s, a, a, u"--json"_s});
    QCOMPARE(same.status, 0);
    QCOMPARE(same.out, QString());
    const QString empty = scheme(u"e.dtt"_s, 12, {{0xB0A2, 0x2020}});
    const Result e = runCli({u"diff"_s, a, empty, u"--json"_s});
    const QJsonObject firstGone =
        QJsonDocument::fromJson(e.out.section(u'\n', 0, 0).toUtf8()).object();
    QCOMPARE(firstGone[u"old"_s].toObject()[u"row"_s].toInt(), 1);
    const QString kept = scheme(u"k.dtt"_s, 12, {{0xB0A2, 0x2041}});
    const Result k = runCli({u"diff"_s, empty, kept, u"--json"_s});
    const QJsonObject emptied = QJsonDocument::fromJson(k.out.toUtf8()).object();
    const QJsonValue emptyChar = emptied[u"old"_s].toObject()[u"back"_s].toObject()[u"char"_s];
    QVERIFY(emptyChar.isString());
    QCOMPARE(emptyChar.toString(), QString());
}

void TestCliDiff::diffTrouble_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("one file") << QStringList{u"a.dtt"_s} << u"diff：需要两个参数"_s;
    QTest::newRow("three files") << QStringList{u"a.dtt"_s, u"a.dtt"_s, u"a.dtt"_s}
                                 << u"diff：需要两个参数"_s;
    QTest::newRow("standard input twice") << QStringList{u"-"_s, u"-"_s} << u"只能给一次"_s;
    QTest::newRow("a missing file") << QStringList{u"a.dtt"_s, u"none.dtt"_s} << u"none.dtt"_s;
    QTest::newRow("a short file") << QStringList{u"short.dtt"_s, u"a.dtt"_s}
                                  << u"short.dtt：文件只有 3 字节"_s;
    QTest::newRow("a bad count") << QStringList{u"a.dtt"_s, u"count.dtt"_s} << u"count.dtt"_s;
}

void TestCliDiff::diffTrouble()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    scheme(u"a.dtt"_s, 12, {{0x2041, 0x2042}});
    testkit::WriteFile(m_dir.filePath(u"short.dtt"_s), "xyz");
    testkit::WriteScheme(m_dir.filePath(u"count.dtt"_s), 12, {{0x2041, 0x2042}}, 0);
    const Result r = run(QStringLiteral(TELVORA_CLI), QStringList{u"diff"_s} + args, m_dir.path());
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(testkit::AsMessage(error)), qPrintable(r.err));
}

void TestCliDiff::gitShowsTheChangedRow()
{
    const QString git = QStandardPaths::findExecutable(u"git"_s);
    if (git.isEmpty())
        QSKIP("git is not installed (scripts/deps.sh installs it)");
    QTemporaryDir repo;
    QVERIFY(repo.isValid());
    // Nothing of the user's or the system's git settings takes part.
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(repo.filePath(u"no-global"_s)));
    qputenv("GIT_PAGER", "cat");
    const auto g = [&](const QStringList& args) {
        const Result r = run(
            git,
            QStringList{u"-c"_s, u"user.name=T"_s, u"-c"_s, u"user.email=t@example.org"_s} + args,
            repo.path());
        if (r.status != 0)
            qWarning().noquote() << "git" << args.join(u' ') << r.err;
        return r;
    };
    QCOMPARE(g({u"init"_s, u"-q"_s}).status, 0);
    const QString file = repo.filePath(u"方案.dtt"_s);
    Rows rows;
    for (int k = 0; k < 90; ++k) // 啊 阿 埃 ... to 中 丰 丹 ...
        rows.push_back({std::uint16_t(0xB0A1 + k), std::uint16_t(0xA4A4 + k)});
    testkit::WriteScheme(file, 12, rows);
    QCOMPARE(g({u"add"_s, u"."_s}).status, 0);
    QCOMPARE(g({u"commit"_s, u"-q"_s, u"-m"_s, u"first"_s}).status, 0);
    rows[50].Back = 0xA4A4; // 坝 → 中 instead of 坝 → 少
    testkit::WriteScheme(file, 12, rows);
    QCOMPARE(g({u"commit"_s, u"-q"_s, u"-a"_s, u"-m"_s, u"one row"_s}).status, 0);

    // Without the two lines, a scheme is a binary blob to git.
    QVERIFY(g({u"diff"_s, u"HEAD~1"_s, u"HEAD"_s}).out.contains(u"Binary files"_s));

    testkit::WriteFile(repo.filePath(u".gitattributes"_s), "*.dtt diff=telvora\n");
    QCOMPARE(g({u"config"_s, u"diff.telvora.textconv"_s,
                u"'"_s + QStringLiteral(TELVORA_CLI) + u"' dump"_s})
                 .status,
             0);
    const QString changedOld = u"-B0D3 A4D6 坝 → 少"_s; // as dump writes them
    const QString changedNew = u"+B0D3 A4A4 坝 → 中"_s;
    for (const QStringList& command : {QStringList{u"diff"_s, u"HEAD~1"_s, u"HEAD"_s},
                                       QStringList{u"log"_s, u"-p"_s, u"-1"_s, u"--format=%s"_s}}) {
        const Result r = g(command);
        QCOMPARE(r.status, 0);
        QStringList changed;
        for (const QString& line : r.out.split(u'\n'))
            if ((line.startsWith(u'-') || line.startsWith(u'+')) && !line.startsWith(u"---") &&
                !line.startsWith(u"+++"))
                changed << line;
        QCOMPARE(changed, (QStringList{changedOld, changedNew}));
    }
}

QTEST_GUILESS_MAIN(TestCliDiff)
#include "tst_cli_diff.moc"
