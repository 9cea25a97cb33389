#include "view/visiblerange.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Whether an anchor, before truncation, puts its block's pixels in the
// written part of a line of the given length: columns (or rows) 1 up.
bool reaches(double anchor, double scale, double length)
{
    const double at = std::trunc(anchor);
    return at >= 2.0 - scale && at <= length - 1.0;
}

bool columnReached(float x, const ViewSnapshot &view)
{
    return reaches(anchorColumn(double(x), view), view.scale, view.width);
}

bool rowReached(double y, const ViewSnapshot &view)
{
    return reaches(anchorRow(y, view), view.scale, view.height);
}

} // namespace

class TestVisibleRange : public QObject
{
    Q_OBJECT

private slots:
    void ranges_data();
    void ranges();
};

void TestVisibleRange::ranges_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<int>("yOffset");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The bounds, worked out by hand: each side's pixel count divided by
    // the scale and the power of ten toward zero, one beyond.
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("anything");
    QTest::addColumn<bool>("anyWholeY");

    QTest::newRow("the first view") << 0 << 1 << 0 << 0 << 1920 << 1080 << 1080 << -1 << -1 << 1920 << true << true;
    QTest::newRow("zoomed and moved") << 0 << 10 << 100 << -55 << 800 << 600 << 55 << -6 << 9 << 90 << true << true;
    QTest::newRow("a finer resolution") << 2 << 3 << 1000 << 2000 << 640 << 480 << 9 << 5 << 2 << 6 << true << true;
    QTest::newRow("a million steps a unit, far out") << 6 << 1 << 123456789 << -987654321 << 1920 << 1080 << -986
                                                     << -988 << 122 << 124 << true << false;
    QTest::newRow("offsets at the int range's ends") << 0 << 1 << INT_MAX << INT_MIN << 100 << 50 << INT_MIN + 50
                                                     << INT_MIN << INT_MAX - 1 << INT_MAX << true << true;
    QTest::newRow("the largest scale") << 0 << INT_MAX << 0 << 0 << 1920 << 1080 << 1 << -1 << -1 << 1 << true
                                       << true;
    QTest::newRow("a power of ten beyond double") << 400 << 1 << 0 << 0 << 1920 << 1080 << 1 << -1 << -1 << 1
                                                  << false << false;
    QTest::newRow("one column, nothing written") << 0 << 1 << 0 << 0 << 1 << 1080 << 1080 << -1 << -1 << 1
                                                 << false << true;
}

void TestVisibleRange::ranges()
{
    QFETCH(int, resolution);
    QFETCH(int, scale);
    QFETCH(int, xOffset);
    QFETCH(int, yOffset);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, anything);
    QFETCH(bool, anyWholeY);

    const ViewSnapshot view = {std::pow(10.0, resolution), double(scale), double(xOffset), double(yOffset),
                               double(width), double(height)};
    const ScreenBounds bounds = screenBounds(view);
    QCOMPARE(bounds.top, top);
    QCOMPARE(bounds.bottom, bottom);
    QCOMPARE(bounds.left, left);
    QCOMPARE(bounds.right, right);

    // Each range's ends are reached and the values just beyond them are
    // not, by the mapping's own definition.
    const float inf = std::numeric_limits<float>::infinity();
    const ValueRange<float> xs = visibleXs(view);
    const ValueRange<float> ys = visibleYs(view);
    QCOMPARE(xs.any() && ys.any(), anything);
    if (anything) {
        QVERIFY(columnReached(xs.lowest, view));
        QVERIFY(columnReached(xs.highest, view));
        QVERIFY(xs.lowest == -inf || !columnReached(std::nextafter(xs.lowest, -inf), view));
        QVERIFY(xs.highest == inf || !columnReached(std::nextafter(xs.highest, inf), view));
        QVERIFY(rowReached(double(ys.lowest), view));
        QVERIFY(rowReached(double(ys.highest), view));
        QVERIFY(ys.lowest == -inf || !rowReached(double(std::nextafter(ys.lowest, -inf)), view));
        QVERIFY(ys.highest == inf || !rowReached(double(std::nextafter(ys.highest, inf)), view));
    }

    // The whole y are found the same way, each taken as the float it is
    // plotted as; a fine resolution may show none.
    const ValueRange<qint64> wholeYs = visibleWholeYs(view);
    QCOMPARE(wholeYs.any(), anyWholeY);
    if (wholeYs.any()) {
        QVERIFY(rowReached(double(float(wholeYs.lowest)), view));
        QVERIFY(rowReached(double(float(wholeYs.highest)), view));
        QVERIFY(!rowReached(double(float(wholeYs.lowest - 1)), view));
        QVERIFY(!rowReached(double(float(wholeYs.highest + 1)), view));
    }
}

QTEST_GUILESS_MAIN(TestVisibleRange)
#include "tst_visiblerange.moc"
