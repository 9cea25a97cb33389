/*
 * Checks how Display turns world points into pixels and what its bounds, centre and visible ranges
 * report. The rule under test puts a point at column x * 10^resolution * scale - xOffset and row
 * height - 1 + yOffset - y * 10^resolution * scale, both cut toward zero, then fills a scale by
 * scale block rightward and downward, leaving out column 0 and row 0. Tables pin the edge cases
 * with hand-worked results. Seeded random sweeps set Display against Reference, against wider
 * arithmetic done here, or against a second Display driven another way. The helpers ahead of the
 * class supply the random inputs and those independent expectations.
 */
#include "reference.h"
#include "testraster.h"
#include "testview.h"
#include "view/display.h"

#include <QRandomGenerator>
#include <QRect>
#include <QtTest>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The bounds and the centre read nothing but the fields, so a one-pixel
// Display with its size fields set stands for a raster of any size.
void setAllFields(Display *display, const View &view)
{
    // Only the size fields change here; the image keeps the size it was built with. Calls that
    // reach pixels therefore need a Display constructed with the view's own width and height, as
    // the float range and pass tests do.
    display->width = view.width;
    display->height = view.height;
    setViewFields(display, view);
}

QString hex(QRgb word)
{
    // Padded with zeros to eight digits, so that a word with zero alpha keeps its leading byte
    // visible: 0x00123456 rather than 0x123456.
    return QStringLiteral("0x%1").arg(word, 8, 16, QLatin1Char('0'));
}

// Empty when every pixel of the raster holds the colour, otherwise the first
// pixel that does not.
QString firstDifference(const Display &display, QRgb want)
{
    // The loops follow the size fields, not the image, so the two must agree here. With a zero
    // width or height there is no pixel to differ and the result is empty, which counts as a
    // match.
    for (int row = 0; row < display.height; ++row) {
        for (int column = 0; column < display.width; ++column) {
            const QRgb got = pixelAt(display, column, row);
            if (got != want)
                return QStringLiteral("pixel (%1, %2): got %3, expected %4")
                    .arg(column)
                    .arg(row)
                    .arg(hex(got), hex(want));
        }
    }
    return QString();
}

// Ways the image can be shared or replaced before points are plotted.
enum class Sharing {
    // The display's image and a copy of it share one pixel buffer until either is written. This
    // copy is taken after one point has been plotted and just before the next one.
    CopyBeforeFirstPoint,
    // Here two points precede the copy, so plotting is already under way on the buffer when it
    // becomes shared.
    CopyBetweenPoints,
    // The copy exists before the Pass is made, so the pass starts on a shared buffer.
    CopyBeforePass,
    // A new QImage of another size is assigned to the field directly, without going through
    // resize.
    ImageReplaced,
    // The resize happens while a Pass is alive, so the pass must go on with the new raster.
    ResizedWithinPass,
};
bool truncationFitsInInt(double value)
{
    // The finiteness test comes first, so NaN and the infinities are refused. The limits apply to
    // the truncated value: 2147483647.9 still fits, because it is cut to INT_MAX, while
    // 2147483648.0 does not. A double holds both int limits exactly, so the comparisons lose
    // nothing.
    return std::isfinite(value) && std::trunc(value) >= double(INT_MIN)
           && std::trunc(value) <= double(INT_MAX);
}

QRgb packColour(int r, int g, int b)
{
    // Only the low byte of each channel counts: 256 gives 0, 511 gives 255 and -1 gives 255. The
    // cast to quint32 comes before the mask and the shift, so negative arguments work on unsigned
    // bits and cannot spill into a neighbouring channel. Alpha is fixed at 0xFF.
    return 0xFF000000u | (quint32(r) & 0xFFu) << 16 | (quint32(g) & 0xFFu) << 8
           | (quint32(b) & 0xFFu);
}

// A world coordinate whose pixel lies near the raster: a random pixel a
// little beyond each edge, plus a random fraction, taken back to the world.
float aimedCoordinate(QRandomGenerator *random, const View &view, bool vertical)
{
    // This inverts the plotting rule: x = (column + xOffset) / scaled and y = (height - 1 - row +
    // yOffset) / scaled.
    const int extent = vertical ? view.height : view.width;
    // The lowest whole pixel is -scale - 3, far enough out for a block to end before the raster
    // begins; the highest is extent + 2, because the upper limit of bounded is exclusive. Blocks
    // that miss, straddle an edge or lie inside all turn up.
    const double pixel = random->bounded(-view.scale - 3, extent + 3) + random->generateDouble();
    const double scaled = double(view.scale) * std::pow(10.0, double(view.resolution));
    if (vertical)
        return float((double(view.height) - 1.0 - pixel + view.yOffset) / scaled);
    return float((pixel + view.xOffset) / scaled);
}

float wildCoordinate(QRandomGenerator *random)
{
    // Values picked to strain the conversion to a pixel number: not a number, infinite, far past
    // the int range, at 2^32 where a wrapped column would look like a small one, and around zero.
    static const float extremes[] = {
        std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        FLT_MAX,
        -FLT_MAX,
        1e30f,
        -1e30f,
        4294967296.0f,
        -4294967296.0f,
        3e9f,
        -3e9f,
        FLT_MIN,
        -0.0f,
    };
    if (random->bounded(2) == 0)
        return extremes[random->bounded(int(sizeof extremes / sizeof extremes[0]))];
    // The other half of the calls give a plain value from -1e6 up to 1e6, which is mostly far
    // outside a raster of at most 40 pixels.
    return float(random->bounded(2e6) - 1e6);
}

int randomOffset(QRandomGenerator *random)
{
    // Half the offsets lie in -60 .. 60, where aimed points really reach the raster. A quarter
    // have a magnitude from a million up to a billion, and a quarter lie within 99 of INT_MAX or
    // INT_MIN, where a sum done in int would overflow.
    switch (random->bounded(4)) {
    case 0:
    case 1:
        return random->bounded(-60, 61);
    case 2:
        return random->bounded(2) ? random->bounded(1000000, 1000000000)
                                  : -random->bounded(1000000, 1000000000);
    default:
        return random->bounded(2) ? INT_MAX - random->bounded(100) : INT_MIN + random->bounded(100);
    }
}

long double exactCentreX(const View &view)
{
    // The middle pixel is (width - 1) / 2, the left one of the two for an even width: 49 for 100.
    // A width of 0 gives -1 / 2, which is 0 in integer division. Being qint64, the column makes
    // the sum with xOffset a 64-bit one.
    const qint64 column = (view.width - 1) / 2;
    const long double s = (long double)(column + view.xOffset) / view.scale;
    // The floor is taken in scaled units, before the division by the power of ten. Width 100,
    // scale 2, xOffset 4 and resolution 1 give (49 + 4) / 2 = 26.5, floored to 26, then 2.6.
    return std::floor(s) / std::pow(10.0L, view.resolution);
}

long double exactCentreY(const View &view)
{
    // Rows count downward and world y upward, so the middle row is taken off the bottom row.
    // Height 50 gives row 24 and 49 - 24 = 25 above the bottom.
    const qint64 row = (view.height - 1) / 2;
    const long double s = (long double)(qint64(view.yOffset) + (view.height - 1) - row) / view.scale;
    // Rounded up where x is rounded down: 25 / 2 = 12.5 becomes 13 at scale 2. A negative half
    // moves toward zero here, -2.5 to -2, while x would go to -3.
    return std::ceil(s) / std::pow(10.0L, view.resolution);
}

// One bound in exact arithmetic: 64-bit quotient, long double division,
// truncation, the margin, and only then the clamp into the int range.
int exactBound(qint64 scaledPixels, int scale, int resolution, int margin)
{
    // Two truncations toward zero follow each other. An xOffset of -40 at scale 3 and resolution 1
    // gives -40 / 3 = -13, then -1.3 cut to -1, and the margin of -1 makes the left bound -2.
    const qint64 quotient = scaledPixels / scale;
    const long double truncated = std::trunc((long double)quotient / std::pow(10.0L, resolution));
    const long double limited = qBound(-1e12L, truncated, 1e12L);
    // The margin is added in 64 bits before the clamp, and the order matters: a sum of INT_MIN - 1
    // with margin 1 is exactly INT_MIN, whereas clamping first would give INT_MIN + 1.
    return int(qBound<qint64>(INT_MIN, qint64(limited) + margin, INT_MAX));
}

// Whether a point at the whole world y writes any row, by the plotting rule:
// its anchor row converts to an int and its block meets rows 1 .. height - 1.
bool writesSomeRow(const View &view, qint64 y)
{
    // The rule is written out here rather than asked of Display, so the range test has something
    // independent to compare with.
    const double p = std::pow(10.0, double(view.resolution));
    // y passes through float because setPoint takes floats. From 2^24 on, neighbouring whole
    // numbers can become the same float, as 16777217 becomes 16777216, and then they share a row.
    const double row = (view.height + (view.yOffset - (double(float(y)) * p) * view.scale)) + (-1.0);
    if (!truncationFitsInInt(row))
        return false;
    // In 64 bits r + scale cannot overflow, even at scale INT_MAX. With height 50, scale 1 and no
    // offset, y 48 has row 1 and 1 + 1 > 1 holds; y 49 has row 0 and fails, since row 0 is not
    // written; y -1 has row 50, below the raster.
    const qint64 r = qint64(row);
    return r < view.height && r + view.scale > 1;
}

// One snapshot of what a Display reports about its view, so that two displays can be compared
// member by member.
struct Observed
{
    Bounds bounds;
    float centreX;
    float centreY;
    bool anyY;
    qint64 lowestY;
    qint64 highestY;
};

Observed observe(const Display &display)
{
    // The braces zero every member. When visibleYRange returns false without setting its outputs,
    // lowestY and highestY are still defined and two snapshots can be compared.
    Observed seen{};
    seen.bounds = boundsOf(display);
    seen.centreX = display.getScreenCenterX();
    seen.centreY = display.getScreenCenterY();
    seen.anyY = display.visibleYRange(&seen.lowestY, &seen.highestY);
    return seen;
}

} // namespace

// Lets QVariant hold the enum, which addColumn and QFETCH need. The macro has to stand at global
// scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(Sharing)

class TestDisplay : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not
    // a test itself: it fills the table from which the slot of the same name without that ending
    // runs once per row.
    void construction_data();
    void construction();
    void setPointWrites_data();
    void setPointWrites();
    void colour_data();
    void colour();
    void fill_data();
    void fill();
    void setPointMatchesReference();
    void screenBounds_data();
    void screenBounds();
    void screenBoundsMatchExactArithmetic();
    void screenCenter_data();
    void screenCenter();
    void resize_data();
    void resize();
    void zeroSize_data();
    void zeroSize();
    void visibleYRangeMatchesPlotting();
    void visibleFloatRangesMatchPlotting();
    void fieldChangesTakeEffect_data();
    void fieldChangesTakeEffect();
    void plottingLeavesOtherImagesAlone_data();
    void plottingLeavesOtherImagesAlone();
    void passDrawsLikePlainPlotting();
};

void TestDisplay::construction_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("100 x 50") << 100 << 50;
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("taller than wide") << 3 << 7;
}

void TestDisplay::construction()
{
    QFETCH(int, width);
    QFETCH(int, height);

    // The display is const, so the defaults and the white raster are checked with nothing but the
    // constructor having run.
    const Display display(width, height);
    QCOMPARE(display.width, width);
    QCOMPARE(display.height, height);
    QCOMPARE(display.scale, 1);
    QCOMPARE(display.resolution, 0);
    QCOMPARE(display.xOffset, 0);
    QCOMPARE(display.yOffset, 0);
    QVERIFY(display.image);
    QCOMPARE(display.image->size(), QSize(width, height));
    QCOMPARE(display.image->format(), QImage::Format_ARGB32);
    const QString difference = firstDifference(display, White);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDisplay::setPointWrites_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<QRect>("written");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const View initial{100, 50, 1, 0, 0, 0};
    const QRect none;

    // The block anchor (c, r) is set through the offsets, with the world
    // origin as the point: the origin lands on column -xOffset and on row
    // height - 1 + yOffset.
    const auto anchoredAt = [](int scale, int column, int row) {
        // With the origin as point the column is -xOffset and the row is 49 + yOffset, whatever
        // the scale. Anchor (10, 20) needs offsets -10 and -29, and 49 - 29 = 20. The 49 belongs
        // to the fixed height of 50.
        return View{100, 50, scale, 0, -column, row - 49};
    };

    QTest::newRow("(5, 3) at column 5, row 46") << initial << 5.0f << 3.0f << QRect(5, 46, 1, 1);
    // Row 49 is inside the raster, so it is column 0 alone that keeps this point out.
    QTest::newRow("origin on column 0 not drawn") << initial << 0.0f << 0.0f << none;
    QTest::newRow("(1, 0) at column 1 of the bottom row") << initial << 1.0f << 0.0f << QRect(1, 49, 1, 1);
    QTest::newRow("last column and last row written") << initial << 99.0f << 0.0f << QRect(99, 49, 1, 1);
    QTest::newRow("(5, 49) on row 0 not drawn") << initial << 5.0f << 49.0f << none;
    QTest::newRow("(5, 48) on row 1 drawn") << initial << 5.0f << 48.0f << QRect(5, 1, 1, 1);
    QTest::newRow("(100, 3) on column 100 not drawn") << initial << 100.0f << 3.0f << none;
    QTest::newRow("(5, -1) below the bottom row") << initial << 5.0f << -1.0f << none;
    QTest::newRow("(-1, 3) left of the raster") << initial << -1.0f << 3.0f << none;
    QTest::newRow("centre (49, 25) on pixel (49, 24)") << initial << 49.0f << 25.0f << QRect(49, 24, 1, 1);
    QTest::newRow("x 2.9 cut to column 2") << initial << 2.9f << 3.0f << QRect(2, 46, 1, 1);
    // Cut toward zero, -0.5 becomes column 0, which is not written; it does not count as column
    // -1.
    QTest::newRow("x -0.5 on column 0 not drawn") << initial << -0.5f << 3.0f << none;
    QTest::newRow("x 0.6 cut to column 0, not rounded") << initial << 0.6f << 3.0f << none;
    QTest::newRow("y 2.5 cut to row 46") << initial << 5.0f << 2.5f << QRect(5, 46, 1, 1);
    // The row is 49 - 48.4 = 0.6, cut to 0 and so not drawn. Rounding would give row 1 and a white
    // pixel.
    QTest::newRow("y 48.4 cut to row 0, not rounded") << initial << 5.0f << 48.4f << none;
    QTest::newRow("y -0.5 cut to the bottom row") << initial << 5.0f << -0.5f << QRect(5, 49, 1, 1);
    QTest::newRow("resolution 1: x 0.5 at column 5")
        << View{100, 50, 1, 1, 0, 0} << 0.5f << 0.0f << QRect(5, 49, 1, 1);
    QTest::newRow("resolution 1, xOffset 2: x 0.5 at column 3")
        << View{100, 50, 1, 1, 2, 0} << 0.5f << 0.0f << QRect(3, 49, 1, 1);
    QTest::newRow("resolution 2: x 0.5 at column 50")
        << View{100, 50, 1, 2, 0, 0} << 0.5f << 0.0f << QRect(50, 49, 1, 1);
    // Float 0.7 lies just below 0.7, float 0.3 just above 0.3.
    QTest::newRow("resolution 1: float 0.7 cut to column 6")
        << View{100, 50, 1, 1, 0, 0} << 0.7f << 0.0f << QRect(6, 49, 1, 1);
    // The product is about 3.0000001, so the row is just under 46 and is cut to 45. Rounding the
    // product to 3 first would move the pixel to row 46.
    QTest::newRow("resolution 1: float y 0.3 cut to row 45")
        << View{100, 50, 1, 1, 0, 0} << 0.5f << 0.3f << QRect(5, 45, 1, 1);
    // Column -3 + 10 = 7, and row 49 - 20 + 5 = 34.
    QTest::newRow("negative offsets bring negative points in")
        << View{100, 50, 1, 0, -10, -20} << -3.0f << -5.0f << QRect(7, 34, 1, 1);
    QTest::newRow("yOffset is the world y of the bottom row")
        << View{100, 50, 1, 0, 0, 10} << 5.0f << 12.0f << QRect(5, 47, 1, 1);

    QTest::newRow("scale 3 block anchored at (10, 20)")
        << anchoredAt(3, 10, 20) << 0.0f << 0.0f << QRect(10, 20, 3, 3);
    QTest::newRow("scale 3 block grows right and down from (4, 2)")
        << View{100, 50, 3, 0, 0, 0} << 4.0f << 2.0f << QRect(12, 43, 3, 3);
    QTest::newRow("scale 2 at resolution 1: x 0.5 at column 10")
        << View{100, 50, 2, 1, 0, 0} << 0.5f << 0.5f << QRect(10, 39, 2, 2);
    // -0.3 * 4 = -1.2 is cut to anchor column -1, so the block covers columns -1 .. 2 and columns
    // 1 and 2 are written. A floor would anchor it at -2 and leave only column 1.
    QTest::newRow("negative fraction truncates toward zero at scale 4")
        << View{100, 50, 4, 0, 0, 0} << -0.3f << 3.0f << QRect(1, 37, 2, 4);
    QTest::newRow("scale 3 block anchored at (-1, -1) writes only (1, 1)")
        << anchoredAt(3, -1, -1) << 0.0f << 0.0f << QRect(1, 1, 1, 1);
    QTest::newRow("block straddles the left edge")
        << anchoredAt(4, -2, 10) << 0.0f << 0.0f << QRect(1, 10, 1, 4);
    // The block covers columns 0 .. 3, and what is lost is the one column, not the block. The clip
    // is per pixel.
    QTest::newRow("block on column 0 loses only column 0")
        << anchoredAt(4, 0, 10) << 0.0f << 0.0f << QRect(1, 10, 3, 4);
    QTest::newRow("block straddles the top edge")
        << anchoredAt(4, 10, -2) << 0.0f << 0.0f << QRect(10, 1, 4, 1);
    QTest::newRow("block on row 0 loses only row 0")
        << anchoredAt(4, 10, 0) << 0.0f << 0.0f << QRect(10, 1, 4, 3);
    // Columns 98 .. 101 are cut at the width, so two of the four remain.
    QTest::newRow("block straddles the right edge")
        << anchoredAt(4, 98, 10) << 0.0f << 0.0f << QRect(98, 10, 2, 4);
    QTest::newRow("block straddles the bottom edge")
        << anchoredAt(4, 10, 48) << 0.0f << 0.0f << QRect(10, 48, 4, 2);
    QTest::newRow("block in the bottom right corner")
        << anchoredAt(4, 99, 49) << 0.0f << 0.0f << QRect(99, 49, 1, 1);
    QTest::newRow("block in the top left corner")
        << anchoredAt(4, -2, -2) << 0.0f << 0.0f << QRect(1, 1, 1, 1);
    // Columns -3 .. 0 touch the raster only in column 0, so nothing is left to write. One column
    // further right, at anchor -2, column 1 would be drawn.
    QTest::newRow("block ending on column 0 writes nothing") << anchoredAt(4, -3, 10) << 0.0f << 0.0f << none;
    QTest::newRow("block ending on row 0 writes nothing") << anchoredAt(4, 10, -3) << 0.0f << 0.0f << none;
    QTest::newRow("block wholly left of the raster") << anchoredAt(4, -4, 10) << 0.0f << 0.0f << none;
    QTest::newRow("block just right of the raster") << anchoredAt(4, 100, 10) << 0.0f << 0.0f << none;
    QTest::newRow("block just below the raster") << anchoredAt(4, 10, 50) << 0.0f << 0.0f << none;
    QTest::newRow("block larger than the raster")
        << anchoredAt(200, -5, -5) << 0.0f << 0.0f << QRect(1, 1, 99, 49);
    // Anchor column -1e9 + 10: the block ends on column 9.
    QTest::newRow("scale 1e9 block anchored far left reaches column 9")
        << View{100, 50, 1000000000, 0, -10, -29} << -1.0f << 0.0f << QRect(1, 20, 9, 30);
    // Anchor row -999999995: the block ends on row 4.
    QTest::newRow("scale 1e9 block anchored far above reaches row 4")
        << View{100, 50, 1000000000, 0, -30, -44} << 0.0f << 1.0f << QRect(30, 1, 70, 4);
    // Anchor + scale does not fit in an int.
    QTest::newRow("scale INT_MAX block anchored inside reaches the far corner")
        << anchoredAt(INT_MAX, 10, 10) << 0.0f << 0.0f << QRect(10, 10, 90, 40);
    // The block ends before column -2147483640 + 2147483647 = 7, so columns 1 .. 6 are written. An
    // anchor near INT_MIN is still good as long as its block reaches the raster.
    QTest::newRow("scale INT_MAX block anchored at -2147483640 reaches column 6")
        << anchoredAt(INT_MAX, -2147483640, 3) << 0.0f << 0.0f << QRect(1, 3, 6, 47);

    QTest::newRow("NaN x not drawn") << initial << nan << 3.0f << none;
    QTest::newRow("NaN y not drawn") << initial << 5.0f << nan << none;
    QTest::newRow("infinite x not drawn") << initial << inf << 3.0f << none;
    QTest::newRow("minus infinite y not drawn") << initial << 5.0f << -inf << none;
    // FLT_MAX * 10^4 * 50 is finite in double, yet far beyond the int range, so this row exercises
    // the range test and not the one for infinities.
    QTest::newRow("x FLT_MAX not drawn") << View{100, 50, 50, 4, 0, 0} << FLT_MAX << 0.0f << none;
    // Column 2^32 + 5 and row 2^32 + 49 do not fit in an int.
    QTest::newRow("column beyond the int range not drawn")
        << View{100, 50, 1, 0, -5, 0} << 4294967296.0f << 3.0f << none;
    // The row 2^32 + 49 would wrap to 49, the bottom row, so a conversion that only kept the low
    // 32 bits would draw a visible pixel here.
    QTest::newRow("row beyond the int range not drawn")
        << initial << 5.0f << -4294967296.0f << none;
    // 65536 * 65536 is 2^32, and taking off xOffset -7 gives 2^32 + 7, which would wrap to column
    // 7. Here it is the scaling that leaves the int range, not the coordinate.
    QTest::newRow("scaled column beyond the int range not drawn")
        << View{100, 50, 65536, 0, -7, 0} << 65536.0f << 0.0f << none;
    QTest::newRow("infinite power of ten not drawn")
        << View{100, 50, 1, 400, 0, 0} << 1.0f << 1.0f << none;
    // 10^400 is infinite in double and 0 times infinity is NaN, so even the origin, which lands on
    // a visible pixel at any finite resolution with these offsets, is not drawn.
    QTest::newRow("zero times an infinite power of ten not drawn")
        << View{100, 50, 1, 400, -5, -5} << 0.0f << 0.0f << none;
}

void TestDisplay::setPointWrites()
{
    QFETCH(View, view);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(QRect, written);

    // Each row starts from its own black raster, so the written block is the only place where
    // white may appear.
    const std::unique_ptr<Display> display = blackDisplay(view);
    display->setPoint(x, y);

    const QString mismatch = rasterMismatch(*display->image, {written}, White);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestDisplay::colour_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QRgb>("word");

    QTest::newRow("plain form writes opaque white") << true << 0 << 0 << 0 << 0xFFFFFFFFu;
    QTest::newRow("pure red") << false << 255 << 0 << 0 << 0xFFFF0000u;
    // The low byte of 256 is 0 and that of 511 is 255, so red vanishes and blue is full.
    QTest::newRow("256 and 511 give pure blue") << false << 256 << 0 << 511 << 0xFF0000FFu;
    QTest::newRow("-1 gives 255") << false << -1 << -1 << -1 << 0xFFFFFFFFu;
    QTest::newRow("each channel in its own byte") << false << 0x12 << 0x34 << 0x56 << 0xFF123456u;
    QTest::newRow("black is opaque") << false << 0 << 0 << 0 << 0xFF000000u;
    QTest::newRow("high bits of red vanish") << false << 0x7FFFFF00 << 0 << 0 << 0xFF000000u;
    QTest::newRow("high bits of green stay out of red") << false << 0 << 0x1FF << 0 << 0xFF00FF00u;
    QTest::newRow("high bits of blue stay out of green and red") << false << 0 << 0 << 0x2FFFF
                                                                 << 0xFF0000FFu;
    // The low bytes are 00, FF and 00, which leaves pure green.
    QTest::newRow("INT_MIN, INT_MAX and -256") << false << INT_MIN << INT_MAX << -256 << 0xFF00FF00u;
}

void TestDisplay::colour()
{
    QFETCH(bool, plain);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QRgb, word);

    // A half-transparent background shows that the colour replaces the pixel
    // and is not blended with it.
    const QRgb background = 0x12345678u;
    Display display(5, 5);
    // At scale 2 the point (1, 1) has column 2 and row 5 - 1 - 2 = 2, so its block is the 2 x 2
    // square at (2, 2), clear of every edge.
    display.scale = 2;
    display.fill(int(background));
    if (plain)
        display.setPoint(1.0f, 1.0f);
    else
        display.setPoint(1.0f, 1.0f, red, green, blue);

    const QRect block(2, 2, 2, 2);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const QRgb want = block.contains(column, row) ? word : background;
            // Compared as text, so that a failure prints the two words in hexadecimal instead of
            // as decimal numbers.
            QCOMPARE(hex(pixelAt(display, column, row)), hex(want));
        }
    }
}

void TestDisplay::fill_data()
{
    QTest::addColumn<int>("colour");

    QTest::newRow("opaque black") << int(0xFF000000u);
    // As an int, -1 has all 32 bits set, the word 0xFFFFFFFF.
    QTest::newRow("opaque white") << -1;
    QTest::newRow("transparent word stored as given") << 0x00123456;
    QTest::newRow("half alpha stored as given") << int(0x80FF0000u);
}

void TestDisplay::fill()
{
    QFETCH(int, colour);

    Display display(7, 3);
    // Leaves one pixel of another colour, at column 2 and row 1, so that fill has something to
    // overwrite and the raster does not start uniform.
    display.setPoint(2.0f, 1.0f, 1, 2, 3);
    display.fill(colour);
    // Unlike setPoint, fill reaches column 0 and row 0 too.
    const QString difference = firstDifference(display, QRgb(colour));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDisplay::setPointMatchesReference()
{
    // The fixed seed repeats the same 120 views and 3000 points on every run, so a failure can be
    // reproduced.
    QRandomGenerator random(20240611);
    int drawn = 0;
    for (int v = 0; v < 120; ++v) {
        View view;
        // One width in ten is zero, and so is one height in ten; the others are 1 .. 40. Small
        // rasters keep the comparison after every point cheap and make edge hits frequent.
        view.width = random.bounded(10) == 0 ? 0 : random.bounded(1, 41);
        view.height = random.bounded(10) == 0 ? 0 : random.bounded(1, 41);
        view.scale = random.bounded(2) ? random.bounded(1, 5) : random.bounded(1, 51);
        view.resolution = random.bounded(0, 5);
        view.xOffset = randomOffset(&random);
        view.yOffset = randomOffset(&random);

        // The same points through the per-pixel reference, into a raster of its own.
        const std::unique_ptr<Display> display = blackDisplay(view);
        // Both rasters start black and gather all 25 points, so later points overwrite earlier
        // ones in the two of them alike.
        const std::unique_ptr<Display> expected = blackDisplay(view);

        for (int p = 0; p < 25; ++p) {
            // One point in four may be wild, and then each coordinate is wild only half the time,
            // so often just one of the two is out of bounds while the other aims at the raster.
            const bool wild = random.bounded(4) == 0;
            const float x = wild && random.bounded(2) ? wildCoordinate(&random)
                                                      : aimedCoordinate(&random, view, false);
            const float y = wild && random.bounded(2) ? wildCoordinate(&random)
                                                      : aimedCoordinate(&random, view, true);
            QRgb colour = White;
            if (random.bounded(2)) {
                // Any int may come up, negative ones included, so the masking of each channel is
                // tested as well. packColour gives the word the reference should store.
                const int r = int(random.generate());
                const int g = int(random.generate());
                const int b = int(random.generate());
                colour = packColour(r, g, b);
                display->setPoint(x, y, r, g, b);
            } else {
                display->setPoint(x, y);
            }
            Reference::setPoint(expected.get(), x, y, colour);

            // Compared after each point rather than after each view, so that the message names the
            // very point that went wrong.
            const QString difference = firstDifference(*display, *expected);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("view %1, point (%2, %3): %4")
                                     .arg(describe(view))
                                     .arg(double(x), 0, 'g', 9)
                                     .arg(double(y), 0, 'g', 9)
                                     .arg(difference)));
        }
        // Counts the pixels of the reference raster that are no longer black when the view ends.
        // Offsets near the int limits lose many pixels of precision in a float, so views with such
        // offsets may draw little, and the total guards against a sweep in which too little was
        // drawn.
        drawn += view.width * view.height - countPixels(*expected->image, Black);
    }
    // The sweep must have drawn a good deal, or it has shown nothing.
    QVERIFY2(drawn > 5000, qPrintable(QString::number(drawn)));
}

void TestDisplay::screenBounds_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");

    // Top is (50 + 0 - 1) + 1 = 50 and right is 99 + 1 = 100; bottom and left are 0 - 1 = -1. Each
    // bound lies one unit outside the edge pixel's coordinate.
    QTest::newRow("initial 100 x 50 view") << View{100, 50, 1, 0, 0, 0} << 50 << -1 << -1 << 100;
    QTest::newRow("xOffset -5 at scale 2 divides toward zero")
        << View{100, 50, 2, 0, -5, 0} << 25 << -1 << -3 << 48;
    // Bottom is -7 / 3 = -2, less 1, so -3; a floor would give -4. Top is (50 - 7 - 1) / 3 + 1 =
    // 15.
    QTest::newRow("yOffset -7 at scale 3 divides toward zero")
        << View{100, 50, 3, 0, 0, -7} << 15 << -3 << -1 << 34;
    QTest::newRow("resolution 1 truncates toward zero")
        << View{100, 50, 1, 1, -15, -25} << 3 << -3 << -2 << 9;
    // Right is (100 - 40 - 1) / 3 = 19, then 1.9 cut to 1, plus 1, so 2.
    QTest::newRow("both divisions truncate toward zero")
        << View{100, 50, 3, 1, -40, 0} << 2 << -1 << -2 << 2;
    QTest::newRow("resolution 2 leaves only the margins") << View{100, 50, 1, 2, 0, 0} << 1 << -1 << -1 << 1;
    // The last pixel is at -1, so the margin brings top and right to 0, while bottom and left stay
    // at -1.
    QTest::newRow("zero size raster") << View{0, 0, 1, 0, 0, 0} << 0 << -1 << -1 << 0;
    QTest::newRow("view wholly below and left of the origin")
        << View{100, 50, 1, 0, -300, -100} << -50 << -101 << -301 << -200;
    QTest::newRow("scale INT_MAX with offsets INT_MAX")
        << View{100, 50, INT_MAX, 0, INT_MAX, INT_MAX} << 2 << 0 << 0 << 2;
    QTest::newRow("yOffset INT_MAX saturates top")
        << View{100, 50, 1, 0, 0, INT_MAX} << INT_MAX << INT_MAX - 1 << -1 << 100;
    // The sum 2147483647 + 49 no longer fits in an int, but half of it does: 1073741848, and
    // 1073741849 with the margin. Saturating the sum before the division would give a smaller top.
    QTest::newRow("yOffset INT_MAX at scale 2 keeps the whole sum")
        << View{100, 50, 2, 0, 0, INT_MAX} << 1073741849 << 1073741822 << -1 << 50;
    // Bottom would be INT_MIN - 1 and is held at INT_MIN. Top is INT_MIN + 49 + 1 and needs no
    // clamp.
    QTest::newRow("yOffset INT_MIN saturates bottom")
        << View{100, 50, 1, 0, 0, INT_MIN} << INT_MIN + 50 << INT_MIN << -1 << 100;
    QTest::newRow("xOffset INT_MAX saturates right")
        << View{100, 50, 1, 0, INT_MAX, 0} << 50 << -1 << INT_MAX - 1 << INT_MAX;
    QTest::newRow("xOffset INT_MIN saturates left")
        << View{100, 50, 1, 0, INT_MIN, 0} << 50 << -1 << INT_MIN << INT_MIN + 100;
    QTest::newRow("size and offsets INT_MAX")
        << View{INT_MAX, INT_MAX, 1, 0, INT_MAX, INT_MAX} << INT_MAX << INT_MAX - 1 << INT_MAX - 1
        << INT_MAX;
    // -2147483648 / 10^9 is cut to -2, so the margins give -3 below and -1 above.
    QTest::newRow("offsets INT_MIN at resolution 9")
        << View{100, 50, 1, 9, INT_MIN, INT_MIN} << -1 << -3 << -3 << -1;
    QTest::newRow("infinite power of ten leaves only the margins")
        << View{100, 50, 1, 400, INT_MAX, INT_MIN} << 1 << -1 << -1 << 1;
    // height + yOffset - 1 is INT_MIN - 1; with the margin the exact value is
    // INT_MIN again, and so for the right bound.
    QTest::newRow("zero size raster with offsets INT_MIN")
        << View{0, 0, 1, 0, INT_MIN, INT_MIN} << INT_MIN << INT_MIN << INT_MIN << INT_MIN;
}

void TestDisplay::screenBounds()
{
    QFETCH(View, view);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);

    // One pixel is enough even for views with sides of INT_MAX, whose raster could not be
    // allocated.
    Display display(1, 1);
    setAllFields(&display, view);
    QCOMPARE(boundsOf(display), (Bounds{top, bottom, left, right}));
}

void TestDisplay::screenBoundsMatchExactArithmetic()
{
    static const int sizes[] = {0, 1, 2, 49, 50, 1920, INT_MAX - 1, INT_MAX};
    static const int offsets[] = {0, 1, -1, 7, -7, INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1,
                                  1000000000, -1000000000};
    static const int scales[] = {1, 2, 3, 7, 1000, 65536, INT_MAX - 1, INT_MAX};
    // The list arrives by reference to the array, so sizeof sees all its elements. Passed by value
    // it would decay to a pointer and the count would be wrong.
    const auto pick = [](QRandomGenerator *random, const auto &list) {
        return list[random->bounded(int(sizeof list / sizeof list[0]))];
    };

    QRandomGenerator random(4711);
    QStringList failures;
    for (int i = 0; i < 5000; ++i) {
        View view;
        // Two sizes in three come from the list of edge values, the rest from the whole range. The
        // upper limit of bounded is exclusive, so INT_MAX itself can come only from the list.
        view.width = random.bounded(3) ? pick(&random, sizes) : random.bounded(0, INT_MAX);
        view.height = random.bounded(3) ? pick(&random, sizes) : random.bounded(0, INT_MAX);
        view.scale = random.bounded(3) ? pick(&random, scales) : random.bounded(1, INT_MAX);
        // Most resolutions are 0 .. 11, where the quotient can still be larger than the power of
        // ten. The rest go up to 399, past 308, where 10^resolution is infinite in a double.
        view.resolution = random.bounded(4) ? random.bounded(0, 12) : random.bounded(0, 400);
        view.xOffset = random.bounded(2) ? pick(&random, offsets) : int(random.generate());
        view.yOffset = random.bounded(2) ? pick(&random, offsets) : int(random.generate());

        Display display(1, 1);
        setAllFields(&display, view);
        const Bounds got = boundsOf(display);
        // The heights and widths are widened to 64 bits before the offset is added, since their
        // int sum could overflow. The members stand in the order top, bottom, left, right, with
        // margins that point outward.
        const Bounds exact{exactBound(qint64(view.height) + view.yOffset - 1, view.scale, view.resolution, 1),
                           exactBound(view.yOffset, view.scale, view.resolution, -1),
                           exactBound(view.xOffset, view.scale, view.resolution, -1),
                           exactBound(qint64(view.width) + view.xOffset - 1, view.scale, view.resolution, 1)};
        if (got != exact)
            failures << QStringLiteral("%1: got %2, expected %3").arg(describe(view), describe(got), describe(exact));
    }
    // Failures are collected over the whole sweep, so the message can give their number as well as
    // the first three.
    QVERIFY2(failures.isEmpty(),
             qPrintable(QString::number(failures.size()) + QStringLiteral(" views differ, first: ")
                        + failures.mid(0, 3).join(QStringLiteral("; "))));
}

void TestDisplay::screenCenter_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<float>("centreX");
    QTest::addColumn<float>("centreY");

    // For views whose result is awkward to write by hand, the expected centre is computed in long
    // double and narrowed to float once, at the end. The row name is passed through "%s" because
    // addRow takes a printf format.
    const auto exact = [](const View &view) {
        QTest::addRow("%s", qPrintable(QStringLiteral("extreme offsets at ") + describe(view)))
            << view << float(exactCentreX(view)) << float(exactCentreY(view));
    };

    QTest::newRow("initial 100 x 50 view") << View{100, 50, 1, 0, 0, 0} << 49.0f << 25.0f;
    // (49 + 4) / 2 = 26.5 is floored to 26, and (49 - 24) / 2 = 12.5 is raised to 13.
    QTest::newRow("scale 2, xOffset 4: floor of 53 / 2") << View{100, 50, 2, 0, 4, 0} << 26.0f << 13.0f;
    QTest::newRow("resolution 1 divides by ten") << View{100, 50, 2, 1, 4, 0} << 2.6f << 1.3f;
    QTest::newRow("odd sizes use the middle pixel") << View{101, 51, 1, 0, 0, 0} << 50.0f << 25.0f;
    QTest::newRow("even 4 x 4 uses pixel (1, 1)") << View{4, 4, 1, 0, 0, 0} << 1.0f << 2.0f;
    // One pixel with both offsets -5 at scale 2 lies at -2.5 on both axes, so x goes to -3 and y
    // to -2. The next row shows the same split for 2.5.
    QTest::newRow("negative halves: x floored, y ceiled") << View{1, 1, 2, 0, -5, -5} << -3.0f << -2.0f;
    QTest::newRow("positive halves: x floored, y ceiled") << View{1, 1, 2, 0, 5, 5} << 2.0f << 3.0f;
    QTest::newRow("one pixel raster shows its offsets") << View{1, 1, 1, 0, 7, -9} << 7.0f << -9.0f;
    QTest::newRow("zero size raster") << View{0, 0, 1, 0, 0, 0} << 0.0f << -1.0f;
    // The exact value is 2147483647 + 49 = 2147483696, and the nearest float is 2^31. An int sum
    // would have wrapped to a large negative number.
    QTest::newRow("xOffset INT_MAX does not wrap") << View{100, 50, 1, 0, INT_MAX, 0} << 2147483648.0f << 25.0f;
    QTest::newRow("xOffset INT_MIN does not wrap") << View{100, 50, 1, 0, INT_MIN, 0} << -2147483648.0f << 25.0f;
    QTest::newRow("yOffset INT_MAX does not wrap") << View{100, 50, 1, 0, 0, INT_MAX} << 49.0f << 2147483648.0f;
    QTest::newRow("yOffset INT_MIN does not wrap") << View{100, 50, 1, 0, 0, INT_MIN} << 49.0f << -2147483648.0f;
    exact(View{100, 50, 3, 2, INT_MAX, INT_MAX});
    exact(View{100, 50, 3, 2, INT_MIN, INT_MIN});
    exact(View{1920, 1080, 1000, 4, INT_MAX, INT_MIN});
    exact(View{INT_MAX, INT_MAX, 1, 0, INT_MAX, INT_MAX});
    exact(View{INT_MAX, INT_MAX, 7, 3, INT_MIN, INT_MIN});
}

void TestDisplay::screenCenter()
{
    QFETCH(View, view);
    QFETCH(float, centreX);
    QFETCH(float, centreY);

    Display display(1, 1);
    setAllFields(&display, view);
    QCOMPARE(display.getScreenCenterX(), centreX);
    QCOMPARE(display.getScreenCenterY(), centreY);
}

void TestDisplay::resize_data()
{
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");

    // Even with the size unchanged, resize must leave a white raster. The test fills it black
    // beforehand, so an early return would show.
    QTest::newRow("same size") << QSize(30, 20) << QSize(30, 20);
    QTest::newRow("larger") << QSize(30, 20) << QSize(64, 48);
    QTest::newRow("smaller") << QSize(30, 20) << QSize(7, 5);
    QTest::newRow("to one pixel") << QSize(30, 20) << QSize(1, 1);
    QTest::newRow("from zero size") << QSize(0, 0) << QSize(12, 9);
}

void TestDisplay::resize()
{
    QFETCH(QSize, before);
    QFETCH(QSize, after);

    // The view takes the new size, but the display is still built with the old one; the scale,
    // resolution and offsets are set before the resize, to check that it keeps them.
    const View view{after.width(), after.height(), 3, 1, -7, 11};
    Display display(before.width(), before.height());
    setViewFields(&display, view);
    display.fill(int(Black));
    display.resize(after.width(), after.height());

    QCOMPARE(display.width, after.width());
    QCOMPARE(display.height, after.height());
    QCOMPARE(display.scale, view.scale);
    QCOMPARE(display.resolution, view.resolution);
    QCOMPARE(display.xOffset, view.xOffset);
    QCOMPARE(display.yOffset, view.yOffset);
    QCOMPARE(display.image->size(), after);
    QCOMPARE(display.image->format(), QImage::Format_ARGB32);
    QString difference = firstDifference(display, White);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Plotting after the resize clips to the new size and counts rows from
    // the new bottom row.
    QRandomGenerator random(7);
    // The white raster that resize leaves would hide white points, so it is blackened to start
    // level with the reference display.
    display.fill(int(Black));
    const std::unique_ptr<Display> expected = blackDisplay(view);
    for (int p = 0; p < 40; ++p) {
        const float x = aimedCoordinate(&random, view, false);
        const float y = aimedCoordinate(&random, view, true);
        display.setPoint(x, y);
        Reference::setPoint(expected.get(), x, y, White);
    }
    difference = firstDifference(display, *expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDisplay::zeroSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("byResize");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<float>("centreX");
    QTest::addColumn<float>("centreY");

    // The numbers follow from the initial view: the last pixel is -1, and the middle pixel is -1 /
    // 2 = 0 in integer division. The row then gives centre y 0 - 1 - 0 = -1.
    QTest::newRow("0 x 0 built") << QSize(0, 0) << false << 0 << -1 << -1 << 0 << 0.0f << -1.0f;
    QTest::newRow("0 x 0 by resize") << QSize(0, 0) << true << 0 << -1 << -1 << 0 << 0.0f << -1.0f;
    // Only one side is zero, and the other axis must still report the bounds and centre of its
    // real size: top 50 and centre y 25.
    QTest::newRow("zero width built") << QSize(0, 50) << false << 50 << -1 << -1 << 0 << 0.0f << 25.0f;
    QTest::newRow("zero width by resize") << QSize(0, 50) << true << 50 << -1 << -1 << 0 << 0.0f << 25.0f;
    QTest::newRow("zero height built") << QSize(100, 0) << false << 0 << -1 << -1 << 100 << 49.0f << -1.0f;
    QTest::newRow("zero height by resize") << QSize(100, 0) << true << 0 << -1 << -1 << 100 << 49.0f << -1.0f;
}

void TestDisplay::zeroSize()
{
    QFETCH(QSize, size);
    QFETCH(bool, byResize);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(float, centreX);
    QFETCH(float, centreY);

    // In the resize case the display starts with a real 20 x 10 raster, so pixels existed before
    // and must not be written afterwards.
    Display display(byResize ? 20 : size.width(), byResize ? 10 : size.height());
    if (byResize)
        display.resize(size.width(), size.height());

    QCOMPARE(display.width, size.width());
    QCOMPARE(display.height, size.height());
    QVERIFY(display.image);
    // The product is checked and not the size, because a QImage with one zero side is a null
    // image, which reports 0 for the other side too.
    QCOMPARE(qint64(display.image->width()) * display.image->height(), qint64(0));

    // Nothing to write into: none of these may touch memory.
    display.fill(int(Black));
    display.setPoint(0.0f, 0.0f);
    display.setPoint(1.0f, 1.0f, 255, 0, 0);
    display.setPoint(float(size.width() - 1), 0.0f);
    // Large blocks take over from single pixels: for x 0 the block begins at column 5, and for x
    // -1 it covers columns -195 .. 4, so it would reach into a raster that had any pixels.
    display.scale = 200;
    display.xOffset = -5;
    display.yOffset = -5;
    display.setPoint(0.0f, 0.0f);
    display.setPoint(-1.0f, 1.0f, 1, 2, 3);
    QCOMPARE(qint64(display.image->width()) * display.image->height(), qint64(0));

    // The expected bounds and centres in the table are those of the initial view, so the fields go
    // back to it first.
    display.scale = 1;
    display.xOffset = 0;
    display.yOffset = 0;
    QCOMPARE(boundsOf(display), (Bounds{top, bottom, left, right}));
    QCOMPARE(display.getScreenCenterX(), centreX);
    QCOMPARE(display.getScreenCenterY(), centreY);
}

void TestDisplay::visibleYRangeMatchesPlotting()
{
    static const int heights[] = {0, 1, 2, 3, 50, 1080};
    static const int scales[] = {1, 2, 3, 50, 1000000, INT_MAX};
    static const int resolutions[] = {0, 1, 2, 4, 9, 30, 400};
    QRandomGenerator random(31337);
    QStringList failures;
    for (int i = 0; i < 3000 && failures.size() < 5; ++i) {
        // The width stays 1, since rows do not depend on it. The loop stops early at five
        // failures, as one wrong rule would fail almost everywhere.
        View view{1, 0, 1, 0, 0, 0};
        view.height = random.bounded(2) ? heights[random.bounded(6)] : random.bounded(0, 61);
        view.scale = random.bounded(2) ? scales[random.bounded(6)] : random.bounded(1, 51);
        view.resolution = resolutions[random.bounded(7)];
        view.yOffset = randomOffset(&random);

        Display display(1, 1);
        setAllFields(&display, view);
        qint64 lowest = 0;
        qint64 highest = 0;
        // The qint64 arguments choose the overload that reports whole world numbers; the float
        // overload has a test of its own below.
        const bool any = display.visibleYRange(&lowest, &highest);
        const QString where = describe(view);

        if (any) {
            // Three checks pin the range: both ends write a row, the whole number just beyond each
            // end does not, and samples from inside do.
            if (lowest > highest || !writesSomeRow(view, lowest) || !writesSomeRow(view, highest))
                failures << QStringLiteral("%1: range %2 .. %3 does not write its ends").arg(where).arg(lowest).arg(highest);
            // The guard keeps lowest - 1 from overflowing when the range begins at the smallest
            // qint64; the upper end is guarded in the same way.
            if (lowest > std::numeric_limits<qint64>::min() && writesSomeRow(view, lowest - 1))
                failures << QStringLiteral("%1: y %2 below the range writes a row").arg(where).arg(lowest - 1);
            if (highest < std::numeric_limits<qint64>::max() && writesSomeRow(view, highest + 1))
                failures << QStringLiteral("%1: y %2 above the range writes a row").arg(where).arg(highest + 1);
            // The anchor row falls as y grows, so the whole range writes rows.
            const quint64 span = quint64(highest) - quint64(lowest);
            // The span is unsigned because highest - lowest may exceed a qint64. When it has all
            // 64 bits set, span + 1 would wrap to 0 and the remainder would divide by zero, so any
            // 64-bit number is taken as it is.
            for (int k = 0; k < 4; ++k) {
                const qint64 y = qint64(quint64(lowest) + (span == ~quint64(0) ? random.generate64()
                                                                             : random.generate64() % (span + 1)));
                if (!writesSomeRow(view, y))
                    failures << QStringLiteral("%1: y %2 inside the range writes no row").arg(where).arg(y);
            }
        }

        // The whole y that land on or next to each edge row of the raster.
        const long double perUnit = std::pow(10.0L, view.resolution) * view.scale;
        // These are the anchor rows where drawing starts or stops: -scale and 0 near the top,
        // height - 1 and height at the bottom, with 1 and the middle as rows that do draw when the
        // raster has them.
        for (qint64 row : {qint64(-view.scale), qint64(0), qint64(1), qint64(view.height / 2),
                           qint64(view.height) - 1, qint64(view.height)}) {
            // The plotting rule solved for y. With height 50, scale 1 and no offset, row 1 gives y
            // 48, and 46 .. 50 are tried around it.
            const long double centre = (qint64(view.yOffset) + view.height - 1 - row) / perUnit;
            // The limit of 9e18 lies inside the qint64 range with room for the two steps on either
            // side.
            const qint64 base = qint64(qBound(-9e18L, std::floor(centre), 9e18L));
            for (qint64 y = base - 2; y <= base + 2; ++y) {
                // When no range was reported, any of these numbers that writes a row is a failure,
                // so this also tests a false result.
                if (writesSomeRow(view, y) && !(any && lowest <= y && y <= highest))
                    failures << QStringLiteral("%1: y %2 writes a row but lies outside the range").arg(where).arg(y);
            }
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 3).join(QStringLiteral("; "))));
}

// Whether plotting (x, y) writes any pixel, on a raster cleared to black.
bool plotsSomething(Display *display, float x, float y)
{
    // Clears the whole raster on each call, so the caller loses whatever it held, and a point from
    // an earlier call cannot be mistaken for this one.
    display->fill(int(0xFF000000u));
    display->setPoint(x, y);
    const QImage &image = *display->image;
    // Walks the image's own size, so a null image gives no row and the answer is false.
    for (int row = 0; row < image.height(); ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        if (std::any_of(line, line + image.width(), [](QRgb pixel) { return pixel != 0xFF000000u; }))
            return true;
    }
    return false;
}

// A float for the range checks: mostly near the view, sometimes anywhere.
float floatNear(QRandomGenerator *random, float a, float b)
{
    if (random->bounded(4) == 0) {
        // One value in four is any pattern of 32 bits, so NaN, infinities, denormals and huge
        // numbers all can come up. Copying the bytes is the defined way to view the bits as a
        // float.
        const quint32 bits = random->generate();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // t runs from -0.1 to 1.1, so about one value in six falls just outside a .. b, on either
    // side.
    const float t = float(random->generateDouble() * 1.2 - 0.1);
    return a + (b - a) * t;
}

// A point is drawn exactly when its x and its y lie in the visible ranges:
// their ends draw, the floats just beyond them do not, nor does any float
// outside them.
void TestDisplay::visibleFloatRangesMatchPlotting()
{
    static const int scales[] = {1, 2, 3, 7, 50, 1000000, INT_MAX};
    static const int resolutions[] = {0, 1, 2, 4, 9, 30, 400};
    QRandomGenerator random(4242);
    QStringList failures;
    for (int i = 0; i < 1500 && failures.size() < 5; ++i) {
        // The braces evaluate their members from left to right, so the seed gives the same views
        // with every compiler. Unlike the whole-number test, this one builds a raster of the
        // view's size, since it really plots.
        View view{random.bounded(0, 40), random.bounded(0, 30), scales[random.bounded(7)],
                  resolutions[random.bounded(7)], randomOffset(&random), randomOffset(&random)};
        if (random.bounded(2))
            view.scale = random.bounded(1, 12);
        Display display(view.width, view.height);
        setAllFields(&display, view);
        float left = 0;
        float right = 0;
        float bottom = 0;
        float top = 0;
        const bool anyX = display.visibleXRange(&left, &right);
        const bool anyY = display.visibleYRange(&bottom, &top);
        const QString where = describe(view);
        // If either axis shows nothing, no point can be drawn whatever its other coordinate, and
        // the ends are not used.
        if (!anyX || !anyY) {
            // Nothing shows: no float draws, wherever it lies.
            for (int k = 0; k < 4; ++k) {
                const float x = floatNear(&random, -1e6f, 1e6f);
                const float y = floatNear(&random, -1e6f, 1e6f);
                if (plotsSomething(&display, x, y))
                    failures << QStringLiteral("%1: no visible range, yet (%2, %3) draws").arg(where).arg(x).arg(y);
            }
            continue;
        }
        const auto check = [&](float x, float y) {
            // A NaN fails all four comparisons and so counts as outside, which matches the rule
            // that it draws nothing.
            const bool inside = x >= left && x <= right && y >= bottom && y <= top;
            if (plotsSomething(&display, x, y) != inside)
                failures << QStringLiteral("%1: (%2, %3) %4 the ranges x %5 .. %6, y %7 .. %8 but %9")
                                .arg(where).arg(double(x), 0, 'g', 9).arg(double(y), 0, 'g', 9)
                                .arg(inside ? "inside" : "outside")
                                .arg(double(left), 0, 'g', 9).arg(double(right), 0, 'g', 9)
                                .arg(double(bottom), 0, 'g', 9).arg(double(top), 0, 'g', 9)
                                .arg(inside ? "draws nothing" : "draws");
        };
        const float inf = std::numeric_limits<float>::infinity();
        // Only x varies here, with y held on a visible end, so a mismatch belongs to the x range.
        // The nearest float beyond each end must already draw nothing, so the ends are exact to a
        // single float.
        for (float x : {left, right, std::nextafter(left, -inf), std::nextafter(right, inf)})
            check(x, bottom);
        // The same for y, with x held on the right end.
        for (float y : {bottom, top, std::nextafter(bottom, -inf), std::nextafter(top, inf)})
            check(right, y);
        for (int k = 0; k < 6; ++k)
            check(floatNear(&random, left, right), floatNear(&random, bottom, top));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 3).join(QStringLiteral("; "))));
}

void TestDisplay::fieldChangesTakeEffect_data()
{
    QTest::addColumn<View>("before");
    QTest::addColumn<View>("after");

    QTest::newRow("resolution raised") << View{40, 30, 2, 0, -10, -10} << View{40, 30, 2, 1, -10, -10};
    QTest::newRow("resolution lowered to 0") << View{40, 30, 2, 2, -10, -10} << View{40, 30, 2, 0, -10, -10};
    QTest::newRow("scale changed") << View{40, 30, 2, 1, -10, -10} << View{40, 30, 5, 1, -10, -10};
    QTest::newRow("xOffset changed") << View{40, 30, 2, 1, -10, -10} << View{40, 30, 2, 1, 17, -10};
    QTest::newRow("yOffset changed") << View{40, 30, 2, 1, -10, -10} << View{40, 30, 2, 1, -10, 23};
    // The only way here to change the size, since the raster has to change together with the
    // fields.
    QTest::newRow("size changed by resize") << View{40, 30, 2, 1, -10, -10} << View{25, 45, 2, 1, -10, -10};
    QTest::newRow("everything changed") << View{40, 30, 2, 1, -10, -10} << View{33, 12, 3, 0, 5, -40};
}

void TestDisplay::fieldChangesTakeEffect()
{
    QFETCH(View, before);
    QFETCH(View, after);

    // The view fields are written directly between calls; every call must see
    // their current values, whatever it saw before.
    Display changed(before.width, before.height);
    setViewFields(&changed, before);
    QRandomGenerator warmUp(5);
    for (int p = 0; p < 10; ++p)
        changed.setPoint(aimedCoordinate(&warmUp, before, false), aimedCoordinate(&warmUp, before, true));
    // The result is dropped on purpose. The points and queries make the display work with the old
    // view first, so anything it might keep from them is out of date when the fields change.
    observe(changed);
    // Skipped when the size stays the same, since a resize could itself refresh the display and
    // hide that a bare field write had gone unnoticed.
    if (after.width != before.width || after.height != before.height)
        changed.resize(after.width, after.height);
    setViewFields(&changed, after);

    Display fresh(after.width, after.height);
    setViewFields(&fresh, after);

    // The display with a past is compared with one that has known only the new view; any
    // difference comes from what went before.
    const Observed got = observe(changed);
    const Observed want = observe(fresh);
    QCOMPARE(got.bounds, want.bounds);
    QCOMPARE(got.centreX, want.centreX);
    QCOMPARE(got.centreY, want.centreY);
    QCOMPARE(got.anyY, want.anyY);
    QCOMPARE(got.lowestY, want.lowestY);
    QCOMPARE(got.highestY, want.highestY);

    changed.fill(int(Black));
    const std::unique_ptr<Display> expected = blackDisplay(after);
    QRandomGenerator random(6);
    for (int p = 0; p < 60; ++p) {
        const float x = aimedCoordinate(&random, after, false);
        const float y = aimedCoordinate(&random, after, true);
        changed.setPoint(x, y);
        Reference::setPoint(expected.get(), x, y, White);
    }
    const QString difference = firstDifference(changed, *expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDisplay::plottingLeavesOtherImagesAlone_data()
{
    QTest::addColumn<Sharing>("sharing");

    QTest::newRow("copy taken before the first point") << Sharing::CopyBeforeFirstPoint;
    QTest::newRow("copy taken between two points") << Sharing::CopyBetweenPoints;
    QTest::newRow("copy taken before a pass") << Sharing::CopyBeforePass;
    QTest::newRow("image replaced by a larger one") << Sharing::ImageReplaced;
    QTest::newRow("display resized within a pass") << Sharing::ResizedWithinPass;
}

// Points go into the display's current image, never into a copy of it or
// into pixels it no longer holds.
void TestDisplay::plottingLeavesOtherImagesAlone()
{
    QFETCH(Sharing, sharing);

    // At the initial view world (x, y) is pixel (x, height - 1 - y).
    Display display(10, 10);
    display.fill(int(Black));
    // Lands on pixel (2, 7). The check at the end finds it in the copy, which shows that the copy
    // kept what was drawn before it was taken.
    display.setPoint(2, 2);
    QImage copy;
    switch (sharing) {
    case Sharing::CopyBeforeFirstPoint:
        copy = *display.image;
        display.setPoint(5, 5);
        break;
    case Sharing::CopyBetweenPoints:
        display.setPoint(6, 6);
        copy = *display.image;
        display.setPoint(5, 5);
        break;
    // The braces end the pass before the break leaves the switch. Blocks held back by the pass
    // must be in the raster before the checks read it.
    case Sharing::CopyBeforePass: {
        copy = *display.image;
        const Display::Pass pass(&display);
        display.setPoint(5, 5);
        break;
    }
    case Sharing::ImageReplaced:
        copy = *display.image;
        display.image = std::make_unique<QImage>(30, 30, QImage::Format_ARGB32);
        display.image->fill(Black);
        // Assigning the image does not touch the size fields, so they are set by hand; without
        // that, plotting would go on with the old width and height.
        display.width = 30;
        display.height = 30;
        // In the raster of height 30 this is row 29 - 25 = 4, the same pixel (5, 4) that must stay
        // black in the copy.
        display.setPoint(5, 25);
        break;
    case Sharing::ResizedWithinPass: {
        copy = *display.image;
        const Display::Pass pass(&display);
        display.resize(30, 30);
        // The resize leaves a white raster, in which the white point could not be told from its
        // surroundings.
        display.fill(int(Black));
        display.setPoint(5, 25);
        break;
    }
    }

    QCOMPARE(copy.size(), QSize(10, 10));
    QCOMPARE(copy.pixel(5, 4), Black);
    QCOMPARE(copy.pixel(2, 7), White);
    // Both branches come to row 4: 9 - 5 for the height of 10, and 29 - 25 for 30.
    QCOMPARE(display.image->pixel(5, display.height - 1 - (display.height == 10 ? 5 : 25)), White);
}

// Within a pass blocks are held back and some never written; the raster must
// end exactly as plotting each point at once leaves it. The points repeat,
// one after another and with others between, and overlap in part; fills and
// resizes come between them, and words of blocks, in the pass and after it.
void TestDisplay::passDrawsLikePlainPlotting()
{
    QRandomGenerator random(777);
    for (int sequence = 0; sequence < 2000; ++sequence) {
        // Now and then wider than a word of blocks.
        const int width = random.bounded(4) ? random.bounded(1, 30) : random.bounded(60, 200);
        const View view{width, random.bounded(1, 30), random.bounded(1, 9), random.bounded(0, 2),
                        random.bounded(-20, 20), random.bounded(-20, 20)};
        // The two displays get the same calls; plain receives them without a Pass and serves as
        // the expectation.
        Display plain(view.width, view.height);
        Display passed(view.width, view.height);
        setAllFields(&plain, view);
        setAllFields(&passed, view);
        plain.fill(int(Black));
        passed.fill(int(Black));
        // A few places, on a grid finer than the blocks, so that the same
        // anchor comes back often, and runs of places one anchor column
        // apart in a row.
        QVector<QPointF> places;
        for (int i = random.bounded(1, 6); i > 0; --i)
            places.append(QPointF(random.bounded(-8, 40) / 4.0, random.bounded(-8, 40) / 4.0));
        const double perUnit = std::pow(10.0, view.resolution) * view.scale;
        // One shared y puts the whole run into one anchor row, and dividing by perUnit makes the
        // steps count in pixels of blocks, not in world units.
        const double runY = random.bounded(-4, 40) / perUnit;
        // The step is 1 or 2, so runs may have gaps, and the added quarters give different x that
        // are cut to the same column when positive. A run may also have no places, as its length
        // starts at 0.
        for (int i = random.bounded(-3, 3), end = i + random.bounded(0, 8); i < end; i += random.bounded(1, 3))
            places.append(QPointF((i + random.bounded(4) / 4.0) / perUnit, runY));
        // Words of blocks, white, in one anchor row, against setPoint at the
        // places that have those anchors: whole steps of 1 / scale, exact at
        // resolution 0 for a scale that is a power of two. Sometimes a
        // second word goes on from the first, whose runs may carry on
        // across the two; the bits are sparse, dense or full.
        const bool exactSteps = view.resolution == 0 && (view.scale & (view.scale - 1)) == 0;
        const auto randomBits = [&random]() -> quint64 {
            switch (random.bounded(4)) {
            case 0:
                // At most two of the 64 blocks, or one when both draws agree.
                return quint64(1) << random.bounded(64) | quint64(1) << random.bounded(64);
            case 1:
                return ~quint64(0);
            case 2:
                // With two random words joined, about three bits in four are set.
                return random.generate64() | random.generate64();
            default:
                return random.generate64();
            }
        };
        // Draws the same blocks twice: as words into the display passed in, and point by point
        // into plain, which it captures. Both are white, so it does not matter which is done
        // first.
        const auto drawWords = [&](Display *words) {
            const int row = random.bounded(-10, view.height + 10);
            // The first column starts as low as -140, so a word can lie wholly or partly left of
            // the raster, and two words cover 128 columns, the second starting 64 after the first.
            const int first = random.bounded(-140, view.width + 10);
            const int count = random.bounded(1, 3);
            const quint64 bits[2] = {randomBits(), randomBits()};
            words->setBlockWords([&](auto word) {
                for (int k = 0; k < count; ++k)
                    word(row, first + 64 * k, bits[k]);
            });
            // The plotting rule solved for y at resolution 0, so that setPoint arrives at exactly
            // this row; the x below does the same for column first + k.
            const float y = float(view.height - 1 + view.yOffset - row) / float(view.scale);
            for (int k = 0; k < 64 * count; ++k) {
                // Bit k % 64 of word k / 64 stands for the anchor column first + k, the lowest bit
                // for the leftmost.
                if (bits[k / 64] >> (k % 64) & 1)
                    plain.setPoint(float(first + k + view.xOffset) / float(view.scale), y);
            }
        };
        // Held in an optional so that the pass can be ended at a chosen point, while both displays
        // live on to be compared.
        std::optional<Display::Pass> pass;
        pass.emplace(&passed);
        for (int step = random.bounded(1, 40); step > 0; --step) {
            const int what = random.bounded(40);
            // With exact steps a tenth of the steps draw words, and they take the numbers 0 and 1
            // as well. Fills and resizes therefore come only in the other sequences, each about
            // once in forty steps.
            if (what < 4 && exactSteps) {
                drawWords(&passed);
            } else if (what == 0) {
                plain.fill(int(Black));
                passed.fill(int(Black));
            } else if (what == 1) {
                // The size is the same, but resize still clears the raster to white, so blocks
                // held back from before must not appear on it afterwards.
                plain.resize(view.width, view.height);
                passed.resize(view.width, view.height);
            } else {
                // In order along the run now and then, else anywhere.
                const QPointF place = random.bounded(3) == 0 ? places.at(step % places.size())
                                                              : places.at(random.bounded(places.size()));
                // Half the points share one colour, so repeats that change nothing are common. The
                // others differ in red and blue, so where blocks overlap the raster shows which
                // came last.
                const int r = random.bounded(2) ? 255 : random.bounded(256);
                plain.setPoint(float(place.x()), float(place.y()), r, 0, 255 - r);
                passed.setPoint(float(place.x()), float(place.y()), r, 0, 255 - r);
            }
        }
        // Ends the pass, after which every held block must be in the raster; comparing any earlier
        // could find some still missing.
        pass.reset();
        // Now no pass is open, so this tests that words of blocks also draw correctly on their
        // own.
        if (exactSteps && random.bounded(4) == 0)
            drawWords(&passed);
        const QString difference = firstDifference(passed, plain);
        QVERIFY2(difference.isEmpty(), qPrintable(describe(view) + QStringLiteral(": ") + difference));
    }
}

// Makes only a QCoreApplication, which is enough because QImage needs no window system. A test
// that used widgets or QPixmap would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestDisplay)

#include "tst_display.moc"
