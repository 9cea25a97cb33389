// ctest-labels: threaded

// The drawing code against its straightforward form: the same pixels on the
// benchmark scenes and on many random views.

#include "objects/factormap.h"
#include "objects/parabola.h"
#include "objects/pointdata.h"
#include "reference.h"
#include "testview.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QRandomGenerator>
#include <QtTest>

#include <climits>
#include <cmath>

namespace {

void setView(DisplayWidget *widget, const View &view)
{
    widget->display->resize(view.width, view.height);
    setViewFields(widget->display.get(), view);
}

// An offset mostly near the origin, where the objects are, sometimes far
// out, sometimes at the very end of the int range.
int randomOffset(QRandomGenerator &random)
{
    const int kind = random.bounded(20);
    if (kind < 12)
        return random.bounded(-3000, 3000);
    if (kind < 15)
        return random.bounded(-300000, 300000);
    if (kind < 18)
        return int(random.generate());
    return random.bounded(2) ? INT_MAX - random.bounded(5000) : INT_MIN + random.bounded(5000);
}

int firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -2;
    for (int y = 0; y < a.height(); ++y) {
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) != 0)
            return y;
    }
    return -1;
}

} // namespace

class TestEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void benchmarkScenes_data();
    void benchmarkScenes();
    void randomViews();
};

void TestEquivalence::benchmarkScenes_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<int>("yOffset");
    QTest::addColumn<bool>("withPointSet");

    QTest::newRow("initial view") << 1 << 0 << 0 << 0 << false;
    QTest::newRow("panned to the apexes") << 1 << 0 << 0 << 249500 << false;
    QTest::newRow("scale 8 around (250, 500)") << 8 << 0 << 250 * 8 - 960 << 500 * 8 - 540 << false;
    QTest::newRow("resolution 2 at scale 3") << 3 << 2 << 0 << 0 << false;
    QTest::newRow("point set panned to its end") << 1 << 0 << 5000000 - 1900 << 0 << true;
    QTest::newRow("scale 100000 at the origin") << 100000 << 0 << 0 << 0 << false;
}

void TestEquivalence::benchmarkScenes()
{
    QFETCH(int, scale);
    QFETCH(int, resolution);
    QFETCH(int, xOffset);
    QFETCH(int, yOffset);
    QFETCH(bool, withPointSet);

    DisplayWidget widget;
    widget.displayObjects.append(new FactorMap);
    widget.displayObjects.append(parabolaFamily());
    if (withPointSet) {
        auto *data = new PointData;
        // Sorted by x, 0 to 5,000,000, y spread over the first rows.
        const int count = 1000000;
        for (int i = 0; i < count; ++i)
            data->points.push_back({float(i) * 5.0f, float(i % 1000)});
        widget.displayObjects.append(data);
    }
    setView(&widget, {1920, 1080, scale, resolution, xOffset, yOffset});

    widget.render();
    const QImage fast = *widget.display->image;
    // Blocks of the largest scales are too big for the per-pixel loop; there
    // the walks are compared through the real setPoint.
    Reference::render(&widget, scale > 100 ? Reference::displaySetPoint : Reference::setPoint);
    QCOMPARE(firstDifference(fast, *widget.display->image), -1);
}

void TestEquivalence::randomViews()
{
    QRandomGenerator random(20261216);
    DisplayWidget widget;
    widget.displayObjects.append(new FactorMap);
    widget.displayObjects.append(parabolaFamily(60));
    // Parabolas of every shape: opening up and down, lines, far-off apexes.
    for (int i = 0; i < 30; ++i) {
        const int a = i < 5 ? 0 : random.bounded(-50, 50);
        widget.displayObjects.append(new Parabola(a, random.bounded(-100000, 100000), int(random.generate()) / 4,
                                                  random.bounded(256), random.bounded(256), random.bounded(256)));
    }
    auto *sorted = new PointData;
    auto *unsorted = new PointData;
    for (int i = 0; i < 3000; ++i) {
        sorted->points.push_back({float(i - 1500) * 0.7f, float(random.bounded(-500, 500))});
        unsorted->points.push_back({float(random.bounded(-2000, 2000)), float(random.bounded(-2000, 2000))});
    }
    unsorted->points.insert(unsorted->points.begin() + 50, {NAN, 3.0f});
    unsorted->points.push_back({INFINITY, -INFINITY});
    widget.displayObjects.append(sorted);
    widget.displayObjects.append(unsorted);

    for (int n = 0; n < 1000; ++n) {
        View view{random.bounded(0, 240), random.bounded(0, 180), random.bounded(1, 51), random.bounded(0, 5),
                  randomOffset(random), randomOffset(random)};
        if (n % 3 == 0) {
            // Put a point of the family right at the bottom or top edge of the
            // raster, where the culling of columns must stop exactly.
            const int i = random.bounded(1, 61);
            const int x = random.bounded(-5, i + 5);
            const qint64 y = qint64(-x) * x + qint64(i) * x;
            const qint64 edge = random.bounded(2) ? 0 : qint64(view.height) - 1;
            view.resolution = 0;
            view.xOffset = int(qint64(x) * view.scale - random.bounded(0, view.width + 1));
            view.yOffset = int(y * view.scale - edge + random.bounded(-view.scale, view.scale + 1));
        }
        setView(&widget, view);
        widget.showCrossHairs = random.bounded(2);
        widget.render();
        const QImage fast = *widget.display->image;
        Reference::render(&widget);
        if (firstDifference(fast, *widget.display->image) != -1)
            QFAIL(qPrintable(QStringLiteral("pixels differ at ") + describe(view)));
    }
}

QTEST_MAIN(TestEquivalence)
#include "tst_equivalence.moc"
