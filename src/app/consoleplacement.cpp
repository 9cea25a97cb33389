#include "app/consoleplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The console stands this far in from the right edge of the screen.
constexpr int ConsoleRightMargin = 20;

// Where the console's frame goes: its client ConsoleRightMargin pixels in from
// the right edge of a screen screenWidth wide, its frame's top at the top.
QPoint consoleFramePosition(int screenWidth, int clientWidth, const QMargins &frame)
{
    return QPoint(screenWidth - clientWidth - ConsoleRightMargin - frame.left(), 0);
}

} // namespace

ConsolePlacement::ConsolePlacement(QWidget *console)
    : QObject(console)
    , console(console)
{
}

void ConsolePlacement::place(QWidget *console)
{
    auto *placement = new ConsolePlacement(console);
    placement->move();
    if (QWindow *window = console->windowHandle())
        window->installEventFilter(placement);
    else
        delete placement;
}

bool ConsolePlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
        // Only the first expose: later ones come after the user may have moved the console.
        watched->removeEventFilter(this);
        move();
        deleteLater();
    }
    return false;
}

void ConsolePlacement::move()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    const QWindow *window = console->windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    console->move(consoleFramePosition(screenWidth, console->width(), frame));
}
