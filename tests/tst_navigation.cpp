#include "console/consolewindow.h"
#include "objects/displayobject.h"
#include "ui_consolewindow.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QtTest>

#include <climits>

namespace {

const QString ConsoleGreeting = QStringLiteral("Type h for help\n");

// The part of the view state that navigation changes.
struct View
{
    int scale = 1;
    int resolution = 0;
    int xOffset = 0;
    int yOffset = 0;

    bool operator==(const View &other) const
    {
        return scale == other.scale && resolution == other.resolution && xOffset == other.xOffset
            && yOffset == other.yOffset;
    }
};

char *toString(const View &view)
{
    return QTest::toString(QStringLiteral("scale %1, resolution %2, offsets (%3, %4)")
                               .arg(view.scale)
                               .arg(view.resolution)
                               .arg(view.xOffset)
                               .arg(view.yOffset));
}

// Plots nothing; counts the redraws of the scene it is part of.
class RedrawCounter : public DisplayObject
{
public:
    RedrawCounter() { name = QStringLiteral("RedrawCounter"); }

    void render(Display *) override { ++count; }

    int count = 0;
};

// Stands in for the main window: keeps every key that the canvas passes on.
class MainWindowStandIn : public QWidget
{
public:
    QList<int> passedKeys;

protected:
    void keyPressEvent(QKeyEvent *event) override { passedKeys.append(event->key()); }
};

// A canvas of a fixed size inside a shown window, linked to a console, with
// a redraw counter in its scene.
struct Canvas
{
    explicit Canvas(const QSize &size = QSize(800, 600))
        : widget(new DisplayWidget(&window))
        , counter(new RedrawCounter)
    {
        widget->resize(size);
        widget->console = &console;
        widget->displayObjects.append(counter);
        window.show();
        widget->setFocus();
    }

    Display *display() const { return widget->display.get(); }

    View view() const
    {
        const Display *d = display();
        return View{d->scale, d->resolution, d->xOffset, d->yOffset};
    }

    // The view as earlier keys or the console left it; the redraw that made
    // it is not counted.
    void setView(const View &view)
    {
        Display *d = display();
        d->scale = view.scale;
        d->resolution = view.resolution;
        d->xOffset = view.xOffset;
        d->yOffset = view.yOffset;
        widget->render();
        counter->count = 0;
    }

    // What has been printed since the console opened.
    QString printed() const
    {
        const QString log = console.ui->textEdit->toPlainText();
        if (!log.startsWith(ConsoleGreeting))
            return QStringLiteral("<no greeting> ") + log;
        return log.mid(ConsoleGreeting.size());
    }

    // Mouse events are built by hand: QTest's mouse functions take (0, 0)
    // for the middle of the widget, and their moves carry no button.
    void mouse(QEvent::Type type, const QPointF &position, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF global = QPointF(widget->mapToGlobal(QPoint(0, 0))) + position;
        QMouseEvent event(type, position, global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    void press(const QPointF &position, Qt::MouseButton button)
    {
        mouse(QEvent::MouseButtonPress, position, button, button);
    }

    void release(const QPointF &position, Qt::MouseButton button)
    {
        mouse(QEvent::MouseButtonRelease, position, button, Qt::NoButton);
    }

    // The events that the window system delivers for a double click.
    void doubleClick(const QPointF &position, Qt::MouseButton button)
    {
        press(position, button);
        release(position, button);
        mouse(QEvent::MouseButtonDblClick, position, button, button);
        release(position, button);
    }

    void move(const QPointF &position, Qt::MouseButtons held)
    {
        mouse(QEvent::MouseMove, position, Qt::NoButton, held);
    }

    MainWindowStandIn window;
    ConsoleWindow console;
    DisplayWidget *widget;
    RedrawCounter *counter;
};

enum class Gesture { Press, DoubleClick };

} // namespace

Q_DECLARE_METATYPE(View)
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(Qt::MouseButton)

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void keyPress_data();
    void keyPress();
    void heldKey_data();
    void heldKey();
    void spaceAfterZoomKeepsTheCentre();
    void clickReport_data();
    void clickReport();
    void drag_data();
    void drag();
};

void TestNavigation::keyPress_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<View>("before");
    QTest::addColumn<bool>("clickPoints");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<View>("after");
    QTest::addColumn<bool>("redrawn");
    QTest::addColumn<bool>("passedOn");
    QTest::addColumn<QString>("printed");

    const QSize even(800, 600);
    const QSize odd(801, 601);
    const View initial;
    const View panned{1, 0, 20, 30};
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;

    // Arrow keys: the step is 10, 1 with Shift, 100 with Control, 500 with both.
    QTest::newRow("left scrolls by ten")
        << even << panned << true << Qt::Key_Left << none
        << View{1, 0, 10, 30} << true << false << QString();
    QTest::newRow("right scrolls by ten")
        << even << panned << true << Qt::Key_Right << none
        << View{1, 0, 30, 30} << true << false << QString();
    QTest::newRow("up scrolls by ten")
        << even << panned << true << Qt::Key_Up << none
        << View{1, 0, 20, 40} << true << false << QString();
    QTest::newRow("down scrolls by ten")
        << even << panned << true << Qt::Key_Down << none
        << View{1, 0, 20, 20} << true << false << QString();
    QTest::newRow("shift up scrolls by one")
        << even << panned << true << Qt::Key_Up << shift
        << View{1, 0, 20, 31} << true << false << QString();
    QTest::newRow("shift left scrolls by one")
        << even << panned << true << Qt::Key_Left << shift
        << View{1, 0, 19, 30} << true << false << QString();
    QTest::newRow("control right scrolls by a hundred")
        << even << panned << true << Qt::Key_Right << control
        << View{1, 0, 120, 30} << true << false << QString();
    QTest::newRow("control down scrolls by a hundred")
        << even << panned << true << Qt::Key_Down << control
        << View{1, 0, 20, -70} << true << false << QString();
    QTest::newRow("control shift left scrolls by five hundred")
        << even << panned << true << Qt::Key_Left << (control | shift)
        << View{1, 0, -480, 30} << true << false << QString();
    QTest::newRow("control shift up scrolls by five hundred")
        << even << panned << true << Qt::Key_Up << (control | shift)
        << View{1, 0, 20, 530} << true << false << QString();
    QTest::newRow("alt plays no part in the step")
        << even << panned << true << Qt::Key_Right << alt
        << View{1, 0, 30, 30} << true << false << QString();
    QTest::newRow("alt shift keeps the fine step")
        << even << panned << true << Qt::Key_Down << (alt | shift)
        << View{1, 0, 20, 29} << true << false << QString();
    QTest::newRow("meta plays no part in the step")
        << even << panned << true << Qt::Key_Left << Qt::KeyboardModifiers(Qt::MetaModifier)
        << View{1, 0, 10, 30} << true << false << QString();
    QTest::newRow("keypad arrow scrolls like the arrow")
        << even << panned << true << Qt::Key_Up << Qt::KeyboardModifiers(Qt::KeypadModifier)
        << View{1, 0, 20, 40} << true << false << QString();
    QTest::newRow("arrows keep a zoomed scale")
        << even << View{3, 2, 0, 0} << true << Qt::Key_Right << none
        << View{3, 2, 10, 0} << true << false << QString();

    // Zoom in keeps the world point at the centre: the offset over the old
    // scale, times the new one, plus half the raster in old-scale pixels.
    QTest::newRow("equal zooms in about the centre")
        << even << initial << true << Qt::Key_Equal << none
        << View{2, 0, 400, 300} << true << false << QString();
    QTest::newRow("equal keeps a centred origin at the centre")
        << even << View{1, 0, -400, -300} << true << Qt::Key_Equal << none
        << View{2, 0, -400, -300} << true << false << QString();
    QTest::newRow("equal rounds a half pixel up")
        << odd << initial << true << Qt::Key_Equal << none
        << View{2, 0, 401, 301} << true << false << QString();
    QTest::newRow("equal rounds a negative half pixel down")
        << odd << View{1, 0, -801, -601} << true << Qt::Key_Equal << none
        << View{2, 0, -1202, -902} << true << false << QString();
    QTest::newRow("equal divides the offset in float, not whole numbers")
        << even << View{3, 0, 7, 0} << true << Qt::Key_Equal << none
        << View{4, 0, 143, 100} << true << false << QString();
    QTest::newRow("equal from scale three")
        << even << View{3, 0, 800, 600} << true << Qt::Key_Equal << none
        << View{4, 0, 1200, 900} << true << false << QString();
    QTest::newRow("control equal zooms like equal")
        << even << initial << true << Qt::Key_Equal << control
        << View{2, 0, 400, 300} << true << false << QString();
    QTest::newRow("equal keeps the resolution")
        << even << View{1, 3, 0, 0} << true << Qt::Key_Equal << none
        << View{2, 3, 400, 300} << true << false << QString();

    // Zoom out is the same with the half raster taken off; it stops at scale 1.
    QTest::newRow("minus undoes equal")
        << even << View{2, 0, 400, 300} << true << Qt::Key_Minus << none
        << View{1, 0, 0, 0} << true << false << QString();
    QTest::newRow("minus keeps a centred origin at the centre")
        << even << View{2, 0, -400, -300} << true << Qt::Key_Minus << none
        << View{1, 0, -400, -300} << true << false << QString();
    QTest::newRow("minus rounds a negative half pixel down")
        << odd << View{3, 0, 0, 0} << true << Qt::Key_Minus << none
        << View{2, 0, -134, -100} << true << false << QString();
    QTest::newRow("control minus zooms out like minus")
        << even << View{2, 0, 400, 300} << true << Qt::Key_Minus << control
        << View{1, 0, 0, 0} << true << false << QString();
    QTest::newRow("minus at scale one changes nothing and does not redraw")
        << even << panned << true << Qt::Key_Minus << none
        << panned << false << false << QString();
    QTest::newRow("control minus at scale one does not redraw")
        << even << panned << true << Qt::Key_Minus << control
        << panned << false << false << QString();

    // Alt turns Minus and Equal into resolution keys.
    QTest::newRow("alt equal raises the resolution")
        << even << panned << true << Qt::Key_Equal << alt
        << View{1, 1, 20, 30} << true << false << QString();
    QTest::newRow("alt control equal raises the resolution")
        << even << View{2, 4, 5, 6} << true << Qt::Key_Equal << (alt | control)
        << View{2, 5, 5, 6} << true << false << QString();
    QTest::newRow("alt minus lowers the resolution")
        << even << View{2, 4, 5, 6} << true << Qt::Key_Minus << alt
        << View{2, 3, 5, 6} << true << false << QString();
    QTest::newRow("alt minus at resolution zero redraws unchanged")
        << even << panned << true << Qt::Key_Minus << alt
        << panned << true << false << QString();

    // Escape restores the initial view whatever is held.
    QTest::newRow("escape resets the view")
        << even << View{5, 3, -1234, 5678} << true << Qt::Key_Escape << none
        << initial << true << false << QString();
    QTest::newRow("escape with every modifier resets the view")
        << even << View{5, 3, -1234, 5678} << true << Qt::Key_Escape << (control | shift | alt)
        << initial << true << false << QString();
    QTest::newRow("escape at the initial view still redraws")
        << even << initial << true << Qt::Key_Escape << none
        << initial << true << false << QString();

    // Space prints the world point of the centre pixel and changes nothing.
    QTest::newRow("space prints the centre")
        << even << initial << true << Qt::Key_Space << none
        << initial << false << false << QStringLiteral("399,300\n");
    QTest::newRow("space after zooming in prints the same centre")
        << even << View{2, 0, 400, 300} << true << Qt::Key_Space << none
        << View{2, 0, 400, 300} << false << false << QStringLiteral("399,300\n");
    QTest::newRow("space on an odd canvas prints its centre pixel")
        << odd << initial << true << Qt::Key_Space << none
        << initial << false << false << QStringLiteral("400,300\n");
    QTest::newRow("space at resolution one")
        << even << View{1, 1, 0, 0} << true << Qt::Key_Space << none
        << View{1, 1, 0, 0} << false << false << QStringLiteral("39.9,30\n");
    QTest::newRow("space with modifiers prints the centre")
        << even << initial << true << Qt::Key_Space << (control | alt)
        << initial << false << false << QStringLiteral("399,300\n");
    QTest::newRow("space prints with click points off")
        << even << initial << false << Qt::Key_Space << none
        << initial << false << false << QStringLiteral("399,300\n");
    QTest::newRow("space on a canvas with no width")
        << QSize(0, 600) << initial << true << Qt::Key_Space << none
        << initial << false << false << QStringLiteral("0,300\n");

    // Keys the canvas does not handle go on to the main window untouched.
    QTest::newRow("letter is passed on")
        << even << panned << true << Qt::Key_A << none
        << panned << false << true << QString();
    QTest::newRow("shifted plus sign is passed on")
        << even << View{2, 1, 5, 6} << true << Qt::Key_Plus << shift
        << View{2, 1, 5, 6} << false << true << QString();
    QTest::newRow("return is passed on")
        << even << panned << true << Qt::Key_Return << none
        << panned << false << true << QString();
    QTest::newRow("page up is passed on")
        << even << panned << true << Qt::Key_PageUp << none
        << panned << false << true << QString();

    // At the ends of the int range the view saturates instead of wrapping.
    QTest::newRow("right at the largest offset stays there")
        << even << View{1, 0, INT_MAX, 0} << true << Qt::Key_Right << none
        << View{1, 0, INT_MAX, 0} << true << false << QString();
    QTest::newRow("control shift right near the largest offset stops there")
        << even << View{1, 0, INT_MAX - 5, 0} << true << Qt::Key_Right << (control | shift)
        << View{1, 0, INT_MAX, 0} << true << false << QString();
    QTest::newRow("left at the smallest offset stays there")
        << even << View{1, 0, INT_MIN, 0} << true << Qt::Key_Left << none
        << View{1, 0, INT_MIN, 0} << true << false << QString();
    QTest::newRow("up at the largest offset stays there")
        << even << View{1, 0, 0, INT_MAX} << true << Qt::Key_Up << control
        << View{1, 0, 0, INT_MAX} << true << false << QString();
    QTest::newRow("down at the smallest offset stays there")
        << even << View{1, 0, 0, INT_MIN} << true << Qt::Key_Down << shift
        << View{1, 0, 0, INT_MIN} << true << false << QString();
    QTest::newRow("alt equal at the largest resolution stays there")
        << even << View{1, INT_MAX, 0, 0} << true << Qt::Key_Equal << alt
        << View{1, INT_MAX, 0, 0} << true << false << QString();
    QTest::newRow("equal at the largest scale stays there")
        << even << View{INT_MAX, 0, 0, 0} << true << Qt::Key_Equal << none
        << View{INT_MAX, 0, 0, 0} << true << false << QString();
    QTest::newRow("equal with the largest offsets saturates them")
        << even << View{1, 0, INT_MAX, INT_MAX} << true << Qt::Key_Equal << none
        << View{2, 0, INT_MAX, INT_MAX} << true << false << QString();
    QTest::newRow("equal with the smallest offsets saturates them")
        << even << View{1, 0, INT_MIN, INT_MIN} << true << Qt::Key_Equal << none
        << View{2, 0, INT_MIN, INT_MIN} << true << false << QString();
    // The largest offset is 2^31 as a float; 2^30 - 200 then rounds to the
    // nearest float, a multiple of 64.
    QTest::newRow("minus with the largest offset works in float")
        << even << View{2, 0, INT_MAX, 0} << true << Qt::Key_Minus << none
        << View{1, 0, 1073741632, -150} << true << false << QString();
    QTest::newRow("minus with the smallest offset works in float")
        << even << View{2, 0, INT_MIN, 0} << true << Qt::Key_Minus << none
        << View{1, 0, -1073742080, -150} << true << false << QString();
}

void TestNavigation::keyPress()
{
    QFETCH(QSize, size);
    QFETCH(View, before);
    QFETCH(bool, clickPoints);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(View, after);
    QFETCH(bool, redrawn);
    QFETCH(bool, passedOn);
    QFETCH(QString, printed);

    Canvas canvas(size);
    QCOMPARE(canvas.widget->size(), size);
    canvas.widget->showClickPoints = clickPoints;
    canvas.setView(before);

    QTest::keyClick(canvas.widget, key, modifiers);

    QCOMPARE(canvas.view(), after);
    QCOMPARE(canvas.counter->count, redrawn ? 1 : 0);
    QCOMPARE(canvas.window.passedKeys.contains(key), passedOn);
    QCOMPARE(canvas.printed(), printed);
    // Checked last, so that a canvas of the wrong size shows in what the user sees first.
    QCOMPARE(canvas.display()->width, size.width());
    QCOMPARE(canvas.display()->height, size.height());
}

void TestNavigation::heldKey_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<View>("after");

    QTest::newRow("held right scrolls once per press")
        << Qt::Key_Right << Qt::KeyboardModifiers() << 3
        << View{1, 0, 30, 0};
    QTest::newRow("held shift down scrolls once per press")
        << Qt::Key_Down << Qt::KeyboardModifiers(Qt::ShiftModifier) << 4
        << View{1, 0, 0, -4};
    QTest::newRow("held equal zooms in step after step")
        << Qt::Key_Equal << Qt::KeyboardModifiers() << 3
        << View{4, 0, 1200, 900};
    QTest::newRow("held alt equal raises the resolution step after step")
        << Qt::Key_Equal << Qt::KeyboardModifiers(Qt::AltModifier) << 5
        << View{1, 5, 0, 0};
}

void TestNavigation::heldKey()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, presses);
    QFETCH(View, after);

    Canvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);
    canvas.counter->count = 0;

    // A held key arrives as one press followed by auto-repeated ones.
    for (int i = 0; i < presses; ++i) {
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
    Canvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);

    QTest::keyClick(canvas.widget, Qt::Key_Space);
    QTest::keyClick(canvas.widget, Qt::Key_Equal);
    QTest::keyClick(canvas.widget, Qt::Key_Space);
    QTest::keyClick(canvas.widget, Qt::Key_Minus);
    QTest::keyClick(canvas.widget, Qt::Key_Space);

    QCOMPARE(canvas.view(), View());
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
    const View initial;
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
        << View{1, 1, 0, 0} << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("1,0.9\n");
    QTest::newRow("press at resolution two")
        << View{1, 2, 0, 0} << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("0.1,0.09\n");
    QTest::newRow("press on a panned view")
        << View{1, 0, -400, -300} << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("-390,-291\n");
    // With scale 2 each world point covers a 2 x 2 block: x is taken down, y up.
    QTest::newRow("press on a zoomed view takes x down and y up")
        << View{2, 0, 400, 300} << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("205,155\n");
    QTest::newRow("press on a zoomed view below the origin")
        << View{2, 0, -400, -300} << true << Gesture::Press << QPointF(10, 590) << Qt::LeftButton
        << QStringLiteral("-195,-145\n");
    QTest::newRow("press prints six significant digits")
        << View{1, 0, 1234567, 0} << true << Gesture::Press << QPointF(0, 599) << Qt::LeftButton
        << QStringLiteral("1.23457e+06,0\n");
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

    Canvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);
    canvas.widget->showClickPoints = clickPoints;
    canvas.setView(view);

    if (gesture == Gesture::DoubleClick) {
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

    const Qt::MouseButtons left = Qt::LeftButton;
    const Qt::MouseButtons right = Qt::RightButton;
    const Qt::MouseButtons middle = Qt::MiddleButton;
    const Qt::MouseButtons noButton = Qt::NoButton;
    QTest::newRow("moving right and up pans with the pointer")
        << QPoint(0, 0) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 95}} << left
        << QPoint(-10, -5) << 1;
    QTest::newRow("moving left and down pans with the pointer")
        << QPoint(50, 60) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{70, 140}} << left
        << QPoint(80, 100) << 1;
    QTest::newRow("moving back to the press point restores the offsets")
        << QPoint(37, -12) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{150, 130}, {20, 7}, {100, 100}} << left
        << QPoint(37, -12) << 3;
    QTest::newRow("offsets follow the press, not the previous move")
        << QPoint(0, 0) << true << Qt::LeftButton << QPoint(100, 100)
        << QVector<QPoint>{{110, 100}, {120, 90}} << left
        << QPoint(-20, -10) << 2;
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

    Canvas canvas;
    QCOMPARE(canvas.display()->width, 800);
    QCOMPARE(canvas.display()->height, 600);
    canvas.widget->showClickPoints = clickPoints;
    canvas.setView(View{1, 0, startOffsets.x(), startOffsets.y()});

    canvas.press(pressAt, button);
    QCOMPARE(canvas.printed().isEmpty(), !clickPoints);
    for (const QPoint &position : moves)
        canvas.move(position, held);
    canvas.release(moves.last(), button);

    QCOMPARE(QPoint(canvas.display()->xOffset, canvas.display()->yOffset), offsets);
    QCOMPARE(canvas.display()->scale, 1);
    QCOMPARE(canvas.display()->resolution, 0);
    QCOMPARE(canvas.counter->count, redraws);
}

QTEST_MAIN(TestNavigation)

#include "tst_navigation.moc"
