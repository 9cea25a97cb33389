/*
 * Types lines into the console and checks what they do to its log, the command line, the canvas
 * and the event loop. Each test or data row works on its own Session, made in init and dropped in
 * cleanup, so text, flags and view never carry over. Expected outputs in the tables leave out the
 * greeting that begins the log, and the tests put it in front. Scene objects are appended straight
 * to the canvas, among them a counter that tells how often a command redrew it. The long listing
 * is steered from timers and signals that run while the typed line is still being handled.
 */
#include "console/consolewindow.h"
#include "console/dumpdata.h"
#include "consolewidgets.h"
#include "objects/displayobject.h"
#include "objects/factormap.h"
#include "objects/parabola.h"
#include "objects/pointdata.h"
#include "redrawcounter.h"
#include "session.h"
#include "testraster.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// The key list, line by line, as the console prints it.
const QString KeyList = QStringLiteral("\n"
                                       "command + \t--- zoom in\n"
                                       "command - \t--- zoom out\n"
                                       "option + \t--- increase resolution\n"
                                       "option - \t--- decrease resolution\n"
                                       "arrow keys --- scroll around by 10 pixels\n"
                                       "arrow keys with shift  --- scroll around by 1 pixel\n"
                                       "arrow keys with command --- scroll around by 100 pixels\n"
                                       "arrow keys with command and shift --- scroll around by 500 pixels\n"
                                       "space bar \t--- click point under crosshair\n");

// A key pressed on the canvas, count times in a row.
struct CanvasKey
{
    int key;
    int modifiers;
    // A count above one saves repeating an entry: the row with the large offset needs 2000
    // presses.
    int count;
};

// A float widened to double in general format with six significant digits.
QString real(float value)
{
    // Six digits hide what the widening brings in: 39.9 as a float is about 39.900002 as a double,
    // and still prints as 39.9.
    return QString::number(double(value), 'g', 6);
}

} // namespace

// Lets a QVector of these be a column of a test table. It has to stand at global scope, outside
// the unnamed namespace, and before the first use as a column.
Q_DECLARE_METATYPE(CanvasKey)

class TestConsoleCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void help();
    void command_data();
    void command();
    void crossHairsLeaveAndReturn();
    void clickReport_data();
    void clickReport();
    void printInfoAtStartUp();
    void printInfo_data();
    void printInfo();
    void dump_data();
    void dump();
    void longDump_data();
    void longDump();
    void quit_data();
    void quit();

private:
    std::unique_ptr<Session> session;
};

void TestConsoleCommands::init()
{
    session = std::make_unique<Session>();
    // QtTest runs init before each data row as well as each plain test, and skips the test body
    // when this check fails. The tests go on to read the canvas size and raster and to send it
    // keys and presses, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&session->window));
}

void TestConsoleCommands::cleanup()
{
    // Runs after a failed test too. Emptying the pointer here destroys the old session before init
    // builds the next; the assignment in init alone would build the new one while the old still
    // lived.
    session.reset();
}

void TestConsoleCommands::help()
{
    session->enter(QStringLiteral("h"));

    // The whole log is compared, so the empty lines around the list and the tabs in it count, and
    // so would anything printed besides it.
    QCOMPARE(session->log(), Greeting
                 + QStringLiteral("\n"
                                  "help/h/?\tfor list of commands\n"
                                  "keys\tprints a list of keystrokes\n"
                                  "q\tquit application\n"
                                  "dump\tdump data points\n"
                                  "p\tprint various pieces of debug information\n"
                                  "toggle\ttoggle/t showCrossHairs/sch\n"
                                  "toggle\ttoggle/t showClickPoints/scp\n"
                                  "\n"));
    QVERIFY(session->commandLine()->text().isEmpty());
}

void TestConsoleCommands::command_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("lineAfter");
    QTest::addColumn<bool>("crossHairs");
    QTest::addColumn<bool>("clickPoints");
    // The flag columns hold the state after the last line, and redraws is the total over all the
    // lines of the row.
    QTest::addColumn<int>("redraws");

    // lines are typed one after another, each ended by Return; output is all
    // they add to the log; lineAfter is what the command line holds at the end.
    const QString crossHairsOff = QStringLiteral("showCrossHairs: 0\n");
    const QString crossHairsOn = QStringLiteral("showCrossHairs: 1\n");
    const QString clickPointsOff = QStringLiteral("showClickPoints: 0\n");
    const QString clickPointsOn = QStringLiteral("showClickPoints: 1\n");

    QTest::newRow("keys prints the empty line and the nine key lines")
        << QStringList{"keys"} << KeyList << QString() << true << true << 0;
    QTest::newRow("keys ignores its argument")
        << QStringList{"keys extra"} << KeyList << QString() << true << true << 0;
    QTest::newRow("keys with an empty argument")
        << QStringList{"keys "} << KeyList << QString() << true << true << 0;
    QTest::newRow("keys twice prints the list twice")
        << QStringList{"keys", "keys"} << KeyList + KeyList << QString() << true << true << 0;

    QTest::newRow("toggle sch switches the crosshairs off")
        << QStringList{"toggle sch"} << crossHairsOff << QString() << false << true << 1;
    // Two lines, so both reports are logged in order, 0 and then 1; the flag ends where it began
    // and the canvas is drawn twice.
    QTest::newRow("toggle sch again switches them back on")
        << QStringList{"toggle sch", "toggle sch"} << crossHairsOff + crossHairsOn << QString() << true << true << 2;
    QTest::newRow("t sch, the alias of the command")
        << QStringList{"t sch"} << crossHairsOff << QString() << false << true << 1;
    QTest::newRow("long flag name reports the same")
        << QStringList{"toggle showCrossHairs"} << crossHairsOff << QString() << false << true << 1;
    QTest::newRow("long name then alias toggle the same flag")
        << QStringList{"t showCrossHairs", "toggle sch"} << crossHairsOff + crossHairsOn << QString() << true
        << true << 2;
    // The flag does not change the picture, as crossHairsLeaveAndReturn checks, yet the redraw is
    // still expected.
    QTest::newRow("t scp switches click points off and still redraws")
        << QStringList{"t scp"} << clickPointsOff << QString() << true << false << 1;
    QTest::newRow("toggle showClickPoints twice")
        << QStringList{"toggle showClickPoints", "t scp"} << clickPointsOff + clickPointsOn << QString() << true
        << true << 2;
    QTest::newRow("one flag after the other, each reported by its own name")
        << QStringList{"t scp", "t sch"} << clickPointsOff + crossHairsOff << QString() << false << false << 2;
    QTest::newRow("words after the flag are ignored")
        << QStringList{"toggle sch scp"} << crossHairsOff << QString() << false << true << 1;
    QTest::newRow("trailing space after the flag")
        << QStringList{"toggle scp "} << clickPointsOff << QString() << true << false << 1;

    // From here to the dump rows the lines are ones the console does not carry out: no output, no
    // redraw, both flags still on. The text then stays in the command line as typed, whereas a
    // line that was carried out leaves it empty.
    QTest::newRow("toggle alone does nothing and stays")
        << QStringList{"toggle"} << QString() << QStringLiteral("toggle") << true << true << 0;
    QTest::newRow("t alone does nothing and stays")
        << QStringList{"t"} << QString() << QStringLiteral("t") << true << true << 0;
    QTest::newRow("flag alias in other capitals does nothing")
        << QStringList{"toggle SCH"} << QString() << QStringLiteral("toggle SCH") << true << true << 0;
    QTest::newRow("long flag name in other capitals does nothing")
        << QStringList{"t showcrosshairs"} << QString() << QStringLiteral("t showcrosshairs") << true << true << 0;
    // The flag word is what lies between the two spaces, which is nothing, so sch is not taken for
    // it.
    QTest::newRow("two spaces give an empty flag word")
        << QStringList{"toggle  sch"} << QString() << QStringLiteral("toggle  sch") << true << true << 0;
    QTest::newRow("toggle with an empty flag word")
        << QStringList{"toggle "} << QString() << QStringLiteral("toggle ") << true << true << 0;
    QTest::newRow("part of a flag word does nothing")
        << QStringList{"toggle sc"} << QString() << QStringLiteral("toggle sc") << true << true << 0;
    QTest::newRow("flag word given as the command does nothing")
        << QStringList{"sch"} << QString() << QStringLiteral("sch") << true << true << 0;
    QTest::newRow("command word in other capitals does nothing")
        << QStringList{"Toggle sch"} << QString() << QStringLiteral("Toggle sch") << true << true << 0;

    // The scene holds only the redraw counter here. Unlike the rows above, the command is carried
    // out, and the empty command line is what tells the two apart.
    QTest::newRow("dump with no point data prints nothing and clears the line")
        << QStringList{"dump"} << QString() << QString() << true << true << 0;
    QTest::newRow("dump ignores its argument")
        << QStringList{"dump all"} << QString() << QString() << true << true << 0;
}

void TestConsoleCommands::command()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, output);
    QFETCH(QString, lineAfter);
    QFETCH(bool, crossHairs);
    QFETCH(bool, clickPoints);
    QFETCH(int, redraws);

    // Added once the session is up, so the drawing done at start-up is not counted, only what the
    // lines cause.
    auto *counter = new RedrawCounter;
    session->canvas()->displayObjects.append(counter);

    for (const QString &line : qAsConst(lines))
        session->enter(line);

    QCOMPARE(session->log(), Greeting + output);
    QCOMPARE(session->commandLine()->text(), lineAfter);
    QCOMPARE(session->canvas()->showCrossHairs, crossHairs);
    QCOMPARE(session->canvas()->showClickPoints, clickPoints);
    QCOMPARE(counter->count, redraws);
    // The counter is still the only object: no command in the table adds to the scene or takes
    // from it.
    QCOMPARE(session->canvas()->displayObjects.size(), 1);
}

void TestConsoleCommands::crossHairsLeaveAndReturn()
{
    const QImage &raster = *session->canvas()->display->image;
    const int width = session->canvas()->display->width;
    const int height = session->canvas()->display->height;
    // Sizes above 2 keep width / 2 - 1 and height / 2 - 1, used below, inside the raster.
    QVERIFY(width > 2 && height > 2);
    // The crosshairs: one full column and one full row, crossing near the centre.
    const int crossHairPixels = width + height - 1;
    // On an 800 x 600 canvas that makes 1399 pixels, the one where the lines cross being counted
    // once.
    QCOMPARE(countPixels(raster, Yellow), crossHairPixels);
    // For 800 x 600 these are column 399 and row 299, sampled at the top and left edges, away from
    // the crossing, so that one pixel speaks for the column and the other for the row.
    QCOMPARE(raster.pixel(width / 2 - 1, 0), Yellow);
    QCOMPARE(raster.pixel(0, height / 2 - 1), Yellow);
    // This has to be a copy: raster refers to the live image, which the commands below draw into
    // again, and comparing it with itself would prove nothing.
    const QImage withCrossHairs = raster.copy();

    session->enter(QStringLiteral("toggle sch"));
    QCOMPARE(countPixels(raster, Yellow), 0);
    // The scene has no objects, so without the crosshairs the whole raster is background.
    QCOMPARE(countPixels(raster, Black), width * height);

    session->enter(QStringLiteral("t sch"));
    QCOMPARE(raster, withCrossHairs);

    // Switching click points off leaves the picture as it was.
    session->enter(QStringLiteral("t scp"));
    QCOMPARE(raster, withCrossHairs);
}

void TestConsoleCommands::clickReport_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("reported");

    QTest::newRow("a press prints its point at start-up") << QStringList() << true;
    QTest::newRow("with click points off a press prints nothing") << QStringList{"t scp"} << false;
    QTest::newRow("switched on again, a press prints again") << QStringList{"t scp", "toggle scp"} << true;
    QTest::newRow("crosshairs off does not stop the report") << QStringList{"t sch"} << true;
}

void TestConsoleCommands::clickReport()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, reported);

    for (const QString &line : qAsConst(lines))
        session->enter(line);
    // Taken after the lines have been entered, since each toggle logs a report of its own that is
    // not part of what the press adds.
    const QString before = session->log();

    // At the initial view pixel (10, 20) shows the world point (10, height - 21).
    const QPoint pixel(10, 20);
    QTest::mousePress(session->canvas(), Qt::LeftButton, Qt::NoModifier, pixel);
    QTest::mouseRelease(session->canvas(), Qt::LeftButton, Qt::NoModifier, pixel);

    // Pixel rows count down from the top and world y counts up from the bottom: with a height of
    // 600, row 20 is 600 - 1 - 20 = 579. The comparison allows one such line for press and release
    // together.
    const QString point =
        QStringLiteral("10,") + QString::number(session->canvas()->display->height - 21) + QLatin1Char('\n');
    QCOMPARE(session->log(), before + (reported ? point : QString()));
}

void TestConsoleCommands::printInfoAtStartUp()
{
    // The canvas has whatever size the window gave it, so the expected centre is worked out from
    // the display rather than written down as in printInfo_data.
    const Display *display = session->canvas()->display.get();
    QCOMPARE(display->width, session->canvas()->width());
    QCOMPARE(display->height, session->canvas()->height());
    QVERIFY(display->width > 0 && display->height > 0);

    session->enter(QStringLiteral("p"));

    // The centre pixel ((width - 1) / 2, (height - 1) / 2) at the initial view.
    const int centreX = (display->width - 1) / 2;
    // For a height of 600 this is 599 - 299 = 300, and for a width of 800 centreX is 399, the
    // centre that the rows of printInfo_data start from.
    const int centreY = display->height - 1 - (display->height - 1) / 2;
    const QString head = QStringLiteral("scale: 1\nresolution: 0\nxOffset:0 yOffset:0\ncenter point: ");
    QCOMPARE(session->log(), Greeting + head + QString::number(centreX) + QLatin1Char(',') + QString::number(centreY)
                 + QLatin1Char('\n'));
    // The same log is checked a second time, now against the display's own centre. The first check
    // would miss nothing printed, but this one also ties the getters to the arithmetic above.
    QCOMPARE(session->log(), Greeting + head + real(display->getScreenCenterX()) + QLatin1Char(',')
                 + real(display->getScreenCenterY()) + QLatin1Char('\n'));
    QVERIFY(session->commandLine()->text().isEmpty());
}

void TestConsoleCommands::printInfo_data()
{
    QTest::addColumn<QVector<CanvasKey>>("keys");
    QTest::addColumn<QString>("output");

    // On an 800 x 600 canvas, after the keys have been pressed on it.
    const int none = int(Qt::NoModifier);
    const int alt = int(Qt::AltModifier);
    // An arrow key with both modifiers scrolls by 500 pixels, a plain one by 10.
    const int fast = int(Qt::ControlModifier | Qt::ShiftModifier);

    QTest::newRow("initial view")
        << QVector<CanvasKey>()
        << QStringLiteral("scale: 1\nresolution: 0\nxOffset:0 yOffset:0\ncenter point: 399,300\n");
    QTest::newRow("zoomed in once, the centre stays")
        << QVector<CanvasKey>{{Qt::Key_Equal, none, 1}}
        << QStringLiteral("scale: 2\nresolution: 0\nxOffset:400 yOffset:300\ncenter point: 399,300\n");
    // Each step in adds half the canvas to the offsets, 400 and 300, so they stand at 800 and 600
    // at scale 3 and the centre keeps its place.
    QTest::newRow("zoomed in twice")
        << QVector<CanvasKey>{{Qt::Key_Equal, none, 2}}
        << QStringLiteral("scale: 3\nresolution: 0\nxOffset:800 yOffset:600\ncenter point: 399,300\n");
    QTest::newRow("zoomed in and out again")
        << QVector<CanvasKey>{{Qt::Key_Equal, none, 1}, {Qt::Key_Minus, none, 1}}
        << QStringLiteral("scale: 1\nresolution: 0\nxOffset:0 yOffset:0\ncenter point: 399,300\n");
    QTest::newRow("resolution 1 gives a decimal centre")
        << QVector<CanvasKey>{{Qt::Key_Equal, alt, 1}}
        << QStringLiteral("scale: 1\nresolution: 1\nxOffset:0 yOffset:0\ncenter point: 39.9,30\n");
    // Each step of resolution divides the centre by ten: 399 and 300 become 39.9 and 30 after one,
    // and 0.0000399 and 0.00003 after seven. General format turns to exponents below 0.0001.
    QTest::newRow("resolution 7 switches the centre to exponent notation")
        << QVector<CanvasKey>{{Qt::Key_Equal, alt, 7}}
        << QStringLiteral("scale: 1\nresolution: 7\nxOffset:0 yOffset:0\ncenter point: 3.99e-05,3e-05\n");
    // The centre moves with the offsets: 399 - 500 = -101 and 300 - 10 = 290.
    QTest::newRow("negative offsets, no space after either colon")
        << QVector<CanvasKey>{{Qt::Key_Left, fast, 1}, {Qt::Key_Down, none, 1}}
        << QStringLiteral("scale: 1\nresolution: 0\nxOffset:-500 yOffset:-10\ncenter point: -101,290\n");
    // 2000 presses of 500 pixels make 1000000. The offset is a whole number and prints in full;
    // the centre, 1000399, has seven digits, so six significant ones give 1.0004e+06.
    QTest::newRow("large offset in decimal, large centre in exponent notation")
        << QVector<CanvasKey>{{Qt::Key_Right, fast, 2000}}
        << QStringLiteral("scale: 1\nresolution: 0\nxOffset:1000000 yOffset:0\ncenter point: 1.0004e+06,300\n");
}

void TestConsoleCommands::printInfo()
{
    QFETCH(QVector<CanvasKey>, keys);
    QFETCH(QString, output);

    // The rows hold for this size only, and the display has to follow the resize at once, before
    // the first key.
    session->canvas()->resize(800, 600);
    QCOMPARE(session->canvas()->display->width, 800);
    QCOMPARE(session->canvas()->display->height, 600);
    for (const CanvasKey &press : qAsConst(keys)) {
        for (int i = 0; i < press.count; ++i)
            QTest::keyClick(session->canvas(), Qt::Key(press.key), Qt::KeyboardModifiers(press.modifiers));
    }
    // Checked again after the keys, since another size would shift the offsets and the centre and
    // make the text comparison misleading.
    QCOMPARE(session->canvas()->display->width, 800);
    // Added after the keys, whose own redraws are not what is being counted.
    auto *counter = new RedrawCounter;
    session->canvas()->displayObjects.append(counter);

    session->enter(QStringLiteral("p"));

    QCOMPARE(session->log(), Greeting + output);
    QVERIFY(session->commandLine()->text().isEmpty());
    // The view state is only read, the canvas not redrawn.
    QCOMPARE(counter->count, 0);
}

void TestConsoleCommands::dump_data()
{
    QTest::addColumn<QStringList>("scene");
    QTest::addColumn<QList<QVector<QPointF>>>("pointSets");
    QTest::addColumn<QString>("output");

    // scene names the objects in list order; each "PointData" takes the next
    // of pointSets, its coordinates narrowed to float.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Shared by the rows whose scene is just two point sets.
    const QStringList two{"PointData", "PointData"};

    QTest::newRow("an empty point set prints nothing")
        << QStringList{"PointData"} << QList<QVector<QPointF>>{{}} << QString();
    QTest::newRow("one line per point, in file order, not sorted")
        << QStringList{"PointData"} << QList<QVector<QPointF>>{{{3, 4}, {-1, 2}, {0, 0}}}
        << QStringLiteral("3,4\n-1,2\n0,0\n");
    QTest::newRow("two sets: every point of the first, then of the second")
        << two << QList<QVector<QPointF>>{{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}, {9, 10}}}
        << QStringLiteral("1,2\n3,4\n5,6\n7,8\n9,10\n");
    // The values sit on both sides of the switches in general format: 100000 still fits six digits
    // while 1000000 becomes 1e+06, and 0.0001 stays decimal while 0.00001 becomes 1e-05. Narrowing
    // 123456789 to float moves it to 123456792, which the six digits do not show.
    QTest::newRow("six significant digits, then exponent notation")
        << two
        << QList<QVector<QPointF>>{{{1234567, 0.0000123}, {100000, 1000000}},
                                   {{0.0001, 0.00001}, {-0.5, 1.0 / 3.0}, {123456789, -2.5e-7}}}
        << QStringLiteral("1.23457e+06,1.23e-05\n100000,1e+06\n0.0001,1e-05\n-0.5,0.333333\n"
                          "1.23457e+08,-2.5e-07\n");
    // Float has infinities and NaN of its own, so the narrowing keeps them.
    QTest::newRow("infinite and NaN coordinates")
        << two << QList<QVector<QPointF>>{{{inf, 1}}, {{nan, -inf}, {2, nan}}}
        << QStringLiteral("inf,1\nnan,-inf\n2,nan\n");
    QTest::newRow("other objects in between are skipped")
        << QStringList{"FactorMap", "PointData", "Parabola", "RedrawCounter", "PointData", "FactorMap"}
        << QList<QVector<QPointF>>{{{1, 1}}, {{2, 2}}} << QStringLiteral("1,1\n2,2\n");
    QTest::newRow("an empty set between two others adds nothing")
        << QStringList{"PointData", "PointData", "PointData"} << QList<QVector<QPointF>>{{{1, 1}}, {}, {{2, 2}}}
        << QStringLiteral("1,1\n2,2\n");
}

void TestConsoleCommands::dump()
{
    QFETCH(QStringList, scene);
    QFETCH(QList<QVector<QPointF>>, pointSets);
    QFETCH(QString, output);

    // Index of the set that the next PointData takes; the other kinds of object do not move it.
    int next = 0;
    for (const QString &kind : qAsConst(scene)) {
        if (kind == QLatin1String("FactorMap")) {
            session->canvas()->displayObjects.append(new FactorMap);
        } else if (kind == QLatin1String("Parabola")) {
            session->canvas()->displayObjects.append(new Parabola(-1, 1, 0, 255, 0, 0));
        } else if (kind == QLatin1String("RedrawCounter")) {
            session->canvas()->displayObjects.append(new RedrawCounter);
        } else {
            // Any name not matched above lands here and uses up a set, so a row needs exactly as
            // many sets as it has such names.
            auto *data = new PointData;
            for (const QPointF &point : pointSets.at(next))
                data->points.push_back({float(point.x()), float(point.y())});
            ++next;
            session->canvas()->displayObjects.append(data);
        }
    }
    // Catches a row with sets left over, which would otherwise go unlisted without a word.
    QCOMPARE(next, pointSets.size());
    // Draws the scene once, infinite and NaN points included, so that the dump is checked on
    // objects that have already been drawn.
    session->canvas()->render();

    session->enter(QStringLiteral("dump"));

    QCOMPARE(session->log(), Greeting + output);
    QVERIFY(session->commandLine()->text().isEmpty());
    QCOMPARE(session->canvas()->displayObjects.size(), scene.size());
}

namespace {

// Memory that runs low after the listing's second append.
int memoryAsked = 0;
qint64 memoryRunningLow()
{
    // The first two calls answer with 2^40, and from the third on the answer is one below the
    // reserve. The count has to live outside the function, so longDump sets it back to zero for
    // each row.
    return ++memoryAsked > 2 ? DumpData::MemoryReserve - 1 : qint64(1) << 40;
}

qint64 memoryUnknown()
{
    // The rows that use this are not expected to stop for memory, so the listing has to read -1 as
    // unknown and not as low.
    return -1;
}

// What the user does while a long listing runs.
enum class DumpAnswer {
    // Lets it run.
    None,
    // Clicks Cancel once the dialog is up.
    Cancel,
    // Presses Escape once the dialog is up.
    Escape,
    // Clicks Cancel as the last lines go out, after the listing last told
    // its progress.
    LateCancel,
};

// Empty where the texts are the same; else where they part, and how.
QString textMismatch(const QString &got, const QString &expected)
{
    if (got == expected)
        return QString();
    // Steps over the common start: "1,2" and "1,3" part at character 2. Where one text is the
    // beginning of the other, this ends at the shorter one's length and its excerpt comes out
    // empty. The excerpts keep the message short for listings of several hundred thousand lines.
    int at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return QStringLiteral("%1 characters, %2 expected; from character %3 \"%4\", \"%5\" expected")
        .arg(got.size())
        .arg(expected.size())
        .arg(at)
        .arg(got.mid(at, 40), expected.mid(at, 40));
}

} // namespace

Q_DECLARE_METATYPE(DumpAnswer)

void TestConsoleCommands::longDump_data()
{
    QTest::addColumn<DumpAnswer>("answer");
    QTest::addColumn<bool>("lowMemory");

    QTest::newRow("left to finish, every point is listed") << DumpAnswer::None << false;
    QTest::newRow("cancelled, the listing stops where it is and says so") << DumpAnswer::Cancel << false;
    QTest::newRow("Escape cancels, and the listing says so") << DumpAnswer::Escape << false;
    QTest::newRow("Cancel as the last lines go out still counts") << DumpAnswer::LateCancel << false;
    // Nobody cancels in this row, so the shortage alone has to end the listing.
    QTest::newRow("memory runs low: the listing stops and says so") << DumpAnswer::None << true;
}

// A long listing shows its progress in the dialog of long work; Cancel or
// Escape there stops it, what it printed until then stays, whole lines from
// the start, and the log ends with the line that says it was cancelled. A
// listing left to finish logs its points and nothing more.
void TestConsoleCommands::longDump()
{
    // More than the 3 * 65536 = 196608 lines after which the low-memory row stops, and below
    // 1000000, so that each coordinate prints as a plain whole number and the listing built here
    // from ints matches the one made from floats.
    constexpr int Points = 300000;
    auto *data = new PointData;
    QString listing;
    for (int i = 0; i < Points; ++i) {
        data->points.push_back({float(i), float(i % 7)});
        listing += QStringLiteral("%1,%2\n").arg(i).arg(i % 7);
    }
    session->canvas()->displayObjects.append(data);
    DumpData *dump = nullptr;
    // The command is found by its name, and the cast below rests on that: whatever is called dump
    // has to be a DumpData.
    for (ConsoleCommand *command : qAsConst(session->console()->commands)) {
        if (command->name == QLatin1String("dump"))
            dump = static_cast<DumpData *>(command);
    }
    QVERIFY(dump);
    // No delay, so the dialog comes up however quickly the listing gets on.
    dump->progressDelay = 0;

    QFETCH(DumpAnswer, answer);
    QFETCH(bool, lowMemory);
    // The count outlives a row, and one left over would make memory run low too early.
    memoryAsked = 0;
    dump->memoryLeft = lowMemory ? memoryRunningLow : memoryUnknown;
    QString title;
    QTimer driver;
    driver.setInterval(1);
    // Ticks while enter is still busy with the listing, whenever the dialog lets events through.
    // Until the dialog is up there is no active modal widget, and the timer simply tries again.
    connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before anything is answered: the wait for Escape below runs events itself, and a
        // live timer would enter this function again from inside it.
        driver.stop();
        title = dialog->windowTitle();
        if (answer == DumpAnswer::Cancel) {
            dialog->findChild<QPushButton *>()->click();
        } else if (answer == DumpAnswer::Escape) {
            // The listing waits here, inside the dialog's handling of
            // events, until the dialog is the active window and keys reach
            // it. The dialog counts as active as soon as the console it
            // stands over is, so the wait is for the dialog itself.
            dialog->activateWindow();
            // If the dialog never becomes active no key is sent; the listing then runs to its end
            // and the check for the cancelled line fails.
            if (!QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }))
                return;
            // Sent where a typed key would go, to the widget with the focus, or to the dialog when
            // none has it.
            QWidget *input = dialog->focusWidget();
            QTest::keyClick(input ? input : dialog, Qt::Key_Escape);
        }
    });
    // Has to be started before the line is entered, since enter does not return until the listing
    // is over.
    driver.start();
    // The click comes in as the log takes the last point, after the listing
    // last told its progress: only what the dialog does at the end sees it.
    const QString lastLine = QStringLiteral("%1,%2").arg(Points - 1).arg((Points - 1) % 7);
    bool lateClick = false;
    QPlainTextEdit *log = logView(session->console());
    // The driver is the context object, so the connection ends with this test. The log lives on
    // until cleanup, when the locals captured here by reference are gone.
    connect(log, &QPlainTextEdit::textChanged, &driver, [&] {
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        // The text ends with a line feed, so the last block is empty and the line before it is the
        // last one printed, here "299999,0". Without the lateClick test, further changes to the
        // log would queue more clicks.
        if (answer != DumpAnswer::LateCancel || lateClick || !dialog
            || log->document()->lastBlock().previous().text() != lastLine)
            return;
        lateClick = true;
        // Queued, so that the click runs when events are next handled and not in the middle of the
        // append that set off this signal.
        QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(), &QPushButton::click, Qt::QueuedConnection);
    });
    session->enter(QStringLiteral("dump"));

    // Still empty if the dialog never showed, so this also proves that the listing put it up.
    QCOMPARE(title, QStringLiteral("Dump"));
    QVERIFY(session->commandLine()->text().isEmpty());
    // Guards the late row against passing without its click, and the others against getting one.
    QCOMPARE(lateClick, answer == DumpAnswer::LateCancel);
    const QString text = session->log();
    QVERIFY(text.startsWith(Greeting));
    const QString printed = text.mid(Greeting.size());
    QString expected = listing;
    // Sections 0 to 196607 are the first 196608 lines, and the flag keeps the line feed after the
    // last of them, so that the message starts on a line of its own.
    if (lowMemory) {
        // Three appends of points, then the line that says why it stopped.
        expected = listing.section(QLatin1Char('\n'), 0, 3 * 65536 - 1, QString::SectionIncludeTrailingSep)
            + QStringLiteral("dump stopped: not enough memory for more lines\n");
    } else if (answer != DumpAnswer::None) {
        const QString cancelled = QStringLiteral("dump cancelled\n");
        QVERIFY2(printed.endsWith(cancelled), qPrintable(printed.right(40)));
        // What was listed before the message. It may be empty, if the cancel came before the first
        // append; otherwise it has to end in whole lines.
        const QString points = printed.chopped(cancelled.size());
        QVERIFY(points.isEmpty() || points.endsWith(QLatin1Char('\n')));
        // A late cancel comes when all the points are out, so the listing is complete and yet ends
        // with the message; an earlier one has to leave it short.
        QVERIFY2(answer == DumpAnswer::LateCancel ? points.size() == listing.size() : points.size() < listing.size(),
                 qPrintable(QStringLiteral("%1 of %2 characters listed").arg(points.size()).arg(listing.size())));
        // Cutting the full listing to the printed length makes the comparison below a check that
        // the points are the first ones, in order.
        expected = listing.left(points.size()) + cancelled;
    }
    const QString difference = textMismatch(printed, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestConsoleCommands::quit_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("q") << QStringLiteral("q");
    QTest::newRow("q followed by further words") << QStringLiteral("q more words");
    QTest::newRow("q followed by a space") << QStringLiteral("q ");
}

void TestConsoleCommands::quit()
{
    QFETCH(QString, line);

    // Not empty to begin with, so that the check for an empty command line fails if the line was
    // never entered.
    QString lineAfter = QStringLiteral("not typed");
    // Entered from inside the event loop, because asking an application to quit before exec has
    // started has no effect.
    QTimer::singleShot(0, session->console(), [&] {
        session->enter(line);
        lineAfter = session->commandLine()->text();
    });
    // Gives up, with a status no quit uses, should the line not end the loop.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);

    QCOMPARE(QCoreApplication::exec(), 0);
    // A single-shot timer stays active until it fires, so this shows that the typed line ended the
    // loop and not the guard.
    QVERIFY(guard.isActive());
    QCOMPARE(lineAfter, QString());
    QCOMPARE(session->log(), Greeting);
    // The window is still open, so the loop did not end through its last window closing.
    QVERIFY(session->window.isVisible());
}

// The tests use widgets and so need the full QApplication that this macro makes.
QTEST_MAIN(TestConsoleCommands)
#include "tst_consolecommands.moc"
