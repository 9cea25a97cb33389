#include "canvas.h"
#include "objects/displayobject.h"
#include "testraster.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QImage>
#include <QPixmap>
#include <QResizeEvent>
#include <QtTest>

namespace {

// A world point in a fixed colour, as the scene list holds it.
struct Dot
{
    float x;
    float y;
    QRgb colour;
};

// Plots one fixed point in one fixed colour.
class DotObject : public DisplayObject
{
public:
    explicit DotObject(const Dot &dot, const QString &objectName = QStringLiteral("Dot"))
        : dot(dot)
    {
        name = objectName;
    }

    void render(Display *display) override
    {
        // Only the three colour channels are passed on; the alpha in the QRgb is dropped.
        display->setPoint(dot.x, dot.y, qRed(dot.colour), qGreen(dot.colour), qBlue(dot.colour));
    }

    Dot dot;
};

// On its first redraw appends a second object to the scene it belongs to.
class AppendingObject : public DisplayObject
{
public:
    // Keeps a pointer to the caller's list, not a copy, so that render() changes the very list
    // being drawn. The list must outlive this object.
    AppendingObject(QList<DisplayObject *> *scene, const Dot &appended)
        : scene(scene)
        , appended(appended)
    {
        name = QStringLiteral("Appending");
    }

    void render(Display *) override
    {
        // The flag limits the growth to one object however often the scene is redrawn; the test
        // that uses this class counts on exactly two entries.
        if (!done) {
            done = true;
            // Appending can move the list's storage while the redraw is still walking it, so
            // iterators or a count taken before the walk would go stale here.
            scene->append(new DotObject(appended));
        }
    }

    QList<DisplayObject *> *scene;
    Dot appended;
    bool done = false;
};

// The pixel where world point (x, y) lands at the initial view: column x of
// the row y rows above the bottom one.
QPoint pixelOf(const Dot &dot, int height)
{
    // World y grows upwards and raster rows grow downwards, hence the flip: (5, 5) at height 600
    // gives row 600 - 1 - 5 = 594. It holds only at the initial view, one pixel per world unit,
    // and int() cuts fractions off.
    return QPoint(int(dot.x), height - 1 - int(dot.y));
}

} // namespace

// Lets QVector<Dot> travel through the test table as a column type. The macro specialises a Qt
// template, so it must stand outside the namespace and before the first use.
Q_DECLARE_METATYPE(Dot)

class TestDisplayWidget : public QObject
{
    Q_OBJECT

private slots:
    void emptyScene_data();
    void emptyScene();
    void constructionDrawsTheScene();
    void drawingOrder_data();
    void drawingOrder();
    void objectAddedDuringRedrawIsDrawn();
    void findDisplayObjectName_data();
    void findDisplayObjectName();
    void resizeRedrawsAtTheNewSize();
    void partialPaintDrawsWholeRaster_data();
    void partialPaintDrawsWholeRaster();
};

// The expected lines lie at size / 2 - 1 in integer division: 800 gives column 399 and 600 gives
// row 299.
void TestDisplayWidget::emptyScene_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("crossHairs");
    // -1: no such line on the raster.
    QTest::addColumn<int>("yellowColumn");
    QTest::addColumn<int>("yellowRow");

    QTest::newRow("even size") << QSize(800, 600) << true << 399 << 299;
    // 801 / 2 is cut to 400, so the line is at 399 although the true middle column is 400;
    // likewise row 299 instead of 300.
    QTest::newRow("odd size puts the lines left of and above the middle")
        << QSize(801, 601) << true << 399 << 299;
    QTest::newRow("three by three") << QSize(3, 3) << true << 0 << 0;
    QTest::newRow("two by two") << QSize(2, 2) << true << 0 << 0;
    // 1 / 2 - 1 is -1, a position outside the raster.
    QTest::newRow("one by one clips both lines away") << QSize(1, 1) << true << -1 << -1;
    QTest::newRow("one pixel wide keeps the horizontal line") << QSize(1, 600) << true << -1 << 299;
    QTest::newRow("one pixel high keeps the vertical line") << QSize(800, 1) << true << 399 << -1;
    // With no pixels to visit, the expected positions in the zero-sized rows are never compared.
    QTest::newRow("zero size") << QSize(0, 0) << true << -1 << -1;
    QTest::newRow("zero width") << QSize(0, 600) << true << -1 << -1;
    QTest::newRow("zero height") << QSize(800, 0) << true << -1 << -1;
    QTest::newRow("crosshairs off give pure black") << QSize(800, 600) << false << -1 << -1;
    QTest::newRow("crosshairs off on an odd size") << QSize(801, 601) << false << -1 << -1;
}

void TestDisplayWidget::emptyScene()
{
    QFETCH(QSize, size);
    QFETCH(bool, crossHairs);
    QFETCH(int, yellowColumn);
    QFETCH(int, yellowRow);

    // The starting size differs from every size in the table, so the resize below is always a real
    // change.
    Canvas canvas(QSize(320, 240));
    // Must be set before the resize, since that is the redraw under test and no render() follows.
    canvas.widget->showCrossHairs = crossHairs;
    canvas.widget->resize(size);
    QCOMPARE(canvas.widget->size(), size);

    const Display *display = canvas.widget->display.get();
    // Display keeps the requested size even when one side is zero: 0 x 600 must still report a
    // height of 600.
    QCOMPARE(display->width, size.width());
    QCOMPARE(display->height, size.height());
    const QImage &image = *display->image;
    // True as soon as either side is zero. The image's own size can't be compared then, because a
    // QImage without pixels is null and reports 0 x 0.
    if (size.isEmpty()) {
        // No raster can hold a row or a column of no pixels; it holds none at all.
        QCOMPARE(qint64(image.width()) * image.height(), 0);
    } else {
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
    }

    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            // Columns and rows start at 0, so a position of -1 matches nothing and that line is
            // expected to be absent.
            const QRgb expected = (column == yellowColumn || row == yellowRow) ? Yellow : Black;
            if (image.pixel(column, row) != expected) {
                // Ends the test at the first wrong pixel and names its place, with both colours as
                // eight hex digits, alpha first.
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(column)
                                     .arg(row)
                                     .arg(image.pixel(column, row), 8, 16, QLatin1Char('0'))
                                     .arg(expected, 8, 16, QLatin1Char('0'))));
            }
        }
    }
}

void TestDisplayWidget::constructionDrawsTheScene()
{
    // Before any resize the raster already holds the empty scene at the
    // widget's own size, the same picture a resize to that size draws.
    DisplayWidget widget;
    const QSize size = widget.size();
    QVERIFY(!size.isEmpty());
    QCOMPARE(widget.display->width, size.width());
    QCOMPARE(widget.display->height, size.height());
    // A separate copy, so that the redraw below can't change the picture it is compared with.
    const QImage constructed = widget.display->image->copy();

    // Calling resize() with the current size would send no event, so one is sent by hand.
    // sendEvent() returns only after the widget has handled it.
    QResizeEvent resize(size, size);
    QCoreApplication::sendEvent(&widget, &resize);
    QCOMPARE(constructed, *widget.display->image);
    // Equality alone would also hold for two rasters that were both left unpainted.
    QCOMPARE(constructed.pixel(0, 0), Black);
}

void TestDisplayWidget::drawingOrder_data()
{
    QTest::addColumn<bool>("crossHairs");
    QTest::addColumn<QVector<Dot>>("dots");
    // A raster pixel, unlike the dots, which are in world coordinates.
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QRgb>("expected");

    // The canvas is 800 x 600 at the initial view: world (x, y) is column x, row 599 - y.
    QTest::newRow("later object wins")
        << true << QVector<Dot>{{5, 5, Red}, {5, 5, Blue}}
        << QPoint(5, 594) << Blue;
    QTest::newRow("later object wins in the other order")
        << true << QVector<Dot>{{5, 5, Blue}, {5, 5, Red}}
        << QPoint(5, 594) << Red;
    QTest::newRow("last of three wins")
        << true << QVector<Dot>{{5, 5, Blue}, {5, 5, Red}, {5, 5, Green}}
        << QPoint(5, 594) << Green;
    QTest::newRow("earlier object kept where the later does not plot")
        << true << QVector<Dot>{{5, 5, Red}, {6, 5, Blue}}
        << QPoint(5, 594) << Red;
    // World y 100 lands on row 599 - 100 = 499, in the crosshair column 399.
    QTest::newRow("crosshair column stays yellow")
        << true << QVector<Dot>{{399, 100, Red}}
        << QPoint(399, 499) << Yellow;
    QTest::newRow("crosshair row stays yellow")
        << true << QVector<Dot>{{100, 300, Blue}}
        << QPoint(100, 299) << Yellow;
    QTest::newRow("crosshair crossing stays yellow")
        << true << QVector<Dot>{{399, 300, Red}}
        << QPoint(399, 299) << Yellow;
    // The counterpart of the crosshair column row: the same dot does reach the raster, so the
    // yellow there comes from the line covering it.
    QTest::newRow("object shows on the crosshair column when they are off")
        << false << QVector<Dot>{{399, 100, Red}}
        << QPoint(399, 499) << Red;
}

void TestDisplayWidget::drawingOrder()
{
    QFETCH(bool, crossHairs);
    QFETCH(QVector<Dot>, dots);
    QFETCH(QPoint, probe);
    QFETCH(QRgb, expected);

    Canvas canvas(QSize(800, 600));
    // The probes are worked out for this size, so a canvas of another size must fail here and not
    // as a wrong colour.
    QCOMPARE(canvas.widget->display->width, 800);
    QCOMPARE(canvas.widget->display->height, 600);
    canvas.widget->showCrossHairs = crossHairs;
    for (const Dot &dot : dots)
        canvas.widget->displayObjects.append(new DotObject(dot));
    canvas.widget->render();

    QCOMPARE(canvas.widget->display->image->pixel(probe), expected);
}

void TestDisplayWidget::objectAddedDuringRedrawIsDrawn()
{
    Canvas canvas(QSize(800, 600));
    QCOMPARE(canvas.widget->display->height, 600);
    const Dot appended{7, 8, Red};
    canvas.widget->displayObjects.append(new AppendingObject(&canvas.widget->displayObjects, appended));
    canvas.widget->render();

    // The appending object plus the one it added.
    QCOMPARE(canvas.widget->displayObjects.count(), 2);
    // Only one render() was called, so the new object must be reached by the same redraw that
    // added it. Its pixel is column 7, row 591.
    QCOMPARE(canvas.widget->display->image->pixel(pixelOf(appended, 600)), Red);
}

void TestDisplayWidget::findDisplayObjectName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("wanted");
    // Index in the scene list of the object found, -1 for null.
    QTest::addColumn<int>("found");

    const QString factorMap = QStringLiteral("FactorMap");
    const QString parabola = QStringLiteral("Parabola");
    QTest::newRow("first of two with the same name") << QStringList{factorMap, factorMap} << factorMap << 0;
    QTest::newRow("found after another kind") << QStringList{parabola, factorMap, factorMap} << factorMap << 1;
    QTest::newRow("only object") << QStringList{parabola} << parabola << 0;
    QTest::newRow("empty list") << QStringList{} << factorMap << -1;
    QTest::newRow("lower case does not match") << QStringList{factorMap} << QStringLiteral("factormap") << -1;
    QTest::newRow("upper case does not match") << QStringList{factorMap} << QStringLiteral("FACTORMAP") << -1;
    QTest::newRow("prefix does not match") << QStringList{factorMap} << QStringLiteral("Factor") << -1;
    QTest::newRow("longer name does not match") << QStringList{factorMap} << QStringLiteral("FactorMaps") << -1;
    QTest::newRow("empty name does not match") << QStringList{factorMap} << QString() << -1;
}

void TestDisplayWidget::findDisplayObjectName()
{
    QFETCH(QStringList, names);
    QFETCH(QString, wanted);
    QFETCH(int, found);

    DisplayWidget widget;
    for (const QString &name : names)
        widget.displayObjects.append(new DotObject({1, 1, Red}, name));

    // Compares pointers, not names, so the first of two objects with the same name is told apart
    // from the second.
    DisplayObject *const expected = found < 0 ? nullptr : widget.displayObjects.at(found);
    QCOMPARE(widget.findDisplayObjectName(wanted), expected);
}

void TestDisplayWidget::resizeRedrawsAtTheNewSize()
{
    Canvas canvas(QSize(800, 600));
    DisplayWidget *widget = canvas.widget;
    QCOMPARE(widget->display->width, 800);
    const Dot dot{5, 5, Red};
    widget->displayObjects.append(new DotObject(dot));
    widget->render();
    QCOMPARE(widget->display->image->pixel(pixelOf(dot, 600)), Red);

    // No render() follows: the resize itself has to redraw the scene.
    widget->resize(1024, 768);

    const Display *display = widget->display.get();
    QCOMPARE(display->width, 1024);
    QCOMPARE(display->height, 768);
    QCOMPARE(display->image->size(), QSize(1024, 768));
    // Redrawn at once, not left white: the point keeps its place above the
    // bottom row and the crosshairs move to the new middle.
    QCOMPARE(display->image->pixel(pixelOf(dot, 768)), Red);
    // Where the dot was at height 600. At height 768 it belongs on row 767 - 5 = 762, so its old
    // place must be black.
    QCOMPARE(display->image->pixel(5, 594), Black);
    // The new lines are at 1024 / 2 - 1 = 511 and 768 / 2 - 1 = 383; both ends of each are probed
    // to show that they span the whole raster.
    QCOMPARE(display->image->pixel(511, 0), Yellow);
    QCOMPARE(display->image->pixel(511, 767), Yellow);
    QCOMPARE(display->image->pixel(0, 383), Yellow);
    QCOMPARE(display->image->pixel(1023, 383), Yellow);
    // The old crosshair column must be gone.
    QCOMPARE(display->image->pixel(399, 0), Black);
    QCOMPARE(display->image->pixel(1023, 767), Black);
}

void TestDisplayWidget::partialPaintDrawsWholeRaster_data()
{
    QTest::addColumn<QRect>("region");

    QTest::newRow("whole widget") << QRect(0, 0, 800, 600);
    QTest::newRow("top left corner") << QRect(0, 0, 50, 40);
    QTest::newRow("region away from the corner") << QRect(300, 250, 200, 120);
    QTest::newRow("bottom right corner") << QRect(700, 500, 100, 100);
    QTest::newRow("single pixel on the crosshairs") << QRect(399, 299, 1, 1);
}

void TestDisplayWidget::partialPaintDrawsWholeRaster()
{
    QFETCH(QRect, region);

    Canvas canvas(QSize(800, 600));
    DisplayWidget *widget = canvas.widget;
    QCOMPARE(widget->display->width, 800);
    QCOMPARE(widget->display->height, 600);
    // The dots are placed so that each region holds something to compare. (1, 598) lands on row 1
    // in the top left corner and (750, 50) on row 549 in the bottom right one, which the
    // crosshairs don't reach; without them those regions would be plain black and a shift could go
    // unseen.
    for (const Dot &dot : {Dot{10, 10, Red}, Dot{320, 320, Blue}, Dot{420, 310, Green}, Dot{750, 50, Red},
                           Dot{790, 590, Blue}, Dot{1, 598, Green}})
        widget->displayObjects.append(new DotObject(dot));
    widget->render();

    // Painting only this part must show the raster pixel for pixel where it
    // lies on the widget: not shifted to the part's corner, not scaled.
    const QImage painted = widget->grab(region).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = widget->display->image->copy(region);
    QCOMPARE(painted.size(), region.size());
    // QImage equality takes the format into account, which is why the grabbed picture was
    // converted to the raster's ARGB32 first.
    QCOMPARE(painted, expected);
}

QTEST_MAIN(TestDisplayWidget)

#include "tst_displaywidget.moc"
