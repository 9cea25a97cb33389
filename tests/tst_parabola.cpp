#include "objects/factormap.h"
#include "objects/parabola.h"
#include "objects/pointdata.h"
#include "reference.h"
#include "session.h"
#include "testraster.h"
#include "testview.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QImage>
#include <QRandomGenerator>
#include <QRect>
#include <QSize>
#include <QtTest>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Members of the family that the Parabola entry adds.
constexpr int FamilySize = 1000;

// Coefficients and colour of one parabola.
struct Curve
{
    int a;
    int b;
    int c;
    int red;
    int green;
    int blue;
};

bool anyPixelLit(const QImage &image)
{
    for (int row = 0; row < image.height(); ++row) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            if (line[column] != Black)
                return true;
        }
    }
    return false;
}

// The curve plotted the plain way: every whole x from the left bound to the
// right bound, with the exact value, through the real setPoint.
void plotEveryColumn(const Curve &curve, Display *display)
{
    const Parabola parabola(curve.a, curve.b, curve.c, curve.red, curve.green, curve.blue);
    Reference::renderParabola(parabola, display, Reference::displaySetPoint);
}

// Whether the family, computed in 32-bit arithmetic that wraps around, would
// light any pixel of the view.
bool wrappedFamilyShows(const View &view)
{
    const std::unique_ptr<Display> display = blackDisplay(view);
    const Bounds bounds = boundsOf(*display);
    for (quint32 i = 1; i <= quint32(FamilySize); ++i) {
        for (qint64 x = bounds.left; x <= bounds.right; ++x) {
            const quint32 wrapped = (quint32(0) - quint32(x) + i) * quint32(x);
            display->setPoint(float(x), float(qint32(wrapped)), 255, 255, 255);
        }
    }
    return anyPixelLit(*display->image);
}

// A coefficient of any size: zero, small, large or at the ends of the int range.
int randomCoefficient(QRandomGenerator &random)
{
    switch (random.bounded(6)) {
    case 0:
        return 0;
    case 1:
    case 2:
        return random.bounded(-20, 21);
    case 3:
        return random.bounded(-100000, 100001);
    case 4:
        return int(random.generate());
    default:
        return random.bounded(2) ? INT_MAX - random.bounded(3) : INT_MIN + random.bounded(3);
    }
}

// Counts its deletions; its name is "Parabola" like any other parabola.
class CountedParabola : public Parabola
{
public:
    explicit CountedParabola(int *deletions)
        : Parabola(2, 0, 1, 0, 255, 0)
        , deletions(deletions)
    {
    }
    ~CountedParabola() override { ++*deletions; }

    int *deletions;
};

// A redraw now gives exactly the raster that the canvas shows.
bool rasterIsFreshRedraw(DisplayWidget *canvas)
{
    const QImage shown = canvas->display->image->copy();
    canvas->render();
    return *canvas->display->image == shown;
}

} // namespace

Q_DECLARE_METATYPE(Curve)

class TestParabola : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void plottedPixels_data();
    void plottedPixels();
    void sameAsEveryColumn_data();
    void sameAsEveryColumn();
    void randomCurvesSameAsEveryColumn();
    void familyFarFromOrigin_data();
    void familyFarFromOrigin();
    void familyAdded_data();
    void familyAdded();
    void parabolasRemoved_data();
    void parabolasRemoved();
};

void TestParabola::construction_data()
{
    QTest::addColumn<Curve>("curve");

    QTest::newRow("family member 3") << Curve{-1, 3, 0, 255, 0, 0};
    QTest::newRow("all fields different") << Curve{2, -7, 11, 1, 2, 3};
    QTest::newRow("ends of the int range") << Curve{INT_MIN, INT_MAX, -1, 255, 128, 0};
}

void TestParabola::construction()
{
    QFETCH(Curve, curve);

    const Parabola parabola(curve.a, curve.b, curve.c, curve.red, curve.green, curve.blue);
    QCOMPARE(parabola.name, QStringLiteral("Parabola"));
    QCOMPARE(parabola.a, curve.a);
    QCOMPARE(parabola.b, curve.b);
    QCOMPARE(parabola.c, curve.c);
    QCOMPARE(parabola.red, curve.red);
    QCOMPARE(parabola.green, curve.green);
    QCOMPARE(parabola.blue, curve.blue);
}

void TestParabola::plottedPixels_data()
{
    QTest::addColumn<Curve>("curve");
    QTest::addColumn<View>("view");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QVector<QRect>>("lit");

    // Bounds -1 and 5; columns 1 to 4 are on the raster. y = -x^2 + 4x + 10
    // gives 13, 14, 13, 10, in rows 19 - y.
    QTest::newRow("every column between the bounds, in blue")
        << Curve{-1, 4, 10, 0, 0, 255} << View{5, 20, 1, 0, 0, 0} << Blue
        << QVector<QRect>{QRect(1, 6, 1, 1), QRect(2, 5, 1, 1), QRect(3, 6, 1, 1), QRect(4, 9, 1, 1)};
    // Panned by -2 both ways, world (x, y) is pixel (x + 2, 5 - y).
    QTest::newRow("member 3 through (0,0), (1,2), (2,2), (3,0) in red")
        << Curve{-1, 3, 0, 255, 0, 0} << View{8, 8, 1, 0, -2, -2} << Red
        << QVector<QRect>{QRect(2, 5, 1, 1), QRect(3, 3, 1, 1), QRect(4, 3, 1, 1), QRect(5, 5, 1, 1)};
    // Scale 4 and xOffset -3: the left bound is -1 and its block covers
    // columns -1 to 2. y = 8 - x^2 for x = -1 .. 2, rows 39 - 4y.
    QTest::newRow("left bound drawn where its block reaches the raster")
        << Curve{-1, 0, 8, 255, 0, 0} << View{12, 40, 4, 0, -3, 0} << Red
        << QVector<QRect>{QRect(1, 11, 2, 4), QRect(3, 7, 4, 4), QRect(7, 11, 4, 4), QRect(11, 23, 1, 4)};
    // Resolution 1: whole x = 1 and 2 land on columns 10 and 20, y = 2 on row 4.
    QTest::newRow("only whole x at resolution 1")
        << Curve{-1, 3, 0, 1, 2, 3} << View{30, 25, 1, 1, 0, 0} << QRgb(0xFF010203u)
        << QVector<QRect>{QRect(10, 4, 1, 1), QRect(20, 4, 1, 1)};
    // y = x^2 - 4x + 5 gives 2, 1, 2, 5 for x = 1 .. 4, rows 9 - y.
    QTest::newRow("opening upward, in green")
        << Curve{1, -4, 5, 0, 255, 0} << View{6, 10, 1, 0, 0, 0} << Green
        << QVector<QRect>{QRect(1, 7, 1, 1), QRect(2, 8, 1, 1), QRect(3, 7, 1, 1), QRect(4, 4, 1, 1)};
    QTest::newRow("view at the end of the int range")
        << Curve{-1, 1000, 0, 255, 0, 0} << View{800, 600, 1, 0, INT_MAX, 0} << Red << QVector<QRect>{};
}

void TestParabola::plottedPixels()
{
    QFETCH(Curve, curve);
    QFETCH(View, view);
    QFETCH(QRgb, colour);
    QFETCH(QVector<QRect>, lit);

    const std::unique_ptr<Display> display = blackDisplay(view);
    Parabola parabola(curve.a, curve.b, curve.c, curve.red, curve.green, curve.blue);
    parabola.render(display.get());

    const QString mismatch = rasterMismatch(*display->image, lit, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestParabola::sameAsEveryColumn_data()
{
    QTest::addColumn<Curve>("curve");
    QTest::addColumn<View>("view");

    QTest::newRow("member 500 at the initial view") << Curve{-1, 500, 0, 0, 0, 255} << View{800, 600, 1, 0, 0, 0};
    QTest::newRow("member 999 zoomed in") << Curve{-1, 999, 0, 255, 0, 0} << View{800, 600, 7, 0, 1500, 1000};
    QTest::newRow("apex at the top edge") << Curve{-1, 0, 599, 255, 0, 0} << View{800, 600, 1, 0, -400, 0};
    QTest::newRow("upward around the apex") << Curve{1, -100, 2500, 0, 255, 0} << View{800, 600, 1, 0, -350, -10};
    QTest::newRow("steep sides") << Curve{-1000, 0, 300000, 255, 255, 0} << View{800, 600, 1, 0, -400, 0};
    QTest::newRow("fine resolution and zoom") << Curve{-3, 7, 2, 0, 255, 255} << View{800, 600, 3, 2, -1200, -900};
    QTest::newRow("root far from the origin")
        << Curve{1, -200000, 0, 255, 0, 255} << View{800, 600, 1, 0, 199700, -300};
    QTest::newRow("values rounded to float near the top of the int range")
        << Curve{-1, 0, INT_MAX, 255, 0, 0} << View{800, 600, 1, 0, -400, INT_MAX - 5000};
    QTest::newRow("values beyond the int range in a view above it")
        << Curve{1, 0, INT_MAX, 255, 0, 0} << View{800, 600, 1, 0, -400, INT_MAX};
    QTest::newRow("coefficients at the ends of the int range")
        << Curve{INT_MIN, INT_MAX, INT_MIN, 255, 0, 0} << View{800, 600, 1, 0, -400, -300};
    QTest::newRow("raster narrower than a column") << Curve{-1, 3, 0, 255, 0, 0} << View{1, 600, 1, 0, 0, 0};
    QTest::newRow("empty raster") << Curve{-1, 3, 0, 255, 0, 0} << View{0, 0, 1, 0, 0, 0};
}

// Whatever the parabola leaves out is what could not have been seen.
void TestParabola::sameAsEveryColumn()
{
    QFETCH(Curve, curve);
    QFETCH(View, view);

    const std::unique_ptr<Display> rendered = blackDisplay(view);
    Parabola parabola(curve.a, curve.b, curve.c, curve.red, curve.green, curve.blue);
    parabola.render(rendered.get());

    const std::unique_ptr<Display> everyColumn = blackDisplay(view);
    plotEveryColumn(curve, everyColumn.get());

    QCOMPARE(*rendered->image, *everyColumn->image);
}

// Curves of every shape on small views, most of them placed where the curve
// passes, often with one of its points on the edge of the raster, where the
// runs of visible columns must begin and end exactly.
void TestParabola::randomCurvesSameAsEveryColumn()
{
    QRandomGenerator random(16122026);
    for (int n = 0; n < 20000; ++n) {
        const Curve curve{randomCoefficient(random), randomCoefficient(random), randomCoefficient(random), 255, 255, 0};
        const QSize size(random.bounded(1, 70), random.bounded(1, 50));
        View view{size.width(), size.height(), random.bounded(1, 6), random.bounded(0, 3), int(random.generate()),
                  int(random.generate())};
        if (n % 4 != 0) {
            // A column where the curve's value is within reach of the offsets.
            qint64 x = 0;
            double y = curve.c;
            for (int attempt = 0; attempt < 20; ++attempt) {
                const int reach = attempt < 10 ? 100000 : 10;
                const qint64 candidate = random.bounded(-reach, reach + 1);
                const double value = (double(curve.a) * double(candidate) + curve.b) * double(candidate) + curve.c;
                if (std::fabs(value) * view.scale < 2e9) {
                    x = candidate;
                    y = value;
                    break;
                }
            }
            const qint64 row = random.bounded(2) ? 0 : view.height - 1;
            view.resolution = 0;
            view.xOffset = int(qBound<qint64>(INT_MIN, x * view.scale - random.bounded(view.width), INT_MAX));
            view.yOffset = int(qBound(double(INT_MIN), y * view.scale - double(row) + random.bounded(-2, 3), double(INT_MAX)));
        }
        const std::unique_ptr<Display> rendered = blackDisplay(view);
        Parabola parabola(curve.a, curve.b, curve.c, curve.red, curve.green, curve.blue);
        parabola.render(rendered.get());

        const std::unique_ptr<Display> everyColumn = blackDisplay(view);
        plotEveryColumn(curve, everyColumn.get());
        if (*rendered->image != *everyColumn->image) {
            QFAIL(qPrintable(QStringLiteral("%1 x^2 + %2 x + %3 differs at %4x%5, scale %6, resolution %7, offsets %8, %9")
                                 .arg(curve.a)
                                 .arg(curve.b)
                                 .arg(curve.c)
                                 .arg(view.width)
                                 .arg(view.height)
                                 .arg(view.scale)
                                 .arg(view.resolution)
                                 .arg(view.xOffset)
                                 .arg(view.yOffset)));
        }
    }
}

void TestParabola::familyFarFromOrigin_data()
{
    QTest::addColumn<View>("view");

    // Each view lies where the family's values, reduced modulo 2^32, would
    // come back onto the raster. The true values are all below -2e9 there.
    QTest::newRow("x around 50,000, high above") << View{800, 600, 1, 0, 49600, 1795016996};
    QTest::newRow("x around 65,536 near y = 0") << View{800, 600, 1, 0, 65486, 0};
    QTest::newRow("x around -65,536 near y = 0") << View{800, 600, 1, 0, -65586, 0};
    QTest::newRow("x around 100,000, far below") << View{800, 600, 1, 0, 99600, -1310065708};
    QTest::newRow("x at the start of the int range") << View{800, 600, 1, 0, INT_MIN, 0};
}

// Values beyond the int range do not wrap back into the view.
void TestParabola::familyFarFromOrigin()
{
    QFETCH(View, view);
    QVERIFY2(wrappedFamilyShows(view), "the view does not show where wrapped values would land");

    const std::unique_ptr<Display> display = blackDisplay(view);
    for (int i = 1; i <= FamilySize; ++i) {
        Parabola member(-1, i, 0, i % 2 ? 255 : 0, 0, i % 2 ? 0 : 255);
        member.render(display.get());
    }
    QVERIFY2(!anyPixelLit(*display->image), "a member of the family was drawn");
}

void TestParabola::familyAdded_data()
{
    QTest::addColumn<bool>("othersFirst");

    QTest::newRow("empty scene") << false;
    QTest::newRow("behind a factor map and a point set") << true;
}

// Switching the entry on appends y = -x^2 + i x for i = 1 .. 1000, red for
// odd i and blue for even i, and redraws.
void TestParabola::familyAdded()
{
    QFETCH(bool, othersFirst);

    Session session;
    QVERIFY(QTest::qWaitForWindowExposed(&session.window));
    DisplayWidget *canvas = session.canvas();
    if (othersFirst) {
        canvas->displayObjects.append(new FactorMap);
        canvas->displayObjects.append(new PointData);
    }
    const QList<DisplayObject *> before = canvas->displayObjects;
    canvas->display->fill(int(Green));

    session.action("actionParabola")->trigger();

    QCOMPARE(canvas->displayObjects.count(), before.count() + FamilySize);
    QCOMPARE(canvas->displayObjects.mid(0, before.count()), before);
    for (int i = 1; i <= FamilySize; ++i) {
        DisplayObject *object = canvas->displayObjects.at(before.count() + i - 1);
        QCOMPARE(object->name, QStringLiteral("Parabola"));
        const auto *member = static_cast<const Parabola *>(object);
        QCOMPARE(member->a, -1);
        QCOMPARE(member->b, i);
        QCOMPARE(member->c, 0);
        QCOMPARE(member->red, i % 2 ? 255 : 0);
        QCOMPARE(member->green, 0);
        QCOMPARE(member->blue, i % 2 ? 0 : 255);
    }

    QVERIFY(rasterIsFreshRedraw(canvas));
    // At x = 1 member i has the value i - 1: (1, 2) belongs to member 3 and
    // (1, 1) to member 2, drawn over the factor map's column.
    const Display *display = canvas->display.get();
    QVERIFY(display->width > 1 && display->height > 3);
    QCOMPARE(display->image->pixel(1, display->height - 1 - 2), Red);
    QCOMPARE(display->image->pixel(1, display->height - 1 - 1), Blue);
}

void TestParabola::parabolasRemoved_data()
{
    // Built in this order: "FactorMap", "PointData", "Parabola" (a lone
    // parabola of another colour) or "family" (the entry switched on).
    QTest::addColumn<QStringList>("scene");

    QTest::newRow("only the family") << QStringList{QStringLiteral("family")};
    QTest::newRow("factor map and point set before the family")
        << QStringList{QStringLiteral("FactorMap"), QStringLiteral("PointData"), QStringLiteral("family")};
    QTest::newRow("objects on both sides of the family")
        << QStringList{QStringLiteral("PointData"), QStringLiteral("FactorMap"), QStringLiteral("family"),
                       QStringLiteral("PointData")};
    QTest::newRow("lone parabolas among the others")
        << QStringList{QStringLiteral("Parabola"), QStringLiteral("FactorMap"), QStringLiteral("family"),
                       QStringLiteral("PointData"), QStringLiteral("Parabola")};
    QTest::newRow("no parabola there") << QStringList{QStringLiteral("FactorMap"), QStringLiteral("PointData")};
    QTest::newRow("empty scene") << QStringList{};
}

// Switching the entry off deletes every parabola, keeps the other objects in
// their order, and redraws, also when there was nothing to remove.
void TestParabola::parabolasRemoved()
{
    QFETCH(QStringList, scene);

    // Outlives the session, whose canvas deletes what is left in its list.
    int deletions = 0;
    Session session;
    QVERIFY(QTest::qWaitForWindowExposed(&session.window));
    DisplayWidget *canvas = session.canvas();
    QAction *parabolaEntry = session.action("actionParabola");
    QList<DisplayObject *> others;
    int loneParabolas = 0;
    for (const QString &kind : scene) {
        if (kind == QLatin1String("family")) {
            parabolaEntry->trigger();
            continue;
        }
        DisplayObject *object = nullptr;
        if (kind == QLatin1String("FactorMap"))
            object = new FactorMap;
        else if (kind == QLatin1String("PointData"))
            object = new PointData;
        else
            object = new CountedParabola(&deletions);
        if (kind == QLatin1String("Parabola"))
            ++loneParabolas;
        else
            others.append(object);
        canvas->displayObjects.append(object);
    }
    canvas->render();
    canvas->display->fill(int(Green));

    if (parabolaEntry->isChecked())
        parabolaEntry->trigger();
    else
        session.window.actionDisplayObjectsParabola(false);

    QCOMPARE(canvas->displayObjects, others);
    QCOMPARE(deletions, loneParabolas);
    QVERIFY(rasterIsFreshRedraw(canvas));
}

QTEST_MAIN(TestParabola)

#include "tst_parabola.moc"
