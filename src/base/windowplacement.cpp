#include "base/windowplacement.h"

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// The start of a span of the given length placed at start, moved into the
// span [low, low + room); a span longer than the room starts at low.
int keptWithin(int start, int length, int low, int room)
{
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

WindowPlacement::WindowPlacement(QWidget *window, Rule rule)
    : QObject(window)
    , window(window)
    , rule(std::move(rule))
{
}

void WindowPlacement::show(QWidget *window, Rule rule)
{
    auto *placement = new WindowPlacement(window, std::move(rule));
    // Moved before it is shown: then the toolkit keeps its own placement of
    // dialogs out, and asks the window manager to put the frame, not the
    // client, where the rule says.
    placement->move();
    window->show();
    if (QWindow *handle = window->windowHandle())
        handle->installEventFilter(placement);
    else
        delete placement;
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
        // Only the first expose: later ones come after the user may have moved the window.
        watched->removeEventFilter(this);
        move();
        deleteLater();
    }
    return false;
}

void WindowPlacement::move()
{
    const QWindow *handle = window->windowHandle();
    window->move(rule(handle ? handle->frameMargins() : QMargins()));
}

QPoint centredFramePosition(const QRect &over, const QSize &client, const QMargins &frame, const QRect &area)
{
    const QSize size = client.grownBy(frame);
    const int x = over.x() + (over.width() - size.width()) / 2;
    const int y = over.y() + (over.height() - size.height()) / 2;
    return QPoint(keptWithin(x, size.width(), area.x(), area.width()),
                  keptWithin(y, size.height(), area.y(), area.height()));
}

void showCentred(QWidget *dialog)
{
    const QWidget *over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!over) {
        dialog->show();
        return;
    }
    WindowPlacement::show(dialog, [dialog, over](const QMargins &frame) {
        const QScreen *screen = over->screen();
        const QRect area = screen ? screen->availableGeometry() : over->frameGeometry();
        return centredFramePosition(over->frameGeometry(), dialog->size(), frame, area);
    });
}
