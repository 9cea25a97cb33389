/*
 * Checks that the column runs visibleRuns gives for a curve a x^2 + b x + c name the same columns
 * as Reference::visibleColumns. Runs are first spread out into a list of columns, the form the
 * reference answers in, so that a plain list comparison also catches runs out of order or
 * overlapping. One test holds both answers against columns written out by hand; the other draws
 * random curves and holds the two answers against each other.
 */
#include "objects/parabolaruns.h"
#include "reference.h"

#include <QRandomGenerator>
#include <QtTest>

#include <climits>
#include <limits>

namespace {

constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

// A curve and the columns and values it is asked about.
struct Query
{
    int a;
    int b;
    int c;
    // Both ends count, for columns as for values: with lowest and highest both 25, the curve x (10
    // - x) still shows column 5.
    qint64 first;
    qint64 last;
    qint64 lowest;
    qint64 highest;
};

// The columns of the runs, run after run: ascending and without repeats
// exactly when the runs are in order and apart.
QVector<qint64> columnsOfRuns(const Query &q)
{
    QVector<qint64> columns;
    for (const ColumnRun &run : visibleRuns(q.a, q.b, q.c, q.first, q.last, q.lowest, q.highest)) {
        // A run's end is exclusive, so runs from 0 to 3 and from 8 to 11 give 0 1 2 8 9 10.
        for (qint64 x = run.from; x < run.to; ++x)
            columns.append(x);
    }
    return columns;
}

QVector<qint64> everyColumn(const Query &q)
{
    return Reference::visibleColumns(q.a, q.b, q.c, q.first, q.last, q.lowest, q.highest);
}

// Unlike a run, this includes its last column.
QVector<qint64> range(qint64 from, qint64 to)
{
    QVector<qint64> columns;
    for (qint64 x = from; x <= to; ++x)
        columns.append(x);
    return columns;
}

// A coefficient: mostly small, sometimes large, sometimes at an end of the int range.
int randomCoefficient(QRandomGenerator &random)
{
    // Cases 3 to 5 fall to the default, so half of the coefficients are small.
    switch (random.bounded(6)) {
    case 0:
        return random.bounded(2) ? INT_MAX : INT_MIN;
    case 1:
        return int(random.generate());
    case 2:
        return random.bounded(-100000, 100001);
    default:
        // The upper bound is exclusive, giving -20 to 20; zero is among them, so lines and level
        // lines turn up too.
        return random.bounded(-20, 21);
    }
}

} // namespace

// QFETCH and addColumn need Query as a metatype, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Query)

class TestParabolaRuns : public QObject
{
    Q_OBJECT

private slots:
    void shapes_data();
    void shapes();
    void randomCurvesSameAsEveryColumn();
};

void TestParabolaRuns::shapes_data()
{
    QTest::addColumn<Query>("query");
    QTest::addColumn<QVector<qint64>>("columns");

    // y = x (10 - x): 0 9 16 21 24 25 24 21 16 9 0 over x = 0 .. 10.
    QTest::newRow("apex inside, all visible") << Query{-1, 10, 0, 0, 10, 0, 100} << range(0, 10);
    // The values 21 24 25 24 21 at columns 3 to 7 are above 20 and split the answer.
    QTest::newRow("apex above the view: two runs") << Query{-1, 10, 0, 0, 10, 0, 20}
                                                   << QVector<qint64>{0, 1, 2, 8, 9, 10};
    QTest::newRow("only the apex") << Query{-1, 10, 0, 0, 10, 25, 25} << QVector<qint64>{5};
    QTest::newRow("apex below the view") << Query{-1, 10, 0, 0, 10, 26, 40} << QVector<qint64>{};
    QTest::newRow("apex left of the columns") << Query{-1, 10, 0, 6, 10, 0, 21} << range(7, 10);
    QTest::newRow("apex right of the columns") << Query{-1, 10, 0, 0, 4, 10, 30} << range(2, 4);
    // The apex lies between two columns, at 5.5, and both neighbours have the value 5 * 6 = 30.
    QTest::newRow("level apex pair") << Query{-1, 11, 0, 0, 11, 30, 30} << QVector<qint64>{5, 6};
    QTest::newRow("opening upward") << Query{1, 0, 0, -5, 5, 0, 9} << range(-3, 3);
    QTest::newRow("opening upward, vertex below the view") << Query{1, 0, 0, -5, 5, 4, 9}
                                                           << QVector<qint64>{-3, -2, 2, 3};
    QTest::newRow("rising line") << Query{0, 2, 1, -10, 10, -3, 5} << range(-2, 2);
    QTest::newRow("falling line") << Query{0, -3, 0, -10, 10, -6, 6} << range(-2, 2);
    QTest::newRow("level line inside") << Query{0, 0, 7, -4, 4, 0, 10} << range(-4, 4);
    QTest::newRow("level line outside") << Query{0, 0, 11, -4, 4, 0, 10} << QVector<qint64>{};
    QTest::newRow("one column") << Query{-1, 1000, 0, 3, 3, 0, 5000} << QVector<qint64>{3};
    QTest::newRow("steepest parabola, whole range") << Query{INT_MIN, 0, 0, -3, 3, Int64Min, Int64Max} << range(-3, 3);
    // At x = -1 and x = 1 the value is exactly the lowest visible one; at 2 it is four times as
    // far down.
    QTest::newRow("steepest parabola, narrow range") << Query{INT_MIN, 0, 0, -3, 3, -2147483648LL, 0} << range(-1, 1);
    QTest::newRow("steepest line at the int range's end")
        << Query{0, INT_MAX, INT_MIN, 2147483600LL, 2147483647LL, Int64Min, 0} << QVector<qint64>{};
    // The values are near 2^93, so even the widest 64-bit limits must leave them out.
    QTest::newRow("values past 64 bits are not visible")
        << Query{INT_MAX, INT_MAX, INT_MAX, 2147483640LL, 2147483647LL, Int64Min, Int64Max} << QVector<qint64>{};
}

void TestParabolaRuns::shapes()
{
    QFETCH(Query, query);
    QFETCH(QVector<qint64>, columns);

    // The reference has to match the hand-written columns as well, since the random test relies on
    // it alone.
    QCOMPARE(everyColumn(query), columns);
    QCOMPARE(columnsOfRuns(query), columns);
}

// Curves of every shape over short stretches of columns anywhere in the int
// range, with visible values placed around the curve's own values so that
// the runs begin and end inside the stretch.
void TestParabolaRuns::randomCurvesSameAsEveryColumn()
{
    // The fixed seed repeats the same curves on each run; an added or moved draw changes those
    // after it.
    QRandomGenerator random(16122026);
    for (int n = 0; n < 20000; ++n) {
        Query q{randomCoefficient(random), randomCoefficient(random), randomCoefficient(random), 0, 0, 0, 0};
        q.first = n % 3 == 0 ? qint64(int(random.generate())) : random.bounded(-1000, 1000);
        // A stretch has 1 to 200 columns and is cut short at INT_MAX.
        q.last = std::min<qint64>(q.first + random.bounded(0, 200), INT_MAX);
        const auto valueNear = [&](qint64 x) {
            // With int coefficients and columns the square term can reach 2^93, hence 128 bits.
            // The shift of up to 3 puts a limit on a curve value or just beside it.
            const __int128 y = (__int128(q.a) * x + q.b) * x + q.c + random.bounded(-3, 4);
            return qint64(qBound<__int128>(Int64Min, y, Int64Max));
        };
        const auto anyColumn = [&] { return q.first + random.bounded(int(q.last - q.first) + 1); };
        const qint64 one = valueNear(anyColumn());
        // Every fifth curve gets one limit at an end of the 64-bit range, leaving that side
        // practically open.
        const qint64 other = n % 5 == 0 ? (random.bounded(2) ? Int64Max : Int64Min)
                                        : valueNear(anyColumn());
        q.lowest = std::min(one, other);
        q.highest = std::max(one, other);
        const QVector<qint64> expected = everyColumn(q);
        const QVector<qint64> actual = columnsOfRuns(q);
        if (actual != expected) {
            // The message gives the whole query, enough to repeat the curve as a row in
            // shapes_data.
            QFAIL(qPrintable(QStringLiteral("curve %1 x^2 + %2 x + %3 over [%4, %5], values [%6, %7]: %8 columns, "
                                            "expected %9")
                                 .arg(q.a)
                                 .arg(q.b)
                                 .arg(q.c)
                                 .arg(q.first)
                                 .arg(q.last)
                                 .arg(q.lowest)
                                 .arg(q.highest)
                                 .arg(actual.size())
                                 .arg(expected.size())));
        }
    }
}

QTEST_GUILESS_MAIN(TestParabolaRuns)
#include "tst_parabolaruns.moc"
