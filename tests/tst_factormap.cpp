/*
 * Tests the FactorMap object, which lights the integer points whose nonzero x divides y, and the
 * global function fixYOffsetAndSign, which finds the first multiple of a divisor from a given
 * start. Rendering is judged in two ways. Views with small coordinates are compared pixel by pixel
 * with showsLatticePoint, an integer model of the picture. Views at the ends of the int range,
 * where float rounding moves points, are compared with a second display that gets the same points
 * one at a time through setPoint.
 */
#include "objects/factormap.h"
#include "testraster.h"
#include "testview.h"
#include "view/display.h"

#include <QRandomGenerator>
#include <QtTest>

#include <climits>
#include <memory>

namespace {

// Rounds toward minus infinity, where plain division cuts toward zero: -7 / 3 is -2 with a
// remainder, so the result is -3. Correct only for b > 0; the callers pass the view's scale.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The mirror of floorDiv, again for b > 0: 7 / 3 is 2 with a remainder and becomes 3, while -7 / 3
// is already rounded up at -2.
qint64 ceilDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

// What the user sees at a pixel: the world grid point whose block covers it
// (x taken down, y taken up, since blocks grow right and down), lit when it is
// an integer point with x != 0 dividing y. Column 0 and row 0 are never lit.
// Exact only while the coordinates are small enough for float.
bool showsLatticePoint(const View &view, int column, int row)
{
    if (column == 0 || row == 0)
        return false;
    // Becomes 10 to the power of the resolution, the number of grid steps between two whole
    // numbers.
    qint64 gridPerUnit = 1;
    for (int i = 0; i < view.resolution; ++i)
        gridPerUnit *= 10;
    // The column is widened before the offset is added, so the sum is made in 64 bits.
    const qint64 gridX = floorDiv(qint64(column) + view.xOffset, view.scale);
    // Rows count down from the top while y grows upward, hence height - 1 - row. With height 50,
    // offset 1 and scale 3, row 1 gives 49 and so y = 17, and row 2 gives 48 and so y = 16.
    const qint64 gridY = ceilDiv(qint64(view.height) - 1 - row + view.yOffset, view.scale);
    // At resolution 1 a grid point such as 13 stands for 1.3, which is no integer point and stays
    // dark.
    if (gridX % gridPerUnit != 0 || gridY % gridPerUnit != 0)
        return false;
    const qint64 x = gridX / gridPerUnit;
    const qint64 y = gridY / gridPerUnit;
    // The test of x comes first because y % 0 is undefined. y = 0 passes for every other x, so the
    // x axis is lit except at the origin.
    return x != 0 && y % x == 0;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot named without that ending, which then runs once per row.
class TestFactorMap : public QObject
{
    Q_OBJECT

private slots:
    void name();
    void fixYOffsetAndSign_data();
    void fixYOffsetAndSign();
    void fixYOffsetAndSignIsSmallestMultiple();
    void renderShowsLattice_data();
    void renderShowsLattice();
    void renderWithinBounds_data();
    void renderWithinBounds();
};

void TestFactorMap::name()
{
    // Display objects are told apart by this string.
    QCOMPARE(FactorMap().name, QStringLiteral("FactorMap"));
}

void TestFactorMap::fixYOffsetAndSign_data()
{
    // Each row holds a divisor of either sign, a start, and the smallest multiple of |divisor| not
    // below the start. A start of exactly 0 is the exception and gives |divisor|. The result
    // column is 64 bits wide because that multiple can lie beyond int.
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("start");
    QTest::addColumn<qint64>("first");

    QTest::newRow("3 from 7 rounds up to 9") << 3 << 7 << qint64(9);
    QTest::newRow("3 from 6 stays on 6") << 3 << 6 << qint64(6);
    QTest::newRow("3 from 2 gives 3") << 3 << 2 << qint64(3);
    QTest::newRow("3 from 0 gives 3, not 0") << 3 << 0 << qint64(3);
    QTest::newRow("-3 from 7 uses |divisor|") << -3 << 7 << qint64(9);
    // Zero is skipped only when it is the start itself; reached from a negative start it is an
    // ordinary multiple.
    QTest::newRow("3 from -2 gives 0") << 3 << -2 << qint64(0);
    QTest::newRow("3 from -3 stays on -3") << 3 << -3 << qint64(-3);
    QTest::newRow("3 from -7 rounds up to -6") << 3 << -7 << qint64(-6);
    QTest::newRow("1 from -1 stays on -1") << 1 << -1 << qint64(-1);
    QTest::newRow("5 from -12 rounds up to -10") << 5 << -12 << qint64(-10);
    QTest::newRow("-5 from -12 rounds up to -10") << -5 << -12 << qint64(-10);
    QTest::newRow("5 from 5 stays on 5") << 5 << 5 << qint64(5);
    QTest::newRow("5 from 6 rounds up to 10") << 5 << 6 << qint64(10);
    QTest::newRow("5 from -5 stays on -5") << 5 << -5 << qint64(-5);
    QTest::newRow("5 from -4 gives 0") << 5 << -4 << qint64(0);
    QTest::newRow("-1 from 0 gives 1") << -1 << 0 << qint64(1);
    QTest::newRow("1 from 1 stays on 1") << 1 << 1 << qint64(1);

    QTest::newRow("1 from INT_MAX stays on INT_MAX") << 1 << INT_MAX << qint64(INT_MAX);
    QTest::newRow("1 from INT_MIN stays on INT_MIN") << 1 << INT_MIN << qint64(INT_MIN);
    QTest::newRow("-1 from INT_MIN stays on INT_MIN") << -1 << INT_MIN << qint64(INT_MIN);
    // INT_MAX is odd, so the next even number is 2^31, one more than an int can hold.
    QTest::newRow("2 from INT_MAX lies beyond the int range") << 2 << INT_MAX << Q_INT64_C(2147483648);
    QTest::newRow("3 from INT_MAX lies beyond the int range") << 3 << INT_MAX << Q_INT64_C(2147483649);
    QTest::newRow("7 from INT_MAX lies beyond the int range") << 7 << INT_MAX << Q_INT64_C(2147483653);
    QTest::newRow("INT_MAX - 1 from INT_MAX gives twice the divisor")
        << INT_MAX - 1 << INT_MAX << Q_INT64_C(4294967292);
    QTest::newRow("3 from INT_MIN rounds up to -2147483646") << 3 << INT_MIN << Q_INT64_C(-2147483646);
    QTest::newRow("INT_MAX from INT_MAX stays on INT_MAX") << INT_MAX << INT_MAX << qint64(INT_MAX);
    QTest::newRow("INT_MAX from 0 gives INT_MAX") << INT_MAX << 0 << qint64(INT_MAX);
    QTest::newRow("INT_MAX from 1 gives INT_MAX") << INT_MAX << 1 << qint64(INT_MAX);
    QTest::newRow("INT_MAX from -1 gives 0") << INT_MAX << -1 << qint64(0);
    QTest::newRow("INT_MAX from INT_MIN gives -INT_MAX") << INT_MAX << INT_MIN << qint64(-INT_MAX);
    QTest::newRow("-INT_MAX from 2 gives INT_MAX") << -INT_MAX << 2 << qint64(INT_MAX);
    // |INT_MIN| is 2^31, which has no int value, so the sign must be dropped in 64 bits.
    QTest::newRow("INT_MIN from 0 gives 2^31") << INT_MIN << 0 << Q_INT64_C(2147483648);
    QTest::newRow("INT_MIN from 5 gives 2^31") << INT_MIN << 5 << Q_INT64_C(2147483648);
    QTest::newRow("INT_MIN from INT_MAX gives 2^31") << INT_MIN << INT_MAX << Q_INT64_C(2147483648);
    QTest::newRow("INT_MIN from -1 gives 0") << INT_MIN << -1 << qint64(0);
    QTest::newRow("INT_MIN from INT_MIN + 1 gives 0") << INT_MIN << INT_MIN + 1 << qint64(0);
    QTest::newRow("INT_MIN from INT_MIN stays on INT_MIN") << INT_MIN << INT_MIN << qint64(INT_MIN);
}

void TestFactorMap::fixYOffsetAndSign()
{
    QFETCH(int, divisor);
    QFETCH(int, start);
    QFETCH(qint64, first);

    // The leading :: is needed because this slot has the same name and would hide the global
    // function.
    QCOMPARE(::fixYOffsetAndSign(divisor, start), first);
}

void TestFactorMap::fixYOffsetAndSignIsSmallestMultiple()
{
    // Zero stands last on purpose: divisors draw from the first eight entries, starts from all
    // nine. A new entry must go before it, and both limits below must grow with it.
    static const int extremes[] = {1, -1, 2, -2, INT_MAX, -INT_MAX, INT_MIN, INT_MAX - 1, 0};
    // The fixed seed repeats the same cases on every run.
    QRandomGenerator random(1234);
    QStringList failures;
    for (int i = 0; i < 20000; ++i) {
        int divisor = 0;
        // Draws again on 0, which both the small range and the full range can yield and which is
        // no valid divisor.
        while (divisor == 0) {
            switch (random.bounded(3)) {
            case 0:
                divisor = extremes[random.bounded(8)];
                break;
            case 1:
                divisor = random.bounded(-50, 51);
                break;
            default:
                divisor = int(random.generate());
            }
        }
        int start;
        switch (random.bounded(3)) {
        case 0:
            start = extremes[random.bounded(9)];
            break;
        case 1:
            start = random.bounded(-200, 201);
            break;
        default:
            start = int(random.generate());
        }

        // Widened before qAbs, since the absolute value of INT_MIN overflows int.
        const qint64 m = qAbs(qint64(divisor));
        const qint64 got = ::fixYOffsetAndSign(divisor, start);
        // Three conditions pin down one value: a multiple of m, not below the start, with the
        // multiple before it below the start. For divisor 3 and start 7, 9 passes because 6 < 7,
        // while 12 fails because 9 is not below 7.
        const bool right = start == 0 ? got == m : got % m == 0 && got >= start && got - m < start;
        if (!right)
            failures << QStringLiteral("divisor %1, start %2: got %3").arg(divisor).arg(start).arg(got);
    }
    QVERIFY2(failures.isEmpty(),
             qPrintable(QString::number(failures.size()) + QStringLiteral(" wrong, first: ")
                        + failures.mid(0, 3).join(QStringLiteral("; "))));
}

void TestFactorMap::renderShowsLattice_data()
{
    QTest::addColumn<View>("view");

    // The View values are width, height, scale, resolution, x offset and y offset, in that order.
    QTest::newRow("reset view") << View{100, 50, 1, 0, 0, 0};
    QTest::newRow("origin in view: column x = 0 empty, x = 1 and x = -1 full")
        << View{60, 40, 1, 0, -30, -20};
    QTest::newRow("bottom bound 0") << View{60, 40, 1, 0, -30, 1};
    // The rows show y from 30 to 49, so column 55 must stay dark: its multiples 0 and 55 both fall
    // outside.
    QTest::newRow("columns whose first multiple lies above the view") << View{60, 20, 1, 0, 0, 30};
    QTest::newRow("view left of the y axis") << View{50, 50, 1, 0, -60, 5};
    QTest::newRow("view far up") << View{40, 30, 1, 0, -20, 1000};
    QTest::newRow("view far down") << View{40, 30, 1, 0, -20, -1000};
    // With the scaled top at 50 the top bound is 17, and the block of y = 17
    // reaches down into row 1.
    QTest::newRow("scale 3: the top bound's block shows in row 1") << View{60, 50, 3, 0, 0, 1};
    // The left bound is -1, and the block of x = -1 reaches column 1.
    QTest::newRow("scale 3: the left bound's block shows in column 1") << View{60, 50, 3, 0, -2, 0};
    QTest::newRow("scale 4 with the origin in view") << View{80, 60, 4, 0, -40, -30};
    QTest::newRow("scale 5, offsets not multiples of it") << View{90, 70, 5, 0, -43, -31};
    QTest::newRow("resolution 1 draws only whole points") << View{100, 60, 1, 1, -50, -30};
    QTest::newRow("resolution 1 at scale 3") << View{90, 90, 3, 1, -45, -45};
    // One unit is 100 pixels here, so only x = -1 and 1 with y = -1, 0 and 1 are in view: six lit
    // pixels in all.
    QTest::newRow("resolution 2") << View{250, 250, 1, 2, -120, -120};
    // Its only pixel is in column 0 and row 0, so the picture must stay black.
    QTest::newRow("one pixel raster") << View{1, 1, 1, 0, 0, 0};
    QTest::newRow("zero size raster") << View{0, 0, 1, 0, 0, 0};

    QRandomGenerator random(99);
    for (int i = 0; i < 40; ++i) {
        // Elements in braces are evaluated left to right, so the seed gives the same views with
        // every compiler. The ranges keep coordinates within a few hundred, where float is exact
        // and showsLatticePoint holds.
        const View view{random.bounded(1, 61), random.bounded(1, 61), random.bounded(1, 6),
                        random.bounded(0, 3), random.bounded(-200, 201), random.bounded(-200, 201)};
        QTest::addRow("%s", qPrintable(QStringLiteral("random view ") + describe(view))) << view;
    }
}

void TestFactorMap::renderShowsLattice()
{
    QFETCH(View, view);

    const std::unique_ptr<Display> display = blackDisplay(view);
    FactorMap().render(display.get());

    for (int row = 0; row < view.height; ++row) {
        for (int column = 0; column < view.width; ++column) {
            // Every pixel is checked for both colours, so a stray lit point fails as surely as a
            // missing one.
            const QRgb want = showsLatticePoint(view, column, row) ? White : Black;
            if (pixelAt(*display, column, row) != want)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) should be %3")
                                     .arg(column)
                                     .arg(row)
                                     .arg(want == White ? QStringLiteral("lit") : QStringLiteral("dark"))));
        }
    }
}

void TestFactorMap::renderWithinBounds_data()
{
    QTest::addColumn<View>("view");
    // The bounds are written out by hand and checked against the display's own. The last column
    // tells whether any lit pixel is expected, so that two black pictures cannot agree by
    // accident.
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("visible");

    // At scale 1 the bounds reach one step beyond the pixels at the bottom and left: y offset - 1
    // = -1 and x offset - 1 = -1, with top 0 + 50 and right 0 + 100.
    QTest::newRow("reset view") << View{100, 50, 1, 0, 0, 0} << 50 << -1 << -1 << 100 << true;
    QTest::newRow("bottom bound 0") << View{100, 50, 1, 0, 0, 1} << 51 << 0 << -1 << 100 << true;
    // x = 2^24 + 1, the right bound, is float 2^24: drawn, its multiple
    // 3 * (2^24 + 1) would light pixel (49, 25), which no column of the view
    // lights.
    QTest::newRow("right bound would round into the last column")
        << View{50, 50, 1, 0, 16777167, 50331628} << 50331678 << 50331627 << 16777166 << 16777217
        << true;
    QTest::newRow("top at INT_MAX") << View{100, 50, 1, 0, 0, INT_MAX} << INT_MAX << INT_MAX - 1 << -1
                                    << 100 << true;
    // INT_MAX - 10 + 50 would pass the int range by 40, so the top stops at INT_MAX.
    QTest::newRow("top clamped to INT_MAX") << View{100, 50, 1, 0, 0, INT_MAX - 10} << INT_MAX
                                            << INT_MAX - 11 << -1 << 100 << true;
    QTest::newRow("bottom at INT_MIN") << View{100, 50, 1, 0, 0, INT_MIN} << INT_MIN + 50 << INT_MIN
                                       << -1 << 100 << true;
    // Columns INT_MIN + 65 and beyond are float -2^31 + 128, column 128.
    QTest::newRow("left at INT_MIN") << View{200, 50, 1, 0, INT_MIN, 0} << 50 << -1 << INT_MIN
                                     << INT_MIN + 200 << true;
    // The right bound is excluded, which leaves the single column INT_MAX - 1; between y = -1 and
    // 50 its only multiple is 0.
    QTest::newRow("right at INT_MAX") << View{100, 50, 1, 0, INT_MAX, 0} << 50 << -1 << INT_MAX - 1
                                      << INT_MAX << true;
    QTest::newRow("corner at INT_MAX, INT_MAX")
        << View{100, 50, 1, 0, INT_MAX, INT_MAX} << INT_MAX << INT_MAX - 1 << INT_MAX - 1 << INT_MAX
        << true;
    // Points exist here, such as x = INT_MIN + 1 with y = INT_MAX, but as a float that x is -2^31,
    // which is column 0 and never lit.
    QTest::newRow("corner at INT_MIN, INT_MAX")
        << View{100, 50, 1, 0, INT_MIN, INT_MAX} << INT_MAX << INT_MAX - 1 << INT_MIN << INT_MIN + 100
        << false;
    QTest::newRow("corner at INT_MIN, INT_MIN")
        << View{100, 50, 1, 0, INT_MIN, INT_MIN} << INT_MIN + 50 << INT_MIN << INT_MIN << INT_MIN + 100
        << false;
    // Rows from 2147483619 up: the doubles 2x of the columns 1073741810 to
    // 1073741823 all fall on float 2^31, and the next multiple 3x lies beyond
    // the int range.
    QTest::newRow("columns near 2^30 reach the top of the int range")
        << View{100, 50, 1, 0, 1073741800, 2147483620} << INT_MAX << 2147483619 << 1073741799
        << 1073741900 << true;
    // Bounds -1 .. 1 both ways: the block of x = -1 covers columns 1 to 49.
    QTest::newRow("scale 1e6 with the y axis in view")
        << View{100, 50, 1000000, 0, -50, 0} << 1 << -1 << -1 << 1 << true;
    // A unit is 10^9 pixels, so the view starts near 2.147 and spans a tiny part of a unit: the
    // points within the bounds all lie outside the picture.
    QTest::newRow("resolution 9 at offsets INT_MAX")
        << View{100, 50, 1, 9, INT_MAX, INT_MAX} << 3 << 1 << 1 << 3 << false;
    QTest::newRow("zero size raster") << View{0, 0, 1, 0, 0, 0} << 0 << -1 << -1 << 0 << false;
}

void TestFactorMap::renderWithinBounds()
{
    QFETCH(View, view);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, visible);

    const std::unique_ptr<Display> display = blackDisplay(view);
    // Comes before the drawing, because the loops below take their range from these four numbers.
    QCOMPARE(boundsOf(*display), (Bounds{top, bottom, left, right}));

    FactorMap().render(display.get());

    // Every integer point of the bounds, tested one by one: columns left up to
    // but not including right, rows bottom up to and including top, x != 0,
    // y a multiple of x; a column starts at its first positive multiple when
    // bottom is 0.
    QVERIFY((qint64(right) - left) * (qint64(top) - bottom + 1) < 100000);
    // Made from the same view, so setPoint rounds and clips the expected points as it does on any
    // display of that view.
    const std::unique_ptr<Display> expected = blackDisplay(view);
    for (qint64 x = left; x < right; ++x) {
        if (x == 0)
            continue;
        // With an int counter, y <= top could never become false for top = INT_MAX, and the
        // increment would overflow.
        for (qint64 y = bottom; y <= top; ++y) {
            // The same exception as in fixYOffsetAndSign, where a start of 0 gives |divisor| and
            // not 0.
            if (y == 0 && bottom == 0)
                continue;
            if (y % x == 0)
                expected->setPoint(float(x), float(y));
        }
    }

    // Asked of the expected picture, not the drawn one, so it checks the table row itself before
    // the two are compared.
    QCOMPARE(countPixels(*expected->image, White) > 0, visible);
    const QString difference = firstDifference(*display, *expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestFactorMap)

#include "tst_factormap.moc"
