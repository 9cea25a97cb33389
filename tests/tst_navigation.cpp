/*
 * Drives a canvas widget with synthetic key and mouse events and checks how its view, redraw
 * count, printed output and passed-on keys respond. The data tables hold starting views and
 * expected results, worked out by hand for an 800 x 600 or 801 x 601 raster. Key cases, apart from
 * the held-key and zoom-and-back tests, go through one shared helper that builds a new canvas,
 * sets the view, sends one key and compares the outcome. Mouse and repeated-key tests use the same
 * canvas fixture directly. The starting view has to be set before the input is sent, because
 * setting it also zeroes the redraw counter that the checks rely on.
 */
#include "canvas.h"
#include "consolewidgets.h"
#include "redrawcounter.h"
#include "testview.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest>

#include <climits>

namespace {

// A view of the 800 x 600 canvas most cases use, and of the 801 x 601 one
// whose middle falls between pixels.
View even(int scale, int resolution, int xOffset, int yOffset)
{
    // The values are filled in by position, so even(2, 4, 5, 6) means scale 2, resolution 4, x
    // offset 5 and y offset 6. All are ints, so swapped arguments still compile.
    return View{800, 600, scale, resolution, xOffset, yOffset};
}

// Half of 801 is 400.5 and half of 601 is 300.5, so zooming about the centre leaves half pixels
// here, and the rounding of the new offsets becomes visible.
View odd(int scale, int resolution, int xOffset, int yOffset)
{
    return View{801, 601, scale, resolution, xOffset, yOffset};
}

// Stands in for the main window: keeps every key that the canvas passes on.
class MainWindowStandIn : public QWidget
{
public:
    // Kept in order of arrival. QTest::keyClick also sends presses for the modifier keys
    // themselves, so with modifiers held the list can contain more than the key under test.
    QList<int> passedKeys;

protected:
    // The base class is not called and the event is not ignored, so a key that reaches this window
    // stops here.
    void keyPressEvent(QKeyEvent *event) override { passedKeys.append(event->key()); }
};

// A canvas in a window that keeps the keys passed on, linked to a console,
// with a redraw counter in its scene and the focus.
struct NavigationCanvas : CanvasIn<MainWindowStandIn>
{
    // The base is constructed first, so the widget already exists when the body adds the counter
    // to its scene. The default size matches even(), which the tests that build a canvas without a
    // size depend on.
    explicit NavigationCanvas(const QSize &size = QSize(800, 600))
        : CanvasIn(size, ConsoleLink::Linked)
        , counter(new RedrawCounter)
    {
        widget->displayObjects.append(counter);
        widget->setFocus();
    }

    View view() const { return viewOf(*display()); }

    // The view fields as earlier keys or the console left them; the redraw
    // that made them is not counted.
    void setView(const View &view)
    {
        // The order matters: rendering after the fields are written brings the raster in line with
        // them, and zeroing the count last leaves only redraws caused by the input that follows.
        // Zeroing before the render would make every expected count one too low.
        setViewFields(display(), view);
        widget->render();
        counter->count = 0;
    }

    // What has been printed since the console opened.
    QString printed() const
    {
        // The greeting is cut off so that expected strings hold only the reports. If it is
        // missing, the marker put in front makes the comparison fail even in cases that expect
        // nothing to be printed, instead of letting an empty log pass.
        const QString text = log();
        if (!text.startsWith(Greeting))
            return QStringLiteral("<no greeting> ") + text;
        return text.mid(Greeting.size());
    }

    // Mouse events are built by hand: QTest's mouse functions take (0, 0)
    // for the middle of the widget, and their moves carry no button.
    void mouse(QEvent::Type type, const QPointF &position, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The global position is derived from the widget's own origin so that both positions in
        // the event describe the same point. Fractions are kept, which the click between pixels
        // needs.
        const QPointF global = QPointF(widget->mapToGlobal(QPoint(0, 0))) + position;
        QMouseEvent event(type, position, global, button, buttons, Qt::NoModifier);
        // sendEvent delivers synchronously, so the event can live on the stack and its effects can
        // be checked as soon as this returns.
        QCoreApplication::sendEvent(widget, &event);
    }

    void press(const QPointF &position, Qt::MouseButton button)
    {
        // The buttons argument is the state after the event, so a press includes the button that
        // has just gone down.
        mouse(QEvent::MouseButtonPress, position, button, button);
    }

    void release(const QPointF &position, Qt::MouseButton button)
    {
        // By the same convention a release no longer lists the button. This assumes that only one
        // button is down at a time.
        mouse(QEvent::MouseButtonRelease, position, button, Qt::NoButton);
    }

    // The events that the window system delivers for a double click.
    void doubleClick(const QPointF &position, Qt::MouseButton button)
    {
        // The second press arrives as a double-click event instead of a press event. A canvas that
        // handled only plain presses would report once, where the double click case expects two
        // lines.
        press(position, button);
        release(position, button);
        mouse(QEvent::MouseButtonDblClick, position, button, button);
        release(position, button);
    }

    void move(const QPointF &position, Qt::MouseButtons held)
    {
        // A move has no button that caused it, so the first button is NoButton and the held ones
        // go in the state. Passing NoButton as held simulates a pointer that merely hovers.
        mouse(QEvent::MouseMove, position, Qt::NoButton, held);
    }

    // The same object that the constructor appended to the scene, kept here so that tests can read
    // and reset its count.
    RedrawCounter *counter;
};

// One key pressed on a canvas of the size of the view before it, and all
// that the key may change: the view, the redraws, the keys passed on and
// what is printed.
struct KeyCase
{
    // Its width and height also set the size of the canvas, so a case picks its raster through the
    // view it starts from.
    View before;
    bool clickPoints;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    View after;
    // True stands for exactly one redraw, false for none. The cases are brace-initialised by
    // position, and this flag sits next to another bool, so swapping the two would compile without
    // complaint.
    bool redrawn;
    bool passedOn;
    QString printed;
};

// Lets one table cover single and double clicks; clickReport() turns the value into the matching
// sequence of events.
enum class Gesture { Press, DoubleClick };

} // namespace

// QTest columns store their values as QVariant, which needs these types known to the meta-type
// system. The macro has to be used at global scope, hence its place after the unnamed namespace is
// closed.
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(Qt::MouseButton)

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs the private slots as test functions and calls the slot with the same name plus
    // _data first to fill the table. The two names therefore have to change together.
    void scrolling_data();
    void scrolling();
    void zoom_data();
    void zoom();
    void resolution_data();
    void resolution();
    void reset_data();
    void reset();
    void centreReport_data();
    void centreReport();
    void keysPassedOn_data();
    void keysPassedOn();
    void heldKey_data();
    void heldKey();
    void spaceAfterZoomKeepsTheCentre();
    void clickReport_data();
    void clickReport();
    void drag_data();
    void drag();

private:
    // Kept out of the slots so that QTest does not try to run it as a test of its own.
    void pressKey(const KeyCase &keyCase);
};

// Builds a new canvas for every case, so no view, count or log carries over between rows. QCOMPARE
// returns only from this function when it fails, so callers make this their last statement and
// nothing runs on after a failure.
void TestNavigation::pressKey(const KeyCase &keyCase)
{
    const QSize size(keyCase.before.width, keyCase.before.height);
    NavigationCanvas canvas(size);
    // The expected offsets and points are worked out from this exact size, so a window that did
    // not take it would make the later comparisons meaningless.
    QCOMPARE(canvas.widget->size(), size);
    canvas.widget->showClickPoints = keyCase.clickPoints;
    canvas.setView(keyCase.before);

    // Sends a press and a release, so the single redraw expected below also shows that the release
    // causes none.
    QTest::keyClick(canvas.widget, keyCase.key, keyCase.modifiers);

    QCOMPARE(canvas.view(), keyCase.after);
    QCOMPARE(canvas.counter->count, keyCase.redrawn ? 1 : 0);
    // Looks for the key instead of comparing the whole list, because presses of held modifier keys
    // may have been passed on as well.
    QCOMPARE(canvas.window.passedKeys.contains(keyCase.key), keyCase.passedOn);
    QCOMPARE(canvas.printed(), keyCase.printed);
    // The raster keeps the canvas's size.
    QCOMPARE(canvas.display()->width, size.width());
    QCOMPARE(canvas.display()->height, size.height());
}

// Arrow keys move the view and redraw; they print nothing and pass nothing on.
void TestNavigation::scrolling_data()
{
    QTest::addColumn<View>("before");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<View>("after");

    const View panned = even(1, 0, 20, 30);
    // QTest checks each streamed value against its column's type, and a bare Qt::NoModifier is an
    // enumerator, not a Qt::KeyboardModifiers. These constants do the conversion once; rows
    // without them convert explicitly or combine flags with the | operator, which already gives
    // the right type.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;

    // The step is 10, 1 with Shift, 100 with Control, 500 with both.
    QTest::newRow("left scrolls by ten") << panned << Qt::Key_Left << none << even(1, 0, 10, 30);
    QTest::newRow("right scrolls by ten") << panned << Qt::Key_Right << none << even(1, 0, 30, 30);
    // Up raises the y offset because world y grows upwards, against the pixel rows: 30 + 10 = 40,
    // while Down gives 30 - 10 = 20.
    QTest::newRow("up scrolls by ten") << panned << Qt::Key_Up << none << even(1, 0, 20, 40);
    QTest::newRow("down scrolls by ten") << panned << Qt::Key_Down << none << even(1, 0, 20, 20);
    QTest::newRow("shift up scrolls by one") << panned << Qt::Key_Up << shift << even(1, 0, 20, 31);
    QTest::newRow("shift left scrolls by one") << panned << Qt::Key_Left << shift << even(1, 0, 19, 30);
    QTest::newRow("control right scrolls by a hundred") << panned << Qt::Key_Right << control << even(1, 0, 120, 30);
    QTest::newRow("control down scrolls by a hundred") << panned << Qt::Key_Down << control << even(1, 0, 20, -70);
    // With both modifiers the step is 500, not the sum or product of the separate steps: 20 - 500
    // = -480.
    QTest::newRow("control shift left scrolls by five hundred")
        << panned << Qt::Key_Left << (control | shift) << even(1, 0, -480, 30);
    QTest::newRow("control shift up scrolls by five hundred")
        << panned << Qt::Key_Up << (control | shift) << even(1, 0, 20, 530);
    QTest::newRow("alt plays no part in the step") << panned << Qt::Key_Right << alt << even(1, 0, 30, 30);
    QTest::newRow("alt shift keeps the fine step") << panned << Qt::Key_Down << (alt | shift) << even(1, 0, 20, 29);
    QTest::newRow("meta plays no part in the step")
        << panned << Qt::Key_Left << Qt::KeyboardModifiers(Qt::MetaModifier) << even(1, 0, 10, 30);
    QTest::newRow("keypad arrow scrolls like the arrow")
        << panned << Qt::Key_Up << Qt::KeyboardModifiers(Qt::KeypadModifier) << even(1, 0, 20, 40);
    // The step counts raster pixels, not world units, so at scale 3 the offset still moves by 10.
    QTest::newRow("arrows keep a zoomed scale") << even(3, 2, 0, 0) << Qt::Key_Right << none << even(3, 2, 10, 0);

    // At the ends of the int range the view saturates instead of wrapping.
    QTest::newRow("right at the largest offset stays there")
        << even(1, 0, INT_MAX, 0) << Qt::Key_Right << none << even(1, 0, INT_MAX, 0);
    // INT_MAX - 5 + 500 does not fit in an int, so the expected result is clamped to INT_MAX. This
    // differs from the row above in that the offset still moves, by 5.
    QTest::newRow("control shift right near the largest offset stops there")
        << even(1, 0, INT_MAX - 5, 0) << Qt::Key_Right << (control | shift) << even(1, 0, INT_MAX, 0);
    QTest::newRow("left at the smallest offset stays there")
        << even(1, 0, INT_MIN, 0) << Qt::Key_Left << none << even(1, 0, INT_MIN, 0);
    QTest::newRow("up at the largest offset stays there")
        << even(1, 0, 0, INT_MAX) << Qt::Key_Up << control << even(1, 0, 0, INT_MAX);
    QTest::newRow("down at the smallest offset stays there")
        << even(1, 0, 0, INT_MIN) << Qt::Key_Down << shift << even(1, 0, 0, INT_MIN);
}

void TestNavigation::scrolling()
{
    QFETCH(View, before);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(View, after);

    // The fixed arguments are click points on, one redraw, not passed on and nothing printed. A
    // redraw is expected even where the offset is already at its limit.
    pressKey({before, true, key, modifiers, after, true, false, QString()});
}

// Equal and Minus, with or without Control, change the scale about the
// centre and redraw when they change it; they print nothing and pass nothing on.
void TestNavigation::zoom_data()
{
    QTest::addColumn<View>("before");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<View>("after");
    QTest::addColumn<bool>("redrawn");

    const View initial = even(1, 0, 0, 0);
    const View panned = even(1, 0, 20, 30);
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers control = Qt::ControlModifier;

    // Zoom in keeps the world point at the centre: the offset over the old
    // scale, times the new one, plus half the raster in old-scale pixels.
    QTest::newRow("equal zooms in about the centre")
        << initial << Qt::Key_Equal << none << even(2, 0, 400, 300) << true;
    // With offset -400 the world origin lies in the middle: -400 / 1 * 2 + 400 = -400, so the
    // offsets do not change although the scale does.
    QTest::newRow("equal keeps a centred origin at the centre")
        << even(1, 0, -400, -300) << Qt::Key_Equal << none << even(2, 0, -400, -300) << true;
    // The new offsets are 0 + 400.5 and 0 + 300.5, which become 401 and 301.
    QTest::newRow("equal rounds a half pixel up")
        << odd(1, 0, 0, 0) << Qt::Key_Equal << none << odd(2, 0, 401, 301) << true;
    // Here x is -801 * 2 + 400.5 = -1201.5 and becomes -1202, so halves round away from zero, not
    // towards positive infinity.
    QTest::newRow("equal rounds a negative half pixel down")
        << odd(1, 0, -801, -601) << Qt::Key_Equal << none << odd(2, 0, -1202, -902) << true;
    // In float, 7 / 3 * 4 + 800 / 6 is 9.33 + 133.33 = 142.67, which rounds to 143. Whole-number
    // division would give 2 * 4 + 133 = 141.
    QTest::newRow("equal divides the offset in float, not whole numbers")
        << even(3, 0, 7, 0) << Qt::Key_Equal << none << even(4, 0, 143, 100) << true;
    QTest::newRow("equal from scale three")
        << even(3, 0, 800, 600) << Qt::Key_Equal << none << even(4, 0, 1200, 900) << true;
    QTest::newRow("control equal zooms like equal")
        << initial << Qt::Key_Equal << control << even(2, 0, 400, 300) << true;
    QTest::newRow("equal keeps the resolution")
        << even(1, 3, 0, 0) << Qt::Key_Equal << none << even(2, 3, 400, 300) << true;

    // Zoom out is the same with the half raster taken off; it stops at scale 1.
    QTest::newRow("minus undoes equal")
        << even(2, 0, 400, 300) << Qt::Key_Minus << none << initial << true;
    QTest::newRow("minus keeps a centred origin at the centre")
        << even(2, 0, -400, -300) << Qt::Key_Minus << none << even(1, 0, -400, -300) << true;
    // The x offset is 0 - 801 / 6 = -133.5 and becomes -134; the y offset is 0 - 601 / 6 = -100.17
    // and becomes -100.
    QTest::newRow("minus rounds a negative half pixel down")
        << odd(3, 0, 0, 0) << Qt::Key_Minus << none << odd(2, 0, -134, -100) << true;
    QTest::newRow("control minus zooms out like minus")
        << even(2, 0, 400, 300) << Qt::Key_Minus << control << initial << true;
    QTest::newRow("minus at scale one changes nothing and does not redraw")
        << panned << Qt::Key_Minus << none << panned << false;
    QTest::newRow("control minus at scale one does not redraw")
        << panned << Qt::Key_Minus << control << panned << false;

    // At the ends of the int range the view saturates instead of wrapping.
    QTest::newRow("equal at the largest scale stays there")
        << even(INT_MAX, 0, 0, 0) << Qt::Key_Equal << none << even(INT_MAX, 0, 0, 0) << true;
    QTest::newRow("equal with the largest offsets saturates them")
        << even(1, 0, INT_MAX, INT_MAX) << Qt::Key_Equal << none << even(2, 0, INT_MAX, INT_MAX) << true;
    QTest::newRow("equal with the smallest offsets saturates them")
        << even(1, 0, INT_MIN, INT_MIN) << Qt::Key_Equal << none << even(2, 0, INT_MIN, INT_MIN) << true;
    // The largest offset is 2^31 as a float; 2^30 - 200 then rounds to the
    // nearest float, a multiple of 64.
    QTest::newRow("minus with the largest offset works in float")
        << even(2, 0, INT_MAX, 0) << Qt::Key_Minus << none << even(1, 0, 1073741632, -150) << true;
    // The exact value is -2^30 - 200. Its size is above 2^30, where neighbouring floats are 128
    // apart instead of 64, so it lands on -2^30 - 256 = -1073742080.
    QTest::newRow("minus with the smallest offset works in float")
        << even(2, 0, INT_MIN, 0) << Qt::Key_Minus << none << even(1, 0, -1073742080, -150) << true;
}

void TestNavigation::zoom()
{
    QFETCH(View, before);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(View, after);
    QFETCH(bool, redrawn);

    pressKey({before, true, key, modifiers, after, redrawn, false, QString()});
}

// Alt turns Minus and Equal into resolution keys, which always redraw; they
// print nothing and pass nothing on.
void TestNavigation::resolution_data()
{
    QTest::addColumn<View>("before");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<View>("after");

    const View panned = even(1, 0, 20, 30);
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;

    QTest::newRow("alt equal raises the resolution") << panned << Qt::Key_Equal << alt << even(1, 1, 20, 30);
    // Alt decides the meaning of the key even with Control held. The scale and offsets stay as
    // they are, since the resolution changes only the units in which points are reported.
    QTest::newRow("alt control equal raises the resolution")
        << even(2, 4, 5, 6) << Qt::Key_Equal << (alt | control) << even(2, 5, 5, 6);
    QTest::newRow("alt minus lowers the resolution") << even(2, 4, 5, 6) << Qt::Key_Minus << alt << even(2, 3, 5, 6);
    // The resolution does not go below zero. Unlike Minus at scale 1, the key still redraws here,
    // which is why this table has no column for redraws.
    QTest::newRow("alt minus at resolution zero redraws unchanged") << panned << Qt::Key_Minus << alt << panned;

    // At the end of the int range the resolution saturates instead of wrapping.
    QTest::newRow("alt equal at the largest resolution stays there")
        << even(1, INT_MAX, 0, 0) << Qt::Key_Equal << alt << even(1, INT_MAX, 0, 0);
}

void TestNavigation::resolution()
{
    QFETCH(View, before);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(View, after);

    pressKey({before, true, key, modifiers, after, true, false, QString()});
}

// Escape restores the initial view whatever is held, and redraws.
void TestNavigation::reset_data()
{
    QTest::addColumn<View>("before");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    // A lone modifier value needs the explicit conversion to match its column; the combined flags
    // in the next row have that type already.
    QTest::newRow("escape resets the view") << even(5, 3, -1234, 5678) << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("escape with every modifier resets the view")
        << even(5, 3, -1234, 5678) << (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    QTest::newRow("escape at the initial view still redraws")
        << even(1, 0, 0, 0) << Qt::KeyboardModifiers(Qt::NoModifier);
}

void TestNavigation::reset()
{
    QFETCH(View, before);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    // The key is fixed, and the expected view is the same for all rows: scale 1, resolution 0 and
    // no offset.
    pressKey({before, true, Qt::Key_Escape, modifiers, even(1, 0, 0, 0), true, false, QString()});
}

// Space prints the world point of the centre pixel, click points on or off,
// and changes nothing.
void TestNavigation::centreReport_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<bool>("clickPoints");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("printed");

    const View initial = even(1, 0, 0, 0);
    const Qt::KeyboardModifiers none = Qt::NoModifier;

    // Of 800 columns the centre pixel is 799 / 2 = 399. Of 600 rows it is 599 / 2 = 299, which
    // counted from the bottom row is 599 - 299 = 300.
    QTest::newRow("space prints the centre") << initial << true << none << QStringLiteral("399,300\n");
    // (399 + 400) / 2 = 399.5 is taken down to 399, and (300 + 300) / 2 is exactly 300, so the
    // rounding hides the half pixel.
    QTest::newRow("space after zooming in prints the same centre")
        << even(2, 0, 400, 300) << true << none << QStringLiteral("399,300\n");
    QTest::newRow("space on an odd canvas prints its centre pixel")
        << odd(1, 0, 0, 0) << true << none << QStringLiteral("400,300\n");
    // Each resolution step divides the reported point by ten: 399 becomes 39.9 and 300 becomes 30.
    QTest::newRow("space at resolution one") << even(1, 1, 0, 0) << true << none << QStringLiteral("39.9,30\n");
    QTest::newRow("space with modifiers prints the centre")
        << initial << true << (Qt::ControlModifier | Qt::AltModifier) << QStringLiteral("399,300\n");
    QTest::newRow("space prints with click points off") << initial << false << none << QStringLiteral("399,300\n");
    // Written out in full because even() fixes the width at 800. With no columns the centre column
    // is expected to be 0, not a negative number, while y is still worked out from the height.
    QTest::newRow("space on a canvas with no width")
        << View{0, 600, 1, 0, 0, 0} << true << none << QStringLiteral("0,300\n");
}

void TestNavigation::centreReport()
{
    QFETCH(View, view);
    QFETCH(bool, clickPoints);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, printed);

    // The same view is passed as before and after, which is how the case demands that Space leaves
    // it alone.
    pressKey({view, clickPoints, Qt::Key_Space, modifiers, view, false, false, printed});
}

// Keys the canvas does not handle go on to the main window untouched.
void TestNavigation::keysPassedOn_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    const View panned = even(1, 0, 20, 30);
    const Qt::KeyboardModifiers none = Qt::NoModifier;

    QTest::newRow("letter is passed on") << panned << Qt::Key_A << none;
    // Zooming is bound to Key_Equal, so the plus sign counts as a different key even though many
    // keyboards place both on one.
    QTest::newRow("shifted plus sign is passed on")
        << even(2, 1, 5, 6) << Qt::Key_Plus << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("return is passed on") << panned << Qt::Key_Return << none;
    QTest::newRow("page up is passed on") << panned << Qt::Key_PageUp << none;
}

void TestNavigation::keysPassedOn()
{
    QFETCH(View, view);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    pressKey({view, true, key, modifiers, view, false, true, QString()});
}

void TestNavigation::heldKey_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<View>("after");

    QTest::newRow("held right scrolls once per press")
        << Qt::Key_Right << Qt::KeyboardModifiers() << 3
        << even(1, 0, 30, 0);
    QTest::newRow("held shift down scrolls once per press")
        << Qt::Key_Down << Qt::KeyboardModifiers(Qt::ShiftModifier) << 4
        << even(1, 0, 0, -4);
    // The x offset goes 0, 400, 800, 1200: the steps are 0 + 400, then 400 / 2 * 3 + 200, then 800
    // / 3 * 4 + 133.33. The y offset goes 0, 300, 600, 900 in the same way.
    QTest::newRow("held equal zooms in step after step")
        << Qt::Key_Equal << Qt::KeyboardModifiers() << 3
        << even(4, 0, 1200, 900);
    QTest::newRow("held alt equal raises the resolution step after step")
        << Qt::Key_Equal << Qt::KeyboardModifiers(Qt::AltModifier) << 5
        << even(1, 5, 0, 0);
}

void TestNavigation::heldKey()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, presses);
    QFETCH(View, after);

    // No view is set here, so the expected results start from the view a new canvas has: scale 1,
    // resolution 0 and no offset.
    NavigationCanvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);
    // Drops the redraws made while the canvas was being set up, so that the count can be compared
    // with the number of presses.
    canvas.counter->count = 0;

    // A held key arrives as one press followed by auto-repeated ones.
    for (int i = 0; i < presses; ++i) {
        // The last argument marks auto-repeat: false for the first press and true for the
        // following ones. A canvas that skipped repeated presses would move only once.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), i > 0);
        QCoreApplication::sendEvent(canvas.widget, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(canvas.widget, &release);

    QCOMPARE(canvas.view(), after);
    QCOMPARE(canvas.counter->count, presses);
}

void TestNavigation::spaceAfterZoomKeepsTheCentre()
{
    NavigationCanvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);

    // The keys go to one canvas, so each starts from the view the last one left: scale 1 at (0,
    // 0), scale 2 at (400, 300), then back again. The log collects one line per Space, and the
    // three must be equal.
    QTest::keyClick(canvas.widget, Qt::Key_Space);
    QTest::keyClick(canvas.widget, Qt::Key_Equal);
    QTest::keyClick(canvas.widget, Qt::Key_Space);
    QTest::keyClick(canvas.widget, Qt::Key_Minus);
    QTest::keyClick(canvas.widget, Qt::Key_Space);

    QCOMPARE(canvas.view(), even(1, 0, 0, 0));
    QCOMPARE(canvas.printed(), QStringLiteral("399,300\n399,300\n399,300\n"));
}

void TestNavigation::clickReport_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<bool>("clickPoints");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("printed");

    // An 800 x 600 canvas: world x grows right from column 0, world y grows up from row 599.
    const View initial = even(1, 0, 0, 0);
    // Row 0 is the top, so y is 599 - 0 = 599. In the same way row 590 gives 9 and row 599 gives
    // 0.
    QTest::newRow("press at the top left corner")
        << initial << true << Gesture::Press << QPointF(0, 0) << Qt::LeftButton
        << QStringLiteral("0,599\n");
    QTest::newRow("press near the bottom left")
        << initial << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("10,9\n");
    QTest::newRow("press at the bottom right corner")
        << initial << true << Gesture::Press << QPointF(799, 599) << Qt::LeftButton
        << QStringLiteral("799,0\n");
    QTest::newRow("press at resolution one")
        << even(1, 1, 0, 0) << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("1,0.9\n");
    QTest::newRow("press at resolution two")
        << even(1, 2, 0, 0) << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("0.1,0.09\n");
    // The offsets are added to the pixel position: 10 - 400 = -390 and 9 - 300 = -291.
    QTest::newRow("press on a panned view")
        << even(1, 0, -400, -300) << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("-390,-291\n");
    // With scale 2 each world point covers a 2 x 2 block: x is taken down, y up.
    QTest::newRow("press on a zoomed view takes x down and y up")
        << even(2, 0, 400, 300) << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("205,155\n");
    // The y value is (9 - 300) / 2 = -145.5, taken up to -145. This separates rounding up from
    // rounding away from zero, which would give -146; x is exactly -390 / 2 = -195.
    QTest::newRow("press on a zoomed view below the origin")
        << even(2, 0, -400, -300) << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("-195,-145\n");
    // The world x is 1234567, which needs seven digits, so it is printed in exponent form with
    // six.
    QTest::newRow("press prints six significant digits")
        << even(1, 0, 1234567, 0) << true << Gesture::Press << QPointF(0, 599) << Qt::LeftButton
        << QStringLiteral("1.23457e+06,0\n");
    // The position is rounded before the point is worked out: 10.6 becomes column 11, and 589.4
    // becomes row 589, which is 599 - 589 = 10 from the bottom.
    QTest::newRow("press between pixels goes to the nearest")
        << initial << true << Gesture::Press << QPointF(10.6, 589.4) << Qt::LeftButton
        << QStringLiteral("11,10\n");
    QTest::newRow("right button reports")
        << initial << true << Gesture::Press << QPointF(10, 590) << Qt::RightButton
        << QStringLiteral("10,9\n");
    QTest::newRow("middle button reports")
        << initial << true << Gesture::Press << QPointF(10, 590) << Qt::MiddleButton
        << QStringLiteral("10,9\n");
    QTest::newRow("double click reports twice")
        << initial << true << Gesture::DoubleClick << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("10,9\n10,9\n");
    QTest::newRow("click points off prints nothing")
        << initial << false << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QString();
    QTest::newRow("click points off prints nothing for a double click")
        << initial << false << Gesture::DoubleClick << QPointF(10, 590) << Qt::LeftButton
        << QString();
}

void TestNavigation::clickReport()
{
    QFETCH(View, view);
    QFETCH(bool, clickPoints);
    QFETCH(Gesture, gesture);
    QFETCH(QPointF, position);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, printed);

    // The canvas has its default size whatever the row says, so each view in the table has to be
    // 800 x 600 for the comparison below to hold.
    NavigationCanvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);
    canvas.widget->showClickPoints = clickPoints;
    canvas.setView(view);

    if (gesture == Gesture::DoubleClick) {
        // Each gesture ends with a release, so a line printed on release as well as on press would
        // show up as an extra report.
        canvas.doubleClick(position, button);
    } else {
        canvas.press(position, button);
        canvas.release(position, button);
    }

    QCOMPARE(canvas.printed(), printed);
    // A click only reports: the view stays and nothing is redrawn.
    QCOMPARE(canvas.view(), view);
    QCOMPARE(canvas.counter->count, 0);
}

void TestNavigation::drag_data()
{
    QTest::addColumn<QPoint>("startOffsets");
    QTest::addColumn<bool>("clickPoints");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QVector<QPoint>>("moves");
    QTest::addColumn<Qt::MouseButtons>("held");
    QTest::addColumn<QPoint>("offsets");
    QTest::addColumn<int>("redraws");

    // The held column is the flags type Qt::MouseButtons, while the pressed button is a single
    // Qt::MouseButton. These constants give each row a value of the type its column requires.
    const Qt::MouseButtons left = Qt::LeftButton;
    const Qt::MouseButtons right = Qt::RightButton;
    const Qt::MouseButtons middle = Qt::MiddleButton;
    const Qt::MouseButtons noButton = Qt::NoButton;
    // The offsets move against the pointer in x and with its row in y: x is 0 - (110 - 100) = -10
    // and y is 0 + (95 - 100) = -5. The world point under the pointer thus stays under it.
    QTest::newRow("moving right and up pans with the pointer")
        << QPoint(0, 0) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 95}} << left
        << QPoint(-10, -5) << 1;
    QTest::newRow("moving left and down pans with the pointer")
        << QPoint(50, 60) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{70, 140}} << left
        << QPoint(80, 100) << 1;
    // Each of the three moves redraws, yet nothing accumulates: at the press point the distance is
    // zero, so the starting offsets return exactly.
    QTest::newRow("moving back to the press point restores the offsets")
        << QPoint(37, -12) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{150, 130}, {20, 7}, {100, 100}} << left
        << QPoint(37, -12) << 3;
    // The last move gives x = 0 - (120 - 100) = -20. Adding that distance to offsets already
    // shifted by the first move would give -30.
    QTest::newRow("offsets follow the press, not the previous move")
        << QPoint(0, 0) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 100}, {120, 90}} << left
        << QPoint(-20, -10) << 2;
    // x is 0 - (-30 - 10) = 40 and y is 0 + (900 - 10) = 890, so positions outside the raster are
    // not clamped to its edges.
    QTest::newRow("moves off the canvas keep panning")
        << QPoint(0, 0) << true << Qt::LeftButton << QPoint(10, 10)
        << QVector<QPoint>{{-30, 900}} << left
        << QPoint(40, 890) << 1;
    QTest::newRow("right button drags")
        << QPoint(5, 5) << true << Qt::RightButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 95}} << right
        << QPoint(-5, 0) << 1;
    QTest::newRow("middle button drags")
        << QPoint(5, 5) << true << Qt::MiddleButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 95}} << middle
        << QPoint(-5, 0) << 1;
    QTest::newRow("click points off still drags")
        << QPoint(0, 0) << false << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 95}} << left
        << QPoint(-10, -5) << 1;
    // The press alone does not start a lasting drag: a move pans only if its own button state
    // shows a button held.
    QTest::newRow("moves with no button held do nothing")
        << QPoint(3, 4) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 95}} << noButton
        << QPoint(3, 4) << 0;
    QTest::newRow("drag past the largest offsets saturates")
        << QPoint(INT_MAX, INT_MAX) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{0, 200}} << left
        << QPoint(INT_MAX, INT_MAX) << 1;
    QTest::newRow("drag past the smallest offsets saturates")
        << QPoint(INT_MIN, INT_MIN) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{200, 0}} << left
        << QPoint(INT_MIN, INT_MIN) << 1;
    // The first move pushes both offsets 100 past their limits, where they are clamped. Working
    // from the offsets at the press brings the start back, whereas stepping back from the previous
    // move would end at INT_MAX - 100 and INT_MIN + 100.
    QTest::newRow("drag back from a saturated offset restores it")
        << QPoint(INT_MAX, INT_MIN) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{0, 0}, {100, 100}} << left
        << QPoint(INT_MAX, INT_MIN) << 2;
}

void TestNavigation::drag()
{
    QFETCH(QPoint, startOffsets);
    QFETCH(bool, clickPoints);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, pressAt);
    QFETCH(QVector<QPoint>, moves);
    QFETCH(Qt::MouseButtons, held);
    QFETCH(QPoint, offsets);
    QFETCH(int, redraws);

    NavigationCanvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);
    canvas.widget->showClickPoints = clickPoints;
    canvas.setView(even(1, 0, startOffsets.x(), startOffsets.y()));

    canvas.press(pressAt, button);
    // The press that begins a drag also reports its point when click points are on. Checking
    // before the moves ties the output to the press itself.
    QCOMPARE(canvas.printed().isEmpty(), !clickPoints);
    for (const QPoint &position : moves)
        canvas.move(position, held);
    // Releasing where the last move ended means the release adds no distance of its own, and the
    // count below shows it adds no redraw. Each row needs at least one move, as last() requires a
    // non-empty list.
    canvas.release(moves.last(), button);

    QCOMPARE(QPoint(canvas.display()->xOffset, canvas.display()->yOffset), offsets);
    // Dragging may change only the offsets, so scale and resolution must still have the values set
    // before the press.
    QCOMPARE(canvas.display()->scale, 1);
    QCOMPARE(canvas.display()->resolution, 0);
    QCOMPARE(canvas.counter->count, redraws);
}

QTEST_MAIN(TestNavigation)

#include "tst_navigation.moc"
