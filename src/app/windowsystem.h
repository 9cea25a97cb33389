#ifndef WINDOWSYSTEM_H
#define WINDOWSYSTEM_H

#include <QByteArray>
#include <QList>

// What the toolkit reads from the environment to choose a windowing system and reach it.
struct PlatformEnvironment
{
    QByteArray qpaPlatform;         // QT_QPA_PLATFORM
    QByteArray sessionType;         // XDG_SESSION_TYPE
    QByteArray display;             // DISPLAY
    QByteArray waylandDisplay;      // WAYLAND_DISPLAY
    bool defaultWaylandSocket = false; // $XDG_RUNTIME_DIR/wayland-0 exists

    // This process's environment.
    static PlatformEnvironment current();
};

// Whether the toolkit, given these arguments (the program's name first) and
// this environment, can start a platform plugin. The toolkit's choice is
// followed: the last -platform argument, else QT_QPA_PLATFORM, else Wayland in
// a Wayland session with X11 behind it, else X11. X11 needs a display named by
// -display or DISPLAY, Wayland a WAYLAND_DISPLAY or the default socket; any
// other platform is the toolkit's to judge. Where this says no, the toolkit
// would abort.
bool displayAvailable(const QList<QByteArray> &arguments, const PlatformEnvironment &environment);
bool displayAvailable(int argc, char **argv);

#endif // WINDOWSYSTEM_H
