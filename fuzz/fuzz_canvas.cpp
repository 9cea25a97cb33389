// The canvas with the factor map, the family of parabolas and a point set,
// driven by arbitrary bytes decoded into user input: key presses (any key,
// any modifiers), mouse presses, double clicks, moves with buttons held and
// releases anywhere, resizes up to MaxSide x MaxSide, and turns of the event
// loop that deliver the paints. After every event the view must still be
// sane: scale at least 1, resolution at least 0, the raster as large as the
// canvas. Anything else, a crash or undefined behaviour, aborts.

#include "fuzzbytes.h"
#include "fuzzsetup.h"
#include "objects/factormap.h"
#include "objects/parabola.h"
#include "objects/pointdata.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The largest canvas side a resize asks for.
constexpr int MaxSide = 2000;

// The keys the canvas acts on, so that most key presses do something.
const Qt::Key boundKeys[] = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,    Qt::Key_Down,
                             Qt::Key_Escape, Qt::Key_Space, Qt::Key_Minus, Qt::Key_Equal};

Qt::KeyboardModifiers modifiers(unsigned byte)
{
    static const Qt::KeyboardModifier flags[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                                 Qt::MetaModifier,  Qt::KeypadModifier,  Qt::GroupSwitchModifier};
    Qt::KeyboardModifiers result;
    for (int i = 0; i < 6; ++i) {
        if (byte & (1u << i))
            result |= flags[i];
    }
    return result;
}

Qt::MouseButton button(unsigned byte)
{
    static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton,
                                              Qt::ForwardButton};
    return buttons[byte % 5];
}

// Anywhere in a signed 16-bit range around the canvas, outside it too.
QPoint position(Bytes *bytes)
{
    const int x = qint16(bytes->next16());
    const int y = qint16(bytes->next16());
    return QPoint(x, y);
}

void check(const DisplayWidget &canvas, const char *event)
{
    const Display &display = *canvas.display;
    const char *fault = nullptr;
    if (display.scale < 1)
        fault = "scale below 1";
    else if (display.resolution < 0)
        fault = "resolution below 0";
    else if (!display.image->isNull()
             && (display.image->width() != display.width || display.image->height() != display.height))
        fault = "raster not of the display's size";
    if (!fault)
        return;
    std::fprintf(stderr, "after %s: %s (scale %d, resolution %d, raster %dx%d, display %dx%d, canvas %dx%d)\n", event,
                 fault, display.scale, display.resolution, display.image->width(), display.image->height(),
                 display.width, display.height, canvas.width(), canvas.height());
    std::abort();
}

void run(Bytes *bytes)
{
    DisplayWidget canvas;
    canvas.displayObjects.append(new FactorMap);
    canvas.displayObjects.append(parabolaFamily());
    auto *points = new PointData;
    points->points = {{1, 1}, {2, 4}, {3, 9}, {-5, 2.5f}, {1e9f, -1e9f}, {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    canvas.displayObjects.append(points);
    canvas.show();
    canvas.render();
    check(canvas, "start");

    Qt::MouseButtons held;
    while (!bytes->atEnd()) {
        const char *event = nullptr;
        switch (bytes->next() % 7) {
        case 0: {
            const unsigned choice = bytes->next();
            const int key = choice % 4 == 0 ? int(bytes->next32()) : int(boundKeys[(choice / 4) % 8]);
            QKeyEvent press(QEvent::KeyPress, key, modifiers(bytes->next()));
            QCoreApplication::sendEvent(&canvas, &press);
            event = "key press";
            break;
        }
        case 1:
        case 2: {
            const bool dbl = bytes->next() % 4 == 0;
            const Qt::MouseButton pressed = button(bytes->next());
            const QPoint at = position(bytes);
            held |= pressed;
            QMouseEvent press(dbl ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, pressed, held,
                              modifiers(bytes->next()));
            QCoreApplication::sendEvent(&canvas, &press);
            event = dbl ? "double click" : "mouse press";
            break;
        }
        case 3: {
            // Without mouse tracking the canvas sees moves only with a button down.
            const QPoint at = position(bytes);
            QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, held ? held : Qt::MouseButtons(Qt::LeftButton),
                             modifiers(bytes->next()));
            QCoreApplication::sendEvent(&canvas, &move);
            event = "mouse move";
            break;
        }
        case 4: {
            const Qt::MouseButton released = button(bytes->next());
            const QPoint at = position(bytes);
            held &= ~Qt::MouseButtons(released);
            QMouseEvent release(QEvent::MouseButtonRelease, at, released, held, modifiers(bytes->next()));
            QCoreApplication::sendEvent(&canvas, &release);
            event = "mouse release";
            break;
        }
        case 5: {
            const int width = int(bytes->next16() % (MaxSide + 1));
            const int height = int(bytes->next16() % (MaxSide + 1));
            canvas.resize(width, height);
            event = "resize";
            break;
        }
        default:
            QCoreApplication::processEvents();
            event = "paint";
            break;
        }
        check(canvas, event);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    startApplication((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes bytes(data, size);
    run(&bytes);
    // What the window system queued for the canvas, now gone, is dropped here.
    QCoreApplication::processEvents();
    return 0;
}
