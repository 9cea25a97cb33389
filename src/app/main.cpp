#include "app/desktopidentity.h"
#include "app/mainwindow.h"
#include "app/toolkitsetup.h"
#include "app/windowsystem.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (!displayAvailable(argc, argv)) {
        std::fputs("tallyscope: no display available (DISPLAY is not set); start it from a desktop session\n", stderr);
        return 1;
    }
    setUpToolkit();
    QApplication app(argc, argv);
    setDesktopIdentity();
    MainWindow window;
    window.show();
    return app.exec();
}
