#include "Codes.h"
#include "FrontSort.h"
#include "ReferenceSort.h"
#include "SortRecords.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

// SortPairsByFront against the exchange sort itself, on records of every
// kind that a scheme holds or that leads the fast sort down another path.

namespace {

using testkit::Alphabet;
using testkit::MakeRecord;
using testkit::Record;
using testkit::Shape;

// The order of the exchange sort read off a scan of the record: for each
// front value in ascending order, a queue of its entries; an entry of that
// front joins the back, an entry with a smaller front moves the front entry
// to the back. Linear in the record for each front value, so it serves as the
// oracle where the exchange sort itself would take too long; it is checked
// against the exchange sort below.
Record queueOrder(const Record& record)
{
    std::vector<std::uint16_t> fronts;
    for (const auto& e : record)
        fronts.push_back(e.Front);
    std::sort(fronts.begin(), fronts.end());
    fronts.erase(std::unique(fronts.begin(), fronts.end()), fronts.end());
    Record out;
    for (const std::uint16_t v : fronts) {
        std::deque<TCodePair> queue;
        for (const auto& e : record) {
            if (e.Front == v) {
                queue.push_back(e);
            } else if (e.Front < v && !queue.empty()) {
                queue.push_back(queue.front());
                queue.pop_front();
            }
        }
        out.insert(out.end(), queue.begin(), queue.end());
    }
    return out;
}

Record referenceOrder(Record record)
{
    testkit::ReferenceSortByFront(record.data(), record.size());
    return record;
}

// Where two orders first differ, or an empty string.
QString firstDifference(const Record& got, const Record& expected)
{
    if (got.size() != expected.size())
        return QStringLiteral("size %1, expected %2").arg(got.size()).arg(expected.size());
    for (size_t k = 0; k < got.size(); ++k)
        if (!(got[k] == expected[k]))
            return QStringLiteral("entry %1: front %2 back %3, expected front %4 back %5")
                .arg(k)
                .arg(got[k].Front, 4, 16, QChar(u'0'))
                .arg(got[k].Back)
                .arg(expected[k].Front, 4, 16, QChar(u'0'))
                .arg(expected[k].Back);
    return {};
}

const struct
{
    Shape shape;
    const char* name;
} shapes[] = {
    {Shape::Random, "random"},
    {Shape::Sorted, "sorted"},
    {Shape::Reversed, "reversed"},
    {Shape::ReversedWithRepeats, "reversed with repeats"},
    {Shape::DescendingPasses, "descending passes"},
    {Shape::SortedThenAppended, "sorted, rows appended"},
    {Shape::AllEqual, "all equal"},
    {Shape::Sawtooth, "sawtooth"},
    {Shape::Plateaus, "plateaus"},
    {Shape::LongRotations, "long rotations"},
};
const int valueCounts[] = {1, 2, 3, 10, 300, 65536};
const int anchors[] = {0x0000, 0x7FFF, 0x8000, 0xFFFF};

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestFrontSort : public QObject
{
    Q_OBJECT

private slots:
    void matchesExchangeSort_data();
    void matchesExchangeSort();
    void fullSchemeMatchesExchangeSort_data();
    void fullSchemeMatchesExchangeSort();
    void queueOracleMatchesExchangeSort();
    void largeRecordsMatchQueueOracle_data();
    void largeRecordsMatchQueueOracle();
    void fixedOrders_data();
    void fixedOrders();
    void tooManyEntriesIsRefused();
};

// Many records of each kind, at every front placement, of sizes 0 to 3, sizes
// around the sort's runs of 8 and their merges, and larger ones.
void TestFrontSort::matchesExchangeSort_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("values");
    for (const auto& s : shapes)
        for (const int values : valueCounts)
            QTest::addRow("%s, %d values", s.name, values) << s.shape << values;
}

void TestFrontSort::matchesExchangeSort()
{
    QFETCH(Shape, shape);
    QFETCH(int, values);
    QRandomGenerator rng(quint32(int(shape) * 100003 + values));
    std::vector<int> sizes;
    for (int n = 0; n <= 70; ++n)
        sizes.push_back(n);
    for (const int n : {127, 128, 129, 255, 256, 257, 1000, 2500})
        sizes.push_back(n);
    for (const int anchor : anchors) {
        const Alphabet alphabet{values, anchor};
        for (const int n : sizes) {
            const int records = n <= 70 ? 6 : 2;
            for (int r = 0; r < records; ++r) {
                const Record record = MakeRecord(shape, alphabet, n, rng);
                Record sorted = record;
                SortPairsByFront(sorted.data(), int(sorted.size()));
                const QString difference = firstDifference(sorted, referenceOrder(record));
                QVERIFY2(difference.isEmpty(),
                         qPrintable(QStringLiteral("fronts at %1, %2 entries, record %3: %4")
                                        .arg(anchor, 4, 16, QChar(u'0'))
                                        .arg(n)
                                        .arg(r)
                                        .arg(difference)));
            }
        }
    }
}

// Whole schemes, through TCodes: the exchange sort is quadratic, so only a
// few of these.
void TestFrontSort::fullSchemeMatchesExchangeSort_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("anchor");
    QTest::newRow("random, 2 values") << Shape::Random << 2 << 0x7FFF;
    QTest::newRow("random, 65536 values") << Shape::Random << 65536 << 0x0000;
    QTest::newRow("reversed with repeats, 300 values")
        << Shape::ReversedWithRepeats << 300 << 0x8000;
    QTest::newRow("descending passes, 65536 values") << Shape::DescendingPasses << 65536 << 0xFFFF;
    QTest::newRow("sorted, rows appended, 10 values") << Shape::SortedThenAppended << 10 << 0xFFFF;
}

void TestFrontSort::fullSchemeMatchesExchangeSort()
{
    QFETCH(Shape, shape);
    QFETCH(int, values);
    QFETCH(int, anchor);
    QRandomGenerator rng(quint32(values + anchor));
    const Record record = MakeRecord(shape, {values, anchor}, TCodes::Capacity, rng);
    TCodes codes;
    codes.Count = TCodes::Capacity;
    std::copy(record.begin(), record.end(), codes.Entries.begin());
    codes.SortByFront();
    const QString difference =
        firstDifference(Record(codes.Entries.begin(), codes.Entries.end()), referenceOrder(record));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestFrontSort::queueOracleMatchesExchangeSort()
{
    QRandomGenerator rng(13);
    for (int r = 0; r < 3000; ++r) {
        const Shape shape = shapes[r % std::size(shapes)].shape;
        const Alphabet alphabet{valueCounts[r % std::size(valueCounts)], anchors[r % 4]};
        const Record record = MakeRecord(shape, alphabet, int(rng.bounded(200u)), rng);
        const QString difference = firstDifference(queueOrder(record), referenceOrder(record));
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("record %1: %2").arg(r).arg(difference)));
    }
}

// Records far beyond a scheme's capacity: groups of one front of a hundred
// thousand entries, memory kept between sorts given back, and queues turned
// so often and so far that placing their entries over a tree is cheaper than
// moving them.
void TestFrontSort::largeRecordsMatchQueueOracle_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("n");
    QTest::newRow("random, 2 values") << Shape::Random << 2 << 300000;
    QTest::newRow("random, 10 values") << Shape::Random << 10 << 300000;
    QTest::newRow("reversed with repeats, 3 values") << Shape::ReversedWithRepeats << 3 << 300000;
    QTest::newRow("descending passes, 3 values") << Shape::DescendingPasses << 3 << 300000;
    QTest::newRow("sorted, rows appended, 3 values") << Shape::SortedThenAppended << 3 << 300000;
    QTest::newRow("plateaus, 10 values") << Shape::Plateaus << 10 << 300000;
    QTest::newRow("long rotations, 2 values") << Shape::LongRotations << 2 << 600000;
    QTest::newRow("long rotations, 3 values") << Shape::LongRotations << 3 << 900000;
}

void TestFrontSort::largeRecordsMatchQueueOracle()
{
    QFETCH(Shape, shape);
    QFETCH(int, values);
    QFETCH(int, n);
    QRandomGenerator rng(quint32(values * 7 + int(shape)));
    Record record = MakeRecord(shape, {values, 0x8000}, n, rng);
    for (int k = 0; k < n; ++k)
        record[k].Back = std::uint16_t(rng.generate()); // backs repeat here: mix them
    const Record expected = queueOrder(record);
    SortPairsByFront(record.data(), n);
    const QString difference = firstDifference(record, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestFrontSort::fixedOrders_data()
{
    QTest::addColumn<Record>("in");
    QTest::addColumn<Record>("out");
    // Pass 0 carries {2,a} over {2,b} and exchanges it with {1,c}; {2,a}
    // then stays behind {2,b}: equal fronts come out in reverse here.
    QTest::newRow("one smaller after two equal")
        << Record{{2, 0xA}, {2, 0xB}, {1, 0xC}} << Record{{1, 0xC}, {2, 0xB}, {2, 0xA}};
    QTest::newRow("smaller before equal fronts keeps them")
        << Record{{1, 0xC}, {2, 0xA}, {2, 0xB}} << Record{{1, 0xC}, {2, 0xA}, {2, 0xB}};
    QTest::newRow("rotated twice") << Record{{5, 1}, {5, 2}, {5, 3}, {0, 4}, {0, 5}}
                                   << Record{{0, 4}, {0, 5}, {5, 3}, {5, 1}, {5, 2}};
    QTest::newRow("unsigned fronts") << Record{{0xFFFF, 1}, {0x8000, 2}, {0x7FFF, 3}, {0x0000, 4}}
                                     << Record{{0x0000, 4}, {0x7FFF, 3}, {0x8000, 2}, {0xFFFF, 1}};
}

void TestFrontSort::fixedOrders()
{
    QFETCH(Record, in);
    QFETCH(Record, out);
    QCOMPARE(referenceOrder(in), out);
    SortPairsByFront(in.data(), int(in.size()));
    QCOMPARE(in, out);
}

void TestFrontSort::tooManyEntriesIsRefused()
{
    Record record((1 << 24) + 1, TCodePair{7, 7});
    record.back().Front = 0;
    QVERIFY_THROWS_EXCEPTION(std::length_error,
                             SortPairsByFront(record.data(), int(record.size())));
    QCOMPARE(record.back(), (TCodePair{0, 7})); // left as it was
}

QTEST_APPLESS_MAIN(TestFrontSort)
#include "tst_frontsort.moc"
