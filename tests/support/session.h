#ifndef SESSION_H
#define SESSION_H

// The program as it starts: a main window, whose constructor also makes,
// links, places and shows the console. The widgets are reached by the object
// names the forms give them.

#include "app/mainwindow.h"
#include "consolewidgets.h"
#include "view/displaywidget.h"

#include <QAction>

struct Session
{
    Session()
        : canvasWidget(namedChild<DisplayWidget>(&window, "displayWidget"))
    {
    }

    // The main window never deletes its console, so the session does, lest
    // consoles pile up from test to test.
    ~Session() { delete window.console; }

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    DisplayWidget *canvas() const { return canvasWidget; }
    ConsoleWindow *console() const { return window.console; }
    // Everything the console has printed, the greeting first.
    QString log() const { return logText(window.console); }
    QLineEdit *commandLine() const { return ::commandLine(window.console); }
    // A menu entry by its object name, such as "actionParabola".
    QAction *action(const char *name) const { return namedChild<QAction>(&window, name); }
    // Types the line into the console's command line and presses Return.
    void enter(const QString &line) const { ::enter(window.console, line); }

    MainWindow window;

private:
    // Looked up once: the soak test asks for it on every event.
    DisplayWidget *canvasWidget;
};

#endif // SESSION_H
