/*
 * Checks which display a program would start on, and whether an X display can be reached. Each row
 * of the large table gives arguments, an environment in words and the X displays that stay silent;
 * environmentFrom turns the words into a PlatformEnvironment, and describe turns the resulting
 * DisplayChoice back into text to compare. Those rows ask no real X server, since a lambda answers
 * for the displays. The second test does call the real x11DisplayReachable, on a display number
 * that freeDisplay found unused.
 */
#include "app/windowsystem.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// An environment written as "NAME=value" words; "wayland-0" stands for the
// default Wayland socket being there.
PlatformEnvironment environmentFrom(const QString &words)
{
    // Variables that the words leave out keep the defaults of PlatformEnvironment; an empty string
    // gives no words and so changes nothing.
    PlatformEnvironment environment;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Only the bare word matches. WAYLAND_DISPLAY=wayland-1 and the like go on to be split as
        // variables.
        if (word == QLatin1String("wayland-0")) {
            environment.defaultWaylandSocket = true;
            continue;
        }
        const QString name = word.section(QLatin1Char('='), 0, 0);
        // Everything after the first equals sign is the value, so a list such as "wayland;xcb"
        // arrives whole. A value cannot hold a space, because spaces part the words.
        const QByteArray value = word.section(QLatin1Char('='), 1).toUtf8();
        // A name outside these four ends the run through qFatal, so a mistyped row cannot pass by
        // testing an environment that lacks the variable.
        if (name == QLatin1String("QT_QPA_PLATFORM"))
            environment.qpaPlatform = value;
        else if (name == QLatin1String("XDG_SESSION_TYPE"))
            environment.sessionType = value;
        else if (name == QLatin1String("DISPLAY"))
            environment.display = value;
        else if (name == QLatin1String("WAYLAND_DISPLAY"))
            environment.waylandDisplay = value;
        else
            qFatal("unknown variable %s", qPrintable(name));
    }
    return environment;
}

// A choice as the table writes it: "X11 on :0", "another platform", "no
// display", "cannot open :99".
QString describe(const DisplayChoice &choice)
{
    // There is no default case: a value outside the three falls through to the numbered text at
    // the end, which no row expects.
    switch (choice.outcome) {
    case DisplayChoice::Available:
        // An available platform with no X display named is one other than X11.
        return choice.x11Display.isEmpty() ? QStringLiteral("another platform")
                                           : QStringLiteral("X11 on ") + QString::fromUtf8(choice.x11Display);
    case DisplayChoice::NoDisplay:
        // No row expects a display name beside this outcome, so the longer text makes the
        // comparison fail and shows the stray name.
        return choice.x11Display.isEmpty() ? QStringLiteral("no display")
                                           : QStringLiteral("no display, yet X11 on ") + QString::fromUtf8(choice.x11Display);
    case DisplayChoice::Unreachable:
        return QStringLiteral("cannot open ") + QString::fromUtf8(choice.x11Display);
    }
    return QStringLiteral("outcome %1").arg(int(choice.outcome));
}

// A display on which no X server listens here: neither its socket nor its
// lock file is there, nor its abstract socket. The numbers are taken from
// the top, far from those that X servers pick.
QByteArray freeDisplay()
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    // Abstract sockets have no file and show up only in this list, with an @ before the name. If
    // the list cannot be read, it stays empty and the two file checks alone decide.
    const QByteArray listening = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int number = 32767; number > 0; --number) {
        const QByteArray name = QByteArray::number(number);
        // The newline ends the name in the search, so that X3276 is not taken for in use because
        // X32767 is. If nothing uses 32767, the result is ":32767".
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
            && !listening.contains("@/tmp/.X11-unix/X" + name + '\n'))
            return ':' + name;
    }
    // Reached when all the numbers down to 1 are in use; the caller checks for the empty name.
    return QByteArray();
}

} // namespace

// QTest runs each _data slot first to fill the table, then the slot of the same name once for each
// row.
class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void chooseDisplay_data();
    void chooseDisplay();
    void x11DisplayReachable_data();
    void x11DisplayReachable();
};

void TestWindowSystem::chooseDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    // The X displays that do not answer; every other one does.
    QTest::addColumn<QStringList>("silent");
    QTest::addColumn<QString>("choice");

    // Stands both for no arguments and for no silent displays, depending on the column.
    const QStringList none;
    QTest::newRow("nothing at all") << none << "" << none << "no display";
    QTest::newRow("DISPLAY") << none << "DISPLAY=:0" << none << "X11 on :0";
    QTest::newRow("-display alone") << QStringList{"-display", ":1"} << "" << none << "X11 on :1";
    QTest::newRow("--display alone") << QStringList{"--display", ":1"} << "" << none << "X11 on :1";
    QTest::newRow("-display after a file name") << QStringList{"points.csv", "-display", ":1"} << "" << none
                                                << "X11 on :1";
    QTest::newRow("-display without its value") << QStringList{"-display"} << "" << none << "no display";
    QTest::newRow("-display= is not an option") << QStringList{"-display=:1"} << "" << none << "no display";
    // The option -title takes the next word, here "-display", as its value. That leaves ":1" as a
    // plain argument, and with no DISPLAY set nothing is left to open.
    QTest::newRow("-display as the value of -title") << QStringList{"-title", "-display", ":1"} << "" << none
                                                     << "no display";
    QTest::newRow("-display as the value of -name") << QStringList{"-name", "-display", ":1"} << "" << none
                                                    << "no display";
    // Here the environment names offscreen, so -title does not swallow the next word and -display
    // :1 counts. The later -platform xcb then selects X11, on :1.
    QTest::newRow("-title takes no value off X11") << QStringList{"-title", "-display", ":1", "-platform", "xcb"}
                                                   << "QT_QPA_PLATFORM=offscreen" << none << "X11 on :1";
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << "" << none << "another platform";
    QTest::newRow("--platform offscreen") << QStringList{"--platform", "offscreen"} << "" << none
                                          << "another platform";
    QTest::newRow("-platform without its value") << QStringList{"-platform"} << "" << none << "no display";
    QTest::newRow("-platform= is not an option") << QStringList{"-platform=offscreen"} << "" << none << "no display";
    // An empty platform name is not treated as if the option were missing: DISPLAY=:0 alone would
    // have given X11 on :0.
    QTest::newRow("-platform empty") << QStringList{"-platform", ""} << "DISPLAY=:0" << none << "no display";
    QTest::newRow("-platform xcb without a display") << QStringList{"-platform", "xcb"} << "" << none << "no display";
    QTest::newRow("-platform xcb with -display") << QStringList{"-platform", "xcb", "-display", ":1"} << "" << none
                                                 << "X11 on :1";
    QTest::newRow("the last -platform counts") << QStringList{"-platform", "offscreen", "-platform", "xcb"} << ""
                                               << none << "no display";
    QTest::newRow("-platform over QT_QPA_PLATFORM") << QStringList{"-platform", "xcb"} << "QT_QPA_PLATFORM=offscreen"
                                                    << none << "no display";
    QTest::newRow("-platform with options") << QStringList{"-platform", "vnc:size=800x600"} << "" << none
                                            << "another platform";
    QTest::newRow("QT_QPA_PLATFORM offscreen") << none << "QT_QPA_PLATFORM=offscreen" << none << "another platform";
    QTest::newRow("QT_QPA_PLATFORM xcb without a display") << none << "QT_QPA_PLATFORM=xcb" << none << "no display";
    // Expects what lower-case xcb gives without a display, not "another platform", so case must
    // not matter in the name.
    QTest::newRow("QT_QPA_PLATFORM in capitals") << none << "QT_QPA_PLATFORM=XCB" << none << "no display";
    QTest::newRow("QT_QPA_PLATFORM over the session")
        << none << "QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-1" << none << "no display";
    // The list is tried in order: Wayland has no socket here, so xcb is next and finds :0.
    QTest::newRow("a list falls back") << none << "QT_QPA_PLATFORM=wayland;xcb DISPLAY=:0" << none << "X11 on :0";
    QTest::newRow("a list of nothing reachable") << none << "QT_QPA_PLATFORM=wayland;xcb" << none << "no display";
    // WAYLAND_DISPLAY alone does not select Wayland; it counts once the session type is wayland or
    // the platform is named, as in later rows.
    QTest::newRow("WAYLAND_DISPLAY outside a Wayland session") << none << "WAYLAND_DISPLAY=wayland-1" << none
                                                               << "no display";
    QTest::newRow("Wayland session") << none << "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-1" << none
                                     << "another platform";
    QTest::newRow("Wayland session with X11 behind it") << none << "XDG_SESSION_TYPE=wayland DISPLAY=:0" << none
                                                        << "X11 on :0";
    QTest::newRow("Wayland session with neither") << none << "XDG_SESSION_TYPE=wayland" << none << "no display";
    QTest::newRow("X11 session with WAYLAND_DISPLAY") << none << "XDG_SESSION_TYPE=x11 WAYLAND_DISPLAY=wayland-1"
                                                       << none << "no display";
    QTest::newRow("Wayland named, its default socket") << none << "QT_QPA_PLATFORM=wayland wayland-0" << none
                                                       << "another platform";
    // A platform named alone has no fallback: DISPLAY=:0 would answer, but it is not tried.
    QTest::newRow("Wayland named, no socket") << none << "QT_QPA_PLATFORM=wayland-egl DISPLAY=:0" << none
                                              << "no display";
    QTest::newRow("-platform wayland with WAYLAND_DISPLAY") << QStringList{"-platform", "wayland"}
                                                            << "WAYLAND_DISPLAY=wayland-1" << none
                                                            << "another platform";

    // X displays that do not answer: the toolkit would abort, unless a
    // platform after X11 in the list starts.
    const QStringList silent{":98", ":99", ":99.0"};
    // The names in the silent list are compared as whole strings, so ":99" and ":99.0" each need
    // their own entry.
    QTest::newRow("DISPLAY does not answer") << none << "DISPLAY=:99" << silent << "cannot open :99";
    QTest::newRow("-display does not answer") << QStringList{"-display", ":98"} << "" << silent << "cannot open :98";
    QTest::newRow("--display does not answer") << QStringList{"--display", ":98"} << "" << silent
                                               << "cannot open :98";
    // The name must reach both the probe and the result uncut; dropping the screen would give
    // "cannot open :99" and fail.
    QTest::newRow("the screen is part of the name") << none << "DISPLAY=:99.0" << silent << "cannot open :99.0";
    QTest::newRow("-display over DISPLAY") << QStringList{"-display", ":1"} << "DISPLAY=:0" << none << "X11 on :1";
    // A silent -display is reported as it is, with no retreat to DISPLAY, although :0 would
    // answer.
    QTest::newRow("-display over an answering DISPLAY") << QStringList{"-display", ":98"} << "DISPLAY=:0" << silent
                                                        << "cannot open :98";
    QTest::newRow("-display over a silent DISPLAY") << QStringList{"-display", ":1"} << "DISPLAY=:99" << silent
                                                    << "X11 on :1";
    // An empty value counts as no -display at all, unlike an empty -platform.
    QTest::newRow("an empty -display leaves DISPLAY") << QStringList{"-display", ""} << "DISPLAY=:0" << none
                                                      << "X11 on :0";
    QTest::newRow("an empty -display, DISPLAY silent") << QStringList{"-display", ""} << "DISPLAY=:99" << silent
                                                       << "cannot open :99";
    QTest::newRow("-display as the value of -title, DISPLAY silent")
        << QStringList{"-title", "-display", ":1"} << "DISPLAY=:99" << silent << "cannot open :99";
    QTest::newRow("-platform xcb, -display silent") << QStringList{"-platform", "xcb", "-display", ":98"}
                                                    << "QT_QPA_PLATFORM=offscreen" << silent << "cannot open :98";
    QTest::newRow("a list goes on past a silent display") << none << "QT_QPA_PLATFORM=xcb;offscreen DISPLAY=:99"
                                                          << silent << "another platform";
    // With nothing in the list able to start, the silent X display is what gets reported, rather
    // than "no display".
    QTest::newRow("a list of a silent display and no Wayland") << none << "QT_QPA_PLATFORM=xcb;wayland DISPLAY=:99"
                                                               << silent << "cannot open :99";
    QTest::newRow("Wayland session, silent X11 behind it") << none << "XDG_SESSION_TYPE=wayland DISPLAY=:99"
                                                           << silent << "cannot open :99";
    // The Wayland socket is enough, so the silent :99 must not turn the result into a failure.
    QTest::newRow("Wayland session, X11 behind it not needed")
        << none << "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-1 DISPLAY=:99" << silent << "another platform";
    QTest::newRow("offscreen needs no X display") << none << "QT_QPA_PLATFORM=offscreen DISPLAY=:99" << silent
                                                  << "another platform";
}

void TestWindowSystem::chooseDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QStringList, silent);
    QFETCH(QString, choice);

    // The first entry is the program's name, as in a real argv; the row's arguments follow it.
    QList<QByteArray> argv{QByteArrayLiteral("tallyscope")};
    for (const QString &argument : qAsConst(arguments))
        argv.append(argument.toUtf8());
    // Stands in for the real probe: a display answers unless the row lists it as silent.
    const auto answers = [&silent](const QByteArray &display) { return !silent.contains(QString::fromUtf8(display)); };
    // The leading :: reaches the free function; without it the slot of the same name would hide
    // it.
    QCOMPARE(describe(::chooseDisplay(argv, environmentFrom(environment), answers)), choice);
}

void TestWindowSystem::x11DisplayReachable_data()
{
    QTest::addColumn<QByteArray>("display");

    const QByteArray free = freeDisplay();
    // Stops before adding rows if no unused number was found, since an empty name would test
    // something else.
    QVERIFY(!free.isEmpty());
    QTest::newRow("no server on that number") << free;
    // With a free display of ":32767" this is ":32767.0": naming a screen must not make the
    // display seem reachable.
    QTest::newRow("no server on that number, screen 0") << free + ".0";
    QTest::newRow("not a display name") << QByteArray("tallyscope");
}

void TestWindowSystem::x11DisplayReachable()
{
    QFETCH(QByteArray, display);
    // The rows hold only names that must fail, so the test needs no X server running.
    QVERIFY(!::x11DisplayReachable(display));
}

// Creates only a QCoreApplication, so the test itself can start where there is no display.
QTEST_GUILESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
