#include "app/windowsystem.h"

#include <QFileInfo>
#include <QtGlobal>

#include <xcb/xcb.h>

namespace {

// The platform the toolkit was built to use when nothing names another.
const QByteArray DefaultPlatform = QByteArrayLiteral("xcb");

// The toolkit reads "--option" as "-option".
QByteArray optionName(const QByteArray &argument)
{
    return argument.startsWith("--") ? argument.mid(1) : argument;
}

} // namespace

PlatformEnvironment PlatformEnvironment::current()
{
    PlatformEnvironment environment;
    environment.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    environment.sessionType = qgetenv("XDG_SESSION_TYPE");
    environment.display = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    const QByteArray runtimeDirectory = qgetenv("XDG_RUNTIME_DIR");
    environment.defaultWaylandSocket =
        !runtimeDirectory.isEmpty() && QFileInfo::exists(QFile::decodeName(runtimeDirectory + "/wayland-0"));
    return environment;
}

DisplayChoice chooseDisplay(const QList<QByteArray> &arguments, const PlatformEnvironment &environment,
                            const X11Probe &reachable)
{
    QByteArray platform = environment.qpaPlatform;
    if (platform.isEmpty())
        platform = environment.sessionType == "wayland" ? "wayland;" + DefaultPlatform : DefaultPlatform;

    // The application object takes its own options, and the value after each,
    // out of the arguments first; -geometry, -title and -icon are among them
    // only when X11 is the platform so far.
    const bool x11First = platform.startsWith("xcb");
    QList<QByteArray> remaining;
    for (int i = 1; i < arguments.size(); ++i) {
        const QByteArray option = optionName(arguments.at(i));
        const bool own = option == "-platform" || option == "-platformpluginpath" || option == "-platformtheme"
            || option == "-qwindowgeometry" || option == "-qwindowtitle" || option == "-qwindowicon"
            || (x11First && (option == "-geometry" || option == "-title" || option == "-icon"));
        if (!own) {
            remaining.append(arguments.at(i));
        } else if (++i < arguments.size() && option == "-platform") {
            platform = arguments.at(i);
        }
    }
    // The X11 plugin then reads its own from what is left; an option without a
    // value is ignored.
    QByteArray display;
    for (int i = 0; i + 1 < remaining.size(); ++i) {
        const QByteArray option = optionName(remaining.at(i));
        if (option == "-display")
            display = remaining.at(++i);
        else if (option == "-name" || option == "-visual")
            ++i;
    }

    // An empty -display names none: Xlib then reads DISPLAY.
    const QByteArray x11Display = display.isEmpty() ? environment.display : display;

    // A list of platforms is tried in order, each may carry options after a
    // colon; X11 fails over to the next one when its display does not answer.
    bool x11Unreachable = false;
    for (const QByteArray &candidate : platform.split(';')) {
        const QByteArray name = candidate.split(':').constFirst().toLower();
        if (name == "xcb") {
            if (x11Display.isEmpty())
                continue;
            if (reachable(x11Display))
                return {DisplayChoice::Available, x11Display};
            x11Unreachable = true;
        } else if (name.startsWith("wayland")) {
            if (!environment.waylandDisplay.isEmpty() || environment.defaultWaylandSocket)
                return {DisplayChoice::Available, {}};
        } else if (!name.isEmpty()) {
            return {DisplayChoice::Available, {}};
        }
    }
    if (x11Unreachable)
        return {DisplayChoice::Unreachable, x11Display};
    return {DisplayChoice::NoDisplay, {}};
}

DisplayChoice chooseDisplay(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return chooseDisplay(arguments, PlatformEnvironment::current(), x11DisplayReachable);
}

bool x11DisplayReachable(const QByteArray &display)
{
    // xcb_connect() always gives a connection object, one in an error state
    // when the display cannot be reached or refuses the client.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
}
