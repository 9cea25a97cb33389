/*
 * Drives the main window as a user would, through its menus, its console, its modal dialogs and
 * the keyboard, and checks the widgets, the scene, the raster and the console's log afterwards.
 * Nearly every test opens a session of its own, so windows, scenes and logs are not carried from
 * one test to the next. Tests of the scene put recording objects into the canvas's list and
 * compare the whole record of deletions and renders with the expected one. A modal dialog keeps
 * the call that opened it from returning, so those tests start a timer first, look at the dialog
 * from inside its event loop, and check what was noted once the call is back.
 */
#include "app/desktopidentity.h"
#include "app/mainwindow.h"
#include "console/consolecommand.h"
#include "console/consolewindow.h"
#include "console/dumpdata.h"
#include "consolewidgets.h"
#include "dialogdriver.h"
#include "objects/displayobject.h"
#include "session.h"
#include "testraster.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// A display object that draws nothing and writes "render <label>" into a
// shared record on every render pass and "delete <label>" when it is deleted.
class Probe : public DisplayObject
{
public:
    // The record is borrowed, not owned. It must outlive the probe, whose destructor still writes
    // to it.
    Probe(const QString &objectName, const QString &label, QStringList *events)
        : label(label)
        , events(events)
    {
        // The name belongs to the base class, so it cannot stand in the initialiser list. It is
        // what the FactorMap entry matches when it looks for an object to remove.
        name = objectName;
    }

    ~Probe() override
    {
        events->append(QStringLiteral("delete ") + label);
    }

    // The display is left untouched, so a white pixel found after a redraw cannot come from a
    // probe, not even from one named FactorMap.
    void render(Display *) override
    {
        events->append(QStringLiteral("render ") + label);
    }

    // Tells apart probes that share a name: factorMap() gives each one its index in the scene as
    // its label.
    QString label;
    QStringList *events;
};

// True when the raster holds an opaque white pixel, as a factor map plots
// and neither the black background nor the yellow crosshairs have.
bool hasWhitePixel(const QImage &image)
{
    return countPixels(image, White) > 0;
}

// Notes every key press that reaches the object it watches.
class KeyWatcher : public QObject
{
public:
    // Returns false so that the event goes on to the watched object: the watcher counts without
    // changing what happens to the key.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keyPresses;
        return false;
    }

    int keyPresses = 0;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUp();
    void menus_data();
    void menus();
    void consoleSetUp();
    void consoleOutlivesMainWindow();
    void commandLineTakesTheKeys();
    void desktopIdentity();
    void consoleAction_data();
    void consoleAction();
    void modalDialogsAboveConsole_data();
    void modalDialogsAboveConsole();
    void factorMap_data();
    void factorMap();
    void factorMapOnThenOff();
    void about();
    void exitEndsEventLoop();
    void letterKey_data();
    void letterKey();
};

void TestMainWindow::startUp()
{
    Session session;

    QCOMPARE(session.window.windowTitle(), QStringLiteral("Tallyscope"));
    QVERIFY(session.window.isVisible());
    QVERIFY(session.window.isMaximized());
    QCOMPARE(session.window.centralWidget(), session.canvas());
    QCOMPARE(session.canvas()->focusPolicy(), Qt::StrongFocus);
    // QMainWindow::menuBar() makes an empty bar where there is none, so a check against null would
    // prove nothing. The bar is compared with the child of that name instead.
    QCOMPARE(session.window.menuBar(), namedChild<QMenuBar>(&session.window, "menuBar"));
}

// The last three columns run in parallel: index i of each describes the same menu entry. Keep them
// equally long, as menus() checks the number of entries against actionNames alone and then reads
// the other two lists at the same index.
void TestMainWindow::menus_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("actionNames");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("checkable");

    QTest::newRow("File first: About then Exit")
        << 0 << QStringLiteral("menuFile") << QStringLiteral("File")
        << QStringList{"actionAbout", "actionExit"} << QStringList{"About...", "Exit"}
        << QList<bool>{false, false};
    QTest::newRow("Tools second: Console, not a check item")
        << 1 << QStringLiteral("menuTools") << QStringLiteral("Tools")
        << QStringList{"actionConsole"} << QStringList{"Console"} << QList<bool>{false};
    QTest::newRow("DisplayObjects last: FactorMap and Parabola check items, then Data")
        << 2 << QStringLiteral("menuDisplayObjects") << QStringLiteral("DisplayObjects")
        << QStringList{"actionFactorMap", "actionParabola", "actionData"}
        << QStringList{"FactorMap", "Parabola", "Data..."} << QList<bool>{true, true, false};
}

void TestMainWindow::menus()
{
    QFETCH(int, position);
    QFETCH(QString, menuName);
    QFETCH(QString, title);
    QFETCH(QStringList, actionNames);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, checkable);

    Session session;
    const QList<QAction *> bar = session.window.menuBar()->actions();
    // A failing QCOMPARE leaves the test function, so at(position), with positions up to 2, is
    // reached only when the bar has its three menus. The size check on the entries below guards
    // its loop in the same way.
    QCOMPARE(bar.size(), 3);
    QMenu *menu = bar.at(position)->menu();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), menuName);
    QCOMPARE(menu->title(), title);

    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.size(), actionNames.size());
    for (int i = 0; i < entries.size(); ++i) {
        QAction *entry = entries.at(i);
        QCOMPARE(entry->objectName(), actionNames.at(i));
        QCOMPARE(entry->text(), texts.at(i));
        QCOMPARE(entry->isCheckable(), checkable.at(i));
        // Holds for the check items too: in a fresh session neither FactorMap nor Parabola is
        // switched on.
        QVERIFY(!entry->isChecked());
        QVERIFY(entry->shortcuts().isEmpty());
        QVERIFY(!entry->menu());
        QVERIFY(!entry->isSeparator());
    }
}

void TestMainWindow::consoleSetUp()
{
    Session session;
    ConsoleWindow *console = session.console();
    QVERIFY(console);

    // The links run both ways: the canvas knows its console, and the console points at the canvas
    // and at the very display the canvas holds, not at one of its own.
    QCOMPARE(session.canvas()->console, console);
    QCOMPARE(console->display, session.canvas()->display.get());
    QCOMPARE(console->displayWidget, session.canvas());
    QVERIFY(console->isWindow());
    // Having no parent also means that Qt does not delete the console along with the main window,
    // which consoleOutlivesMainWindow() relies on.
    QVERIFY(!console->parentWidget());
    QVERIFY(console->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(console->isVisible());

    // Near the top-right corner: the client 20 pixels in from the screen's
    // right edge, the frame's top at the top. The offscreen platform gives
    // windows a frame, known once the console has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(console));
    // Without a frame the client's top and the frame's top would be the same, and the last check
    // below could not tell which of them was placed at 0.
    QVERIFY(!console->windowHandle()->frameMargins().isNull());
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // On a screen 800 wide, a console 300 wide must have its client at x = 800 - 300 - 20 = 480.
    QCOMPARE(console->geometry().x(), screenWidth - console->width() - 20);
    QCOMPARE(console->frameGeometry().top(), 0);
}

void TestMainWindow::commandLineTakesTheKeys()
{
    Session session;
    ConsoleWindow *console = session.console();

    // Typed at once, "h" and Return go to the command line: no click first.
    console->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(console));
    QCOMPARE(QApplication::focusWidget(), session.commandLine());
    // The keys are sent to whichever widget has the focus, not to the command line by name, so the
    // log shows where real typing would land.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("h"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The help must follow the greeting directly; any other output between the two would fail the
    // comparison.
    QVERIFY2(session.log().startsWith(Greeting + QStringLiteral("\nhelp/h/?\t")), qPrintable(session.log()));

    // A click on the canvas still gives the canvas the keys.
    session.window.activateWindow();
    // QApplication::focusWidget() speaks for the active window only, so the main window has to be
    // active before the click can show in it.
    QVERIFY(QTest::qWaitForWindowActive(&session.window));
    QTest::mouseClick(session.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(QApplication::focusWidget(), session.canvas());
}

// Compares the identity the program gives itself at run time with the desktop entry file and the
// list of icon sizes named by the build's macros, so that a change on one side alone is noticed.
void TestMainWindow::desktopIdentity()
{
    // Comes before the session so that the windows are made with the identity in place. The
    // application's desktop file name is global and stays set for the tests that run after this
    // one.
    setDesktopIdentity();
    Session session;

    // The desktop finds the running program's entry by its file name and,
    // on X11, matches the windows to it by their class.
    const QString entryPath = QStringLiteral(TALLYSCOPE_DESKTOP_ENTRY);
    // The application's name for the entry has no suffix: a name of "abc" has to belong to a file
    // called "abc.desktop".
    QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), QFileInfo(entryPath).fileName());
    QFile entry(entryPath);
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    // The whole line has to match, so a trailing space or a difference in case in the entry file
    // counts as a mismatch.
    QVERIFY2(lines.contains(QStringLiteral("StartupWMClass=") + QCoreApplication::applicationName()),
             qPrintable(QCoreApplication::applicationName()));

    // Both windows show the icon at every size rendered for the desktop.
    QList<QSize> sizes;
    for (const QString &size : QStringLiteral(TALLYSCOPE_ICON_SIZES).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sizes.append(QSize(size.toInt(), size.toInt()));
    QVERIFY(!sizes.isEmpty());
    // Both pointers are cast to QWidget because a braced list needs one element type for the loop
    // to deduce.
    for (const QWidget *window : {static_cast<QWidget *>(&session.window), static_cast<QWidget *>(session.console())}) {
        QList<QSize> available = window->windowIcon().availableSizes();
        // Only the window's sizes are sorted, and lists compare in order, so the sizes in the
        // macro must already be listed from small to large.
        std::sort(available.begin(), available.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(available, sizes);
    }
}

void TestMainWindow::consoleOutlivesMainWindow()
{
    auto *window = new MainWindow;
    // Taken while the window still exists, as the member cannot be read afterwards. QPointer turns
    // null when its object is deleted, so the check below really tells whether the console
    // survived.
    QPointer<ConsoleWindow> console = window->console;
    delete window;

    QVERIFY(console);
    // With the main window gone the console has no owner left, so the test deletes it.
    delete console.data();
}

void TestMainWindow::consoleAction_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("shown");

    // "menu" chooses Tools, Console; "close" closes the console with its
    // frame; "minimise" minimises it, as its frame's button does.
    QTest::newRow("shown at start") << QStringList() << true;
    QTest::newRow("first use hides it") << QStringList{"menu"} << false;
    QTest::newRow("second use shows it again") << QStringList{"menu", "menu"} << true;
    QTest::newRow("third use hides it again") << QStringList{"menu", "menu", "menu"} << false;
    QTest::newRow("closing only hides it") << QStringList{"close"} << false;
    QTest::newRow("after closing, one use shows it") << QStringList{"close", "menu"} << true;
    QTest::newRow("after closing, two uses hide it") << QStringList{"close", "menu", "menu"} << false;
    // Qt counts a minimised window as visible, so simply reversing isVisible() would hide it here.
    // The entry must bring it back instead, and only the next use hides it.
    QTest::newRow("a minimised console comes back") << QStringList{"minimise", "menu"} << true;
    QTest::newRow("back from minimised, one more use hides it") << QStringList{"minimise", "menu", "menu"} << false;
    QTest::newRow("minimised again, it comes back again")
        << QStringList{"minimise", "menu", "minimise", "menu"} << true;
    QTest::newRow("hidden, shown, minimised: it comes back")
        << QStringList{"menu", "menu", "minimise", "menu"} << true;
}

void TestMainWindow::consoleAction()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, shown);

    Session session;
    ConsoleWindow *console = session.console();
    for (const QString &step : qAsConst(steps)) {
        // Any word other than "menu" and "minimise" falls through to closing the console, so a
        // mistyped step in a row closes it. Closing must leave the object alive, as later steps
        // and the checks go on using it.
        if (step == QLatin1String("menu"))
            session.action("actionConsole")->trigger();
        else if (step == QLatin1String("minimise"))
            console->showMinimized();
        else
            QVERIFY(console->close());
    }

    QCOMPARE(console->isVisible(), shown);
    QCOMPARE(console->isHidden(), !shown);
    QCOMPARE(console->isMinimized(), false);
    // With no steps the console was never brought back, so nothing is asked about activation.
    // Otherwise the active window is polled for, since activation arrives through the event loop.
    if (shown && !steps.isEmpty()) {
        // Brought back ready for typing.
        QTRY_COMPARE(QApplication::activeWindow(), console);
        QCOMPARE(console->focusWidget(), session.commandLine());
    }
    QVERIFY(console->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(session.window.isVisible());
}

void TestMainWindow::modalDialogsAboveConsole_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");

    QTest::newRow("About box") << "about" << "About Tallyscope";
    QTest::newRow("file dialog") << "file" << "Open CSV File";
    QTest::newRow("progress of a load") << "load" << "Reading CSV File";
    QTest::newRow("progress of a dump") << "dump" << "Dump";
}

// While a modal dialog of the program is up, the window manager keeps it
// above every window, and the console among the ordinary ones; once it has
// gone, the console stands on top again.
void TestMainWindow::modalDialogsAboveConsole()
{
    QFETCH(QString, opened);
    QFETCH(QString, title);

    // Reads the flags of the native window, not those kept by the widget. windowHandle() is null
    // until that window exists, which is why the watcher below tests a dialog's handle before it
    // calls this.
    const auto onTop = [](const QWidget *window) {
        return bool(window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    };
    Session session;
    ConsoleWindow *console = session.console();
    // Without a delay the progress dialogs come up at once; otherwise a quick load or dump could
    // be over before its dialog was shown. The dump command gets the same treatment below.
    session.window.setLoadProgressDelay(0);
    for (ConsoleCommand *command : qAsConst(console->commands)) {
        // The cast is not checked at run time: it is right only as long as the command named
        // "dump" is a DumpData.
        if (command->name == QLatin1String("dump"))
            static_cast<DumpData *>(command)->progressDelay = 0;
    }
    // Points enough for a dump to tell its progress.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("points.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("1,2\n").repeated(70000));
    file.close();
    // A dump needs points in the scene. They are loaded before the watcher starts, so the dialogs
    // of this load do not get into the record.
    if (opened == QLatin1String("dump")) {
        DialogDriver driver(DialogDriver::Open, path);
        session.action("actionData")->trigger();
        QCOMPARE(session.canvas()->displayObjects.size(), 1);
    }

    // Each modal dialog as it first stood, by its title: whether it was on
    // top, and whether the console was.
    QMap<QString, QPair<bool, bool>> seen;
    QTimer watcher;
    // An interval of zero fires on every turn of whichever event loop is running, the dialogs' own
    // included, so even a dialog that is up only briefly can be met.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->windowHandle())
            return;
        // Only the first sighting under a title is kept. A load passes through two modal dialogs,
        // the file dialog and then its progress, and each gets its own record.
        if (!seen.contains(modal->windowTitle()))
            seen.insert(modal->windowTitle(), {onTop(modal), onTop(console)});
        // Only the About box is closed from here. The file dialog is left to the DialogDriver, and
        // the progress dialogs go away when their work ends.
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->done(0);
    });
    watcher.start();
    if (opened == QLatin1String("about")) {
        session.action("actionAbout")->trigger();
    } else if (opened == QLatin1String("dump")) {
        session.enter(QStringLiteral("dump"));
    } else {
        // Serves both remaining rows: "file" cancels the file dialog, while "load" accepts the
        // path and goes on to the progress dialog.
        DialogDriver driver(opened == QLatin1String("file") ? DialogDriver::Cancel : DialogDriver::Open, path);
        session.action("actionData")->trigger();
    }
    watcher.stop();

    // Comes first because value() gives {false, false} for a title never seen, which the next
    // check would report as a dialog not kept on top. The message lists the titles that did
    // appear.
    QVERIFY2(seen.contains(title), qPrintable(QStringList(seen.keys()).join(QLatin1String(", "))));
    QVERIFY2(seen.value(title).first, "the dialog was not kept above the other windows");
    QVERIFY2(!seen.value(title).second, "the console was kept above the dialog");
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(onTop(console));
    QVERIFY(console->windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestMainWindow::factorMap_data()
{
    QTest::addColumn<QStringList>("scene");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QList<int>>("kept");

    // scene: the names of the probes in the scene list before the entry is
    // chosen; on: the state the entry switches to; kept: which of those probes
    // remain, in their new order. A new factor map, when one is added, follows them.
    QTest::newRow("on adds a factor map to an empty scene")
        << QStringList() << true << QList<int>();
    QTest::newRow("on appends after the others, even after a factor map")
        << QStringList{"A", "FactorMap", "B"} << true << QList<int>{0, 1, 2};
    QTest::newRow("off with nothing to remove still redraws")
        << QStringList{"A", "B"} << false << QList<int>{0, 1};
    QTest::newRow("off on an empty scene")
        << QStringList() << false << QList<int>();
    QTest::newRow("off removes only the factor map between others, order kept")
        << QStringList{"A", "FactorMap", "B", "C"} << false << QList<int>{0, 2, 3};
    QTest::newRow("off removes only the first of two factor maps")
        << QStringList{"FactorMap", "A", "FactorMap"} << false << QList<int>{1, 2};
    QTest::newRow("off matches the exact name only")
        << QStringList{"factormap", "FactorMap ", "Factor", "Parabola"} << false << QList<int>{0, 1, 2, 3};
}

void TestMainWindow::factorMap()
{
    QFETCH(QStringList, scene);
    QFETCH(bool, on);
    QFETCH(QList<int>, kept);

    // The record comes first, as the canvas deletes the probes when the window goes.
    QStringList events;
    Session session;
    // The record is compared in full, so a render too many would fail the test. The window's first
    // exposure is therefore over before the probes join the scene.
    QVERIFY(QTest::qWaitForWindowExposed(&session.window));
    DisplayWidget *canvas = session.canvas();
    QAction *entry = session.action("actionFactorMap");
    if (!on) {
        // The entry must be checked for choosing it to switch it off.
        const QSignalBlocker blocker(entry);
        // With its signals blocked the entry becomes checked without the window acting on it, so
        // no factor map is added here. The blocker ends with this scope, and the trigger below is
        // heard.
        entry->setChecked(true);
    }
    QList<DisplayObject *> probes;
    for (int i = 0; i < scene.size(); ++i)
        probes.append(new Probe(scene.at(i), QString::number(i), &events));
    // From here the canvas owns the probes. The local list may later hold a pointer to one already
    // deleted, so its entries are only compared as addresses and must not be followed.
    canvas->displayObjects = probes;

    entry->trigger();

    QCOMPARE(entry->isChecked(), on);
    // For the scene A, FactorMap, B, C switched off with 0, 2, 3 kept, the record must read
    // "delete 1", "render 0", "render 2", "render 3". A second redraw, or one before the deletion,
    // would show as extra renders.
    QStringList expectedEvents;
    QList<DisplayObject *> expectedScene;
    for (int i = 0; i < scene.size(); ++i) {
        if (!kept.contains(i))
            expectedEvents.append(QStringLiteral("delete ") + QString::number(i));
    }
    for (int i : qAsConst(kept)) {
        expectedEvents.append(QStringLiteral("render ") + QString::number(i));
        expectedScene.append(probes.at(i));
    }
    // Removed objects are deleted before the one redraw of what is left.
    QCOMPARE(events, expectedEvents);

    QCOMPARE(canvas->displayObjects.mid(0, kept.size()), expectedScene);
    QCOMPARE(canvas->displayObjects.size(), kept.size() + (on ? 1 : 0));
    if (on) {
        DisplayObject *added = canvas->displayObjects.last();
        // A probe named FactorMap may already be in the scene; the entry must still add an object
        // of its own at the end.
        QVERIFY(!probes.contains(added));
        QCOMPARE(added->name, QStringLiteral("FactorMap"));
    }
    QVERIFY(!canvas->display->image->isNull());
    QCOMPARE(hasWhitePixel(*canvas->display->image), on);
}

// Uses the real factor map rather than probes: what the first choice adds and draws, the second
// must find by itself, remove, and clear from the raster.
void TestMainWindow::factorMapOnThenOff()
{
    Session session;
    QVERIFY(QTest::qWaitForWindowExposed(&session.window));
    DisplayWidget *canvas = session.canvas();
    QAction *entry = session.action("actionFactorMap");

    entry->trigger();
    QVERIFY(entry->isChecked());
    QCOMPARE(canvas->displayObjects.size(), 1);
    QCOMPARE(canvas->displayObjects.first()->name, QStringLiteral("FactorMap"));
    QVERIFY(hasWhitePixel(*canvas->display->image));

    entry->trigger();
    QVERIFY(!entry->isChecked());
    QVERIFY(canvas->displayObjects.isEmpty());
    QVERIFY(!hasWhitePixel(*canvas->display->image));
}

void TestMainWindow::about()
{
    Session session;
    const QString logBefore = session.log();

    // The findings are noted here and checked only after the dialog has gone: a failing QVERIFY
    // inside the timer's function would return from that function alone and could leave the dialog
    // open, with the test stuck behind it.
    bool seen = false;
    bool isMessageBox = false;
    QWidget *parent = nullptr;
    QString title;
    QString text;
    // The About box is modal: look at it and close it from inside its own loop.
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopping at the first modal widget keeps a later tick from overwriting the findings
        // while the box is closing.
        watcher.stop();
        seen = true;
        auto *box = qobject_cast<QMessageBox *>(modal);
        isMessageBox = box;
        parent = modal->parentWidget();
        title = modal->windowTitle();
        if (box)
            text = box->text();
        // Whatever kind of widget turned up is closed, so an unexpected one fails the checks below
        // instead of holding up the test.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(0);
        else
            modal->close();
    });
    watcher.start();

    session.action("actionAbout")->trigger();

    QVERIFY(seen);
    QVERIFY(isMessageBox);
    QCOMPARE(parent, &session.window);
    QCOMPARE(title, QStringLiteral("About Tallyscope"));
    QVERIFY2(text.contains(QLatin1String("<h2>Tallyscope</h2>")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("<h3>Public Build 0</h3>")), qPrintable(text));
    // A hyperlink whose visible text is its own target.
    const QRegularExpression link(QStringLiteral("<a href=\"([^\"]+)\">\\1</a>"));
    QVERIFY2(link.match(text).hasMatch(), qPrintable(text));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(session.log(), logBefore);
}

void TestMainWindow::exitEndsEventLoop()
{
    Session session;
    QEventLoop loop;
    // Gives up, with a status no exit path uses, should Exit not end the loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(99); });
    guard.start(5000);
    // Queued, so that Exit is chosen once the loop below is running; chosen before exec(), it
    // would have no running loop to end.
    QTimer::singleShot(0, session.action("actionExit"), &QAction::trigger);

    // Status 0 comes from Exit, 99 from the guard after five seconds. The guard still being active
    // confirms that it never fired.
    QCOMPARE(loop.exec(), 0);
    QVERIFY(guard.isActive());
}

// The letters h, p and q mean something on the console's command line; on the canvas they must be
// as idle as a plain a. Modifiers travel as int and are turned back into flags when the event is
// built.
void TestMainWindow::letterKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");

    QTest::newRow("a") << int(Qt::Key_A) << int(Qt::NoModifier) << QStringLiteral("a");
    QTest::newRow("h, the help word") << int(Qt::Key_H) << int(Qt::NoModifier) << QStringLiteral("h");
    QTest::newRow("p, the view state command") << int(Qt::Key_P) << int(Qt::NoModifier) << QStringLiteral("p");
    QTest::newRow("q, the quit command") << int(Qt::Key_Q) << int(Qt::NoModifier) << QStringLiteral("q");
    QTest::newRow("capital Z with Shift") << int(Qt::Key_Z) << int(Qt::ShiftModifier) << QStringLiteral("Z");
}

void TestMainWindow::letterKey()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);

    Session session;
    QVERIFY(QTest::qWaitForWindowExposed(&session.window));
    DisplayWidget *canvas = session.canvas();
    canvas->setFocus();
    Display *display = canvas->display.get();
    // A deep copy with pixels of its own, so later drawing on the display cannot alter the picture
    // it is compared with.
    const QImage rasterBefore = display->image->copy();
    const QString logBefore = session.log();
    KeyWatcher watcher;
    // Watches the window, not the canvas: the press gets here only if the canvas ignores it and Qt
    // passes it on to the parent.
    session.window.installEventFilter(&watcher);

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    // sendEvent() delivers at once and leaves the event with the caller, so the accepted state can
    // still be read from it afterwards.
    QApplication::sendEvent(canvas, &press);

    // The canvas leaves the key to the main window, which takes it and does nothing.
    QCOMPARE(watcher.keyPresses, 1);
    QVERIFY(press.isAccepted());
    // The view must stand as it does in a fresh session: scale 1, resolution 0 and no offset.
    QCOMPARE(display->scale, 1);
    QCOMPARE(display->resolution, 0);
    QCOMPARE(display->xOffset, 0);
    QCOMPARE(display->yOffset, 0);
    QVERIFY(canvas->displayObjects.isEmpty());
    QVERIFY(canvas->showCrossHairs);
    QVERIFY(canvas->showClickPoints);
    QCOMPARE(*display->image, rasterBefore);
    QCOMPARE(session.log(), logBefore);
    QVERIFY(session.window.isVisible());
    QVERIFY(session.console()->isVisible());
}

// Makes a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
