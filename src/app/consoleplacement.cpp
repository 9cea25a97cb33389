#include "app/consoleplacement.h"

#include "base/windowplacement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QScreen>
#include <QWidget>

namespace {

// The console stands this far in from the right edge of the screen.
constexpr int ConsoleRightMargin = 20;

} // namespace

QPoint consoleFramePosition(int screenWidth, int clientWidth, const QMargins &frame)
{
    return QPoint(screenWidth - clientWidth - ConsoleRightMargin - frame.left(), 0);
}

void showConsole(QWidget *console)
{
    WindowPlacement::show(console, [console](const QMargins &frame) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return consoleFramePosition(screen ? screen->geometry().width() : 0, console->width(), frame);
    });
}
