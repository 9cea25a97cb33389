#ifndef CANVAS_H
#define CANVAS_H

// A canvas as the main window holds it: a child of a shown window, so that
// every resize reaches it as the toolkit's resize event, and, where a test
// needs one, a console linked to it both ways as the main window links them.

#include "console/consolewindow.h"
#include "consolewidgets.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

// Whether a canvas fixture has a console of its own.
enum class ConsoleLink { None, Linked };

// Window is the window the canvas sits in: a plain widget, or one that sees
// what the canvas passes on to its parent.
template <typename Window = QWidget>
struct CanvasIn
{
    explicit CanvasIn(const QSize &size, ConsoleLink link = ConsoleLink::None)
        : widget(new DisplayWidget(&window))
    {
        widget->resize(size);
        if (link == ConsoleLink::Linked) {
            console = std::make_unique<ConsoleWindow>();
            linkConsole(console.get(), widget);
        }
        window.show();
    }

    Display *display() const { return widget->display.get(); }

    // Everything the linked console has printed, the greeting first.
    QString log() const { return logText(console.get()); }

    Window window;
    // Null unless linked.
    std::unique_ptr<ConsoleWindow> console;
    // Owned by the window.
    DisplayWidget *widget;
};

using Canvas = CanvasIn<>;

#endif // CANVAS_H
