#ifndef WINDOWSYSTEM_H
#define WINDOWSYSTEM_H

#include <QByteArray>
#include <QList>

#include <functional>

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

// What the toolkit will find when it starts its platform plugin.
struct DisplayChoice
{
    enum Outcome {
        // A platform plugin starts.
        Available,
        // No platform has anything to start on: no X display is named, no
        // Wayland socket is there.
        NoDisplay,
        // An X display is named but does not answer, and no platform after
        // X11 in the list starts either.
        Unreachable,
    };

    Outcome outcome = NoDisplay;
    // The X display the toolkit connects to when it takes X11, or the one that
    // could not be opened; empty when X11 is not taken.
    QByteArray x11Display;
};

// Whether an X server accepts a connection on the display of that name.
using X11Probe = std::function<bool(const QByteArray &display)>;

// What the toolkit, given these arguments (the program's name first) and this
// environment, finds at start-up. The toolkit's choice is followed: the last
// -platform argument, else QT_QPA_PLATFORM, else Wayland in a Wayland session
// with X11 behind it, else X11. X11 takes the display named by -display or
// DISPLAY, if the probe says it answers; Wayland needs a WAYLAND_DISPLAY or
// the default socket; any other platform is the toolkit's to judge. Where
// this says other than Available, the toolkit would abort.
DisplayChoice chooseDisplay(const QList<QByteArray> &arguments, const PlatformEnvironment &environment,
                            const X11Probe &reachable);
// The same for this process: its arguments, its environment and a real
// connection to the X display.
DisplayChoice chooseDisplay(int argc, char **argv);

// Connects to the X display of that name (not empty) and closes the
// connection at once: whether the server accepted it.
bool x11DisplayReachable(const QByteArray &display);

#endif // WINDOWSYSTEM_H
