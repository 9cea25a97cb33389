#include "app/consoleplacement.h"

#include "base/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The console stands this far in from the right edge of the screen.
constexpr int ConsoleRightMargin = 20;

// Whether the window manager keeps a shown window above the ordinary ones.
// Through the window's own flags, which tell the window manager at once:
// changing the widget's would re-create its window there and then, hidden,
// with a new frame and place. (The toolkit still makes the window anew the
// next time it is shown after hiding.)
void setStaysOnTop(QWidget *window, bool above)
{
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(above ? handle->flags() | Qt::WindowStaysOnTopHint
                               : handle->flags() & ~Qt::WindowStaysOnTopHint);
}

// Watches every top-level window of the program as it is shown and hidden.
class DialogsAboveConsole : public QObject
{
public:
    explicit DialogsAboveConsole(QWidget *console)
        : QObject(console)
        , console(console)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool shown = event->type() == QEvent::Show;
        if ((!shown && event->type() != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || !window->isModal() || window == console)
            return false;
        dialogs.removeAll(nullptr);
        dialogs.removeAll(window);
        if (shown) {
            dialogs.append(window);
            // A window is told its show before it is mapped: the window
            // manager takes it above the others from the start.
            setStaysOnTop(window, true);
        }
        setStaysOnTop(console, dialogs.isEmpty());
        return false;
    }

private:
    QWidget *console;
    QList<QPointer<QWidget>> dialogs;
};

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

void keepDialogsClear(QWidget *console)
{
    new DialogsAboveConsole(console);
}
