/*
 * Checks for a display before any toolkit object exists, so that a missing one ends in a message
 * and status 1.
 */
#include "app/desktopidentity.h"
#include "app/mainwindow.h"
#include "app/toolkitsetup.h"
#include "app/windowsystem.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    const DisplayChoice display = chooseDisplay(argc, argv);
    if (display.outcome == DisplayChoice::NoDisplay) {
        std::fputs("tallyscope: no display available (DISPLAY is not set); start it from a desktop session\n", stderr);
        return 1;
    }
    if (display.outcome == DisplayChoice::Unreachable) {
        std::fprintf(stderr, "tallyscope: cannot open display %s\n", display.x11Display.constData());
        return 1;
    }
    // Must precede the application object, which reads the high-density scaling attributes as it
    // is constructed.
    setUpToolkit();
    QApplication app(argc, argv);
    setDesktopIdentity();
    MainWindow window;
    window.show();
    return app.exec();
}
