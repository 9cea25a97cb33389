#include "app/windowsystem.h"

#include <QtTest>

namespace {

// An environment written as "NAME=value" words; "wayland-0" stands for the
// default Wayland socket being there.
PlatformEnvironment environmentFrom(const QString &words)
{
    PlatformEnvironment environment;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("wayland-0")) {
            environment.defaultWaylandSocket = true;
            continue;
        }
        const QString name = word.section(QLatin1Char('='), 0, 0);
        const QByteArray value = word.section(QLatin1Char('='), 1).toUtf8();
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

} // namespace

class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void displayAvailable_data();
    void displayAvailable();
};

void TestWindowSystem::displayAvailable_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("available");

    const QStringList none;
    QTest::newRow("nothing at all") << none << "" << false;
    QTest::newRow("DISPLAY") << none << "DISPLAY=:0" << true;
    QTest::newRow("-display alone") << QStringList{"-display", ":1"} << "" << true;
    QTest::newRow("--display alone") << QStringList{"--display", ":1"} << "" << true;
    QTest::newRow("-display after a file name") << QStringList{"points.csv", "-display", ":1"} << "" << true;
    QTest::newRow("-display without its value") << QStringList{"-display"} << "" << false;
    QTest::newRow("-display= is not an option") << QStringList{"-display=:1"} << "" << false;
    QTest::newRow("-display as the value of -title") << QStringList{"-title", "-display", ":1"} << "" << false;
    QTest::newRow("-display as the value of -name") << QStringList{"-name", "-display", ":1"} << "" << false;
    QTest::newRow("-title takes no value off X11") << QStringList{"-title", "-display", ":1", "-platform", "xcb"}
                                                   << "QT_QPA_PLATFORM=offscreen" << true;
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << "" << true;
    QTest::newRow("--platform offscreen") << QStringList{"--platform", "offscreen"} << "" << true;
    QTest::newRow("-platform without its value") << QStringList{"-platform"} << "" << false;
    QTest::newRow("-platform= is not an option") << QStringList{"-platform=offscreen"} << "" << false;
    QTest::newRow("-platform empty") << QStringList{"-platform", ""} << "DISPLAY=:0" << false;
    QTest::newRow("-platform xcb without a display") << QStringList{"-platform", "xcb"} << "" << false;
    QTest::newRow("-platform xcb with -display") << QStringList{"-platform", "xcb", "-display", ":1"} << "" << true;
    QTest::newRow("the last -platform counts") << QStringList{"-platform", "offscreen", "-platform", "xcb"} << ""
                                               << false;
    QTest::newRow("-platform over QT_QPA_PLATFORM") << QStringList{"-platform", "xcb"} << "QT_QPA_PLATFORM=offscreen"
                                                    << false;
    QTest::newRow("-platform with options") << QStringList{"-platform", "vnc:size=800x600"} << "" << true;
    QTest::newRow("QT_QPA_PLATFORM offscreen") << none << "QT_QPA_PLATFORM=offscreen" << true;
    QTest::newRow("QT_QPA_PLATFORM xcb without a display") << none << "QT_QPA_PLATFORM=xcb" << false;
    QTest::newRow("QT_QPA_PLATFORM in capitals") << none << "QT_QPA_PLATFORM=XCB" << false;
    QTest::newRow("QT_QPA_PLATFORM over the session")
        << none << "QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-1" << false;
    QTest::newRow("a list falls back") << none << "QT_QPA_PLATFORM=wayland;xcb DISPLAY=:0" << true;
    QTest::newRow("a list of nothing reachable") << none << "QT_QPA_PLATFORM=wayland;xcb" << false;
    QTest::newRow("WAYLAND_DISPLAY outside a Wayland session") << none << "WAYLAND_DISPLAY=wayland-1" << false;
    QTest::newRow("Wayland session") << none << "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-1" << true;
    QTest::newRow("Wayland session with X11 behind it") << none << "XDG_SESSION_TYPE=wayland DISPLAY=:0" << true;
    QTest::newRow("Wayland session with neither") << none << "XDG_SESSION_TYPE=wayland" << false;
    QTest::newRow("X11 session with WAYLAND_DISPLAY") << none << "XDG_SESSION_TYPE=x11 WAYLAND_DISPLAY=wayland-1"
                                                       << false;
    QTest::newRow("Wayland named, its default socket") << none << "QT_QPA_PLATFORM=wayland wayland-0" << true;
    QTest::newRow("Wayland named, no socket") << none << "QT_QPA_PLATFORM=wayland-egl DISPLAY=:0" << false;
    QTest::newRow("-platform wayland with WAYLAND_DISPLAY") << QStringList{"-platform", "wayland"}
                                                            << "WAYLAND_DISPLAY=wayland-1" << true;
}

void TestWindowSystem::displayAvailable()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(bool, available);

    QList<QByteArray> argv{QByteArrayLiteral("tallyscope")};
    for (const QString &argument : qAsConst(arguments))
        argv.append(argument.toUtf8());
    QCOMPARE(::displayAvailable(argv, environmentFrom(environment)), available);
}

QTEST_GUILESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
