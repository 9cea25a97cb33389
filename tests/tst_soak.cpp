// A long random session against the real main window and its console:
// 100,000 events of every kind the user can give (keys with any modifiers,
// drags, clicks, the display-object entries, loads of point files through
// the file dialog, console lines), from a fixed seed. After every batch the
// view state, the scene list, the log and the memory in use are checked.

#include "dialogdriver.h"
#include "objects/displayobject.h"
#include "objects/pointdata.h"
#include "reference.h"
#include "session.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

// Under AddressSanitizer, freed memory waits in a quarantine of 256 MB before
// it is used again, all of it counted as in use: a smaller one keeps the
// memory figures those of the program. Without the sanitizer this is unused.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}

namespace {

constexpr int EventCount = 100000;
constexpr int BatchSize = 1000;
// Batches before the memory in use is taken as the baseline.
constexpr int WarmUpBatches = 10;
// How far the memory in use may rise above the baseline, besides what the
// log and the loaded points take.
constexpr qint64 MemorySlack = 32 << 20;
// What one more line or character of the log and one more point may cost,
// with room to spare: the log's document takes some 600 bytes a line of its
// own, about twice that under AddressSanitizer.
constexpr qint64 BytesPerLogLine = 1536;
constexpr qint64 BytesPerLogCharacter = 16;
constexpr qint64 BytesPerPoint = 64;
// A small window keeps each redraw cheap.
constexpr int WindowWidth = 240;
constexpr int WindowHeight = 160;
constexpr int ParabolaCount = 1000;

// The keys the canvas handles (and Escape, picked apart), and others it
// leaves to the main window. No bare modifier keys: Alt alone would take the
// menu bar into keyboard mode.
const Qt::Key BoundKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Space, Qt::Key_Minus,
                             Qt::Key_Equal};
const Qt::Key OtherKeys[] = {Qt::Key_A,      Qt::Key_Q,        Qt::Key_X,        Qt::Key_0,      Qt::Key_9,
                             Qt::Key_Plus,   Qt::Key_Asterisk, Qt::Key_Slash,    Qt::Key_Comma,  Qt::Key_Period,
                             Qt::Key_Return, Qt::Key_Enter,    Qt::Key_Tab,      Qt::Key_Backtab, Qt::Key_Backspace,
                             Qt::Key_Delete, Qt::Key_Insert,   Qt::Key_Home,     Qt::Key_End,    Qt::Key_PageUp,
                             Qt::Key_PageDown, Qt::Key_F1,     Qt::Key_F5,       Qt::Key_F12,    Qt::Key_NumberSign,
                             Qt::Key_Underscore, Qt::Key_AsciiCircum, Qt::Key_unknown};
const Qt::KeyboardModifier Modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                          Qt::MetaModifier, Qt::KeypadModifier};
const Qt::MouseButton Buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
// Console lines that do something, that do nothing, and words no command has.
const char *const ConsoleLines[] = {"help", "h",    "?",        "keys",       "p",        "toggle sch", "toggle scp",
                                    "t sch", "toggle echo", "toggle", "toggle  sch", " p",  "keys and more", "Help",
                                    "dumpx", "xyzzy", "p p"};

// The point files the loads pick from: small, each with what a point file may hold.
const char *const PointFiles[] = {
    "1,2\n3,4\n5,6\n",
    "# x,y\n10,20\n-30,40\r\n1/2,3/4\n1/0,0/0\n",
    "",
    "# only a comment\n",
    "x,y\n7,7,7\n\n42\n #5,6\n2e1,-1e-1\n",
    ("\xEF\xBB\xBF" "100,100\n200,-5\n50,50"),
};

qint64 residentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomSession();

private:
    void keyEvent();
    void dragEvent();
    void clickEvent();
    void consoleLine();
    void load();
    void toggleFactorMap();
    void toggleParabola();
    void toggleConsole();

    QPoint randomPixel();
    Qt::KeyboardModifiers randomModifiers();
    void mouse(QEvent::Type type, const QPoint &position, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers);

    // Empty when the scene holds exactly what the actions put there.
    QString sceneDifference() const;

    QRandomGenerator random {20261216};
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    QStringList pointFiles;
    std::vector<std::vector<DataPoint>> filePoints;
    QString fifo;

    // What the scene should hold: the names in list order, and the point
    // sets the loads added with the file each came from.
    QStringList sceneNames;
    QList<DisplayObject *> loadedSets;
    QList<int> loadedFiles;
    bool factorMapOn = false;
    bool parabolaOn = false;
    bool consoleShown = true;
    qint64 loads = 0;
    qint64 loadedPoints = 0;
};

void TestSoak::initTestCase()
{
    QVERIFY(dir.isValid());
    QList<QByteArray> contents;
    for (const char *text : PointFiles)
        contents.append(text);
    // A set large enough to be indexed by place and gathered by block, its
    // points in no order, many to a pixel around the origin.
    QByteArray crowd;
    for (int i = 0; i < 4200; ++i) {
        crowd.append(QByteArray::number((i * 7919) % 60 - 30)).append('/').append(QByteArray::number(1 + i % 7));
        crowd.append(',').append(QByteArray::number((qint64(i) * 104729) % 40 - 20)).append("/3\n");
    }
    contents.append(crowd);
    for (int i = 0; i < contents.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("points%1.csv").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents.at(i));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        PointData expected;
        Reference::readCsv(&file, &expected);
        pointFiles.append(path);
        filePoints.push_back(expected.points);
    }
    fifo = dir.filePath(QStringLiteral("fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    session = std::make_unique<Session>();
    QVERIFY(QTest::qWaitForWindowExposed(&session->window));
    session->window.showNormal();
    session->window.resize(WindowWidth, WindowHeight);
    QCoreApplication::processEvents();
    QVERIFY(session->canvas()->display->width > 0 && session->canvas()->display->height > 0);
    QVERIFY(session->canvas()->display->width * session->canvas()->display->height <= WindowWidth * WindowHeight);
}

void TestSoak::cleanupTestCase()
{
    session.reset();
}

QPoint TestSoak::randomPixel()
{
    // Mostly on the canvas, now and then just off its edges.
    const int width = session->canvas()->width();
    const int height = session->canvas()->height();
    // One draw after the other: the order of a call's arguments is the compiler's.
    const int x = random.bounded(-8, width + 8);
    const int y = random.bounded(-8, height + 8);
    return QPoint(x, y);
}

Qt::KeyboardModifiers TestSoak::randomModifiers()
{
    Qt::KeyboardModifiers modifiers;
    for (Qt::KeyboardModifier modifier : Modifiers) {
        if (random.bounded(4) == 0)
            modifiers |= modifier;
    }
    return modifiers;
}

void TestSoak::mouse(QEvent::Type type, const QPoint &position, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, position, session->canvas()->mapToGlobal(position), button, buttons, modifiers);
    QCoreApplication::sendEvent(session->canvas(), &event);
}

void TestSoak::keyEvent()
{
    // Escape is rare, so that the view wanders far: to large scales and
    // offsets, and resolutions whose power of ten leaves the float range.
    const int n = random.bounded(1000);
    const Qt::Key key = n < 2     ? Qt::Key_Escape
                        : n < 800 ? BoundKeys[random.bounded(int(sizeof BoundKeys / sizeof *BoundKeys))]
                                  : OtherKeys[random.bounded(int(sizeof OtherKeys / sizeof *OtherKeys))];
    const Qt::KeyboardModifiers modifiers = randomModifiers();
    // Now and then the key is held, and repeats.
    const int presses = random.bounded(20) == 0 ? random.bounded(2, 31) : 1;
    // Built by hand: QTest knows the text of only some keys.
    for (int i = 0; i < presses; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), i > 0);
        QCoreApplication::sendEvent(session->canvas(), &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(session->canvas(), &release);
}

void TestSoak::dragEvent()
{
    const Qt::MouseButton button = Buttons[random.bounded(3)];
    const Qt::KeyboardModifiers modifiers = randomModifiers();
    QPoint position = randomPixel();
    mouse(QEvent::MouseButtonPress, position, button, button, modifiers);
    for (int moves = random.bounded(1, 6); moves > 0; --moves) {
        position = randomPixel();
        mouse(QEvent::MouseMove, position, Qt::NoButton, button, modifiers);
    }
    mouse(QEvent::MouseButtonRelease, position, button, Qt::NoButton, modifiers);
}

void TestSoak::clickEvent()
{
    const Qt::MouseButton button = Buttons[random.bounded(3)];
    const Qt::KeyboardModifiers modifiers = randomModifiers();
    const QPoint position = randomPixel();
    mouse(QEvent::MouseButtonPress, position, button, button, modifiers);
    mouse(QEvent::MouseButtonRelease, position, button, Qt::NoButton, modifiers);
    // A double click arrives as a second press.
    if (random.bounded(8) == 0) {
        mouse(QEvent::MouseButtonDblClick, position, button, button, modifiers);
        mouse(QEvent::MouseButtonRelease, position, button, Qt::NoButton, modifiers);
    }
}

void TestSoak::consoleLine()
{
    QLineEdit *commandLine = session->commandLine();
    QString line;
    const int n = random.bounded(100);
    if (n < 2) {
        line = QStringLiteral("dump");
    } else if (n < 80) {
        line = QLatin1String(ConsoleLines[random.bounded(int(sizeof ConsoleLines / sizeof *ConsoleLines))]);
    } else {
        // Random text from the characters commands are made of.
        static const char characters[] = "abcdehkpqstuxy ?/-_1";
        for (int length = random.bounded(1, 12); length > 0; --length)
            line += QLatin1Char(characters[random.bounded(int(sizeof characters - 1))]);
        // Never the quit command, alone or as a first word.
        if (line == QLatin1String("q") || line.startsWith(QLatin1String("q ")))
            line.prepend(QLatin1Char('x'));
    }
    commandLine->setText(line);
    QTest::keyClick(commandLine, Qt::Key_Return);
}

void TestSoak::load()
{
    // Mostly a point file; now and then a cancel, or a path that is no
    // plain file, which loads nothing.
    const int n = random.bounded(10);
    QString path;
    int file = -1;
    if (n < 7) {
        file = random.bounded(pointFiles.size());
        path = pointFiles.at(file);
    } else if (n == 7) {
        path = fifo;
    } else if (n == 8) {
        path = QStringLiteral("/dev/zero");
    }
    const int before = session->canvas()->displayObjects.size();
    DialogDriver driver(path.isEmpty() ? DialogDriver::Cancel : DialogDriver::Open, path);
    session->action("actionData")->trigger();
    QVERIFY(driver.seen);
    QVERIFY(!QApplication::activeModalWidget());
    if (file < 0) {
        QCOMPARE(session->canvas()->displayObjects.size(), before);
        return;
    }
    QCOMPARE(session->canvas()->displayObjects.size(), before + 1);
    sceneNames.append(QStringLiteral("PointData"));
    loadedSets.append(session->canvas()->displayObjects.last());
    loadedFiles.append(file);
    ++loads;
    loadedPoints += qint64(filePoints.at(size_t(file)).size());
}

void TestSoak::toggleFactorMap()
{
    session->action("actionFactorMap")->trigger();
    factorMapOn = !factorMapOn;
    if (factorMapOn)
        sceneNames.append(QStringLiteral("FactorMap"));
    else
        sceneNames.removeOne(QStringLiteral("FactorMap"));
}

void TestSoak::toggleParabola()
{
    session->action("actionParabola")->trigger();
    parabolaOn = !parabolaOn;
    if (parabolaOn) {
        for (int i = 0; i < ParabolaCount; ++i)
            sceneNames.append(QStringLiteral("Parabola"));
    } else {
        sceneNames.removeAll(QStringLiteral("Parabola"));
    }
}

void TestSoak::toggleConsole()
{
    session->action("actionConsole")->trigger();
    consoleShown = !consoleShown;
}

QString TestSoak::sceneDifference() const
{
    const QList<DisplayObject *> &scene = session->canvas()->displayObjects;
    if (scene.size() != sceneNames.size())
        return QStringLiteral("%1 objects in the scene, expected %2").arg(scene.size()).arg(sceneNames.size());
    int set = 0;
    for (int i = 0; i < scene.size(); ++i) {
        if (scene.at(i)->name != sceneNames.at(i))
            return QStringLiteral("object %1 is a %2, expected a %3").arg(i).arg(scene.at(i)->name, sceneNames.at(i));
        if (sceneNames.at(i) != QLatin1String("PointData"))
            continue;
        if (scene.at(i) != loadedSets.at(set))
            return QStringLiteral("object %1 is not the point set of load %2").arg(i).arg(set);
        const std::vector<DataPoint> &points = static_cast<const PointData *>(scene.at(i))->points;
        const std::vector<DataPoint> &expected = filePoints.at(size_t(loadedFiles.at(set)));
        const auto sameBits = [](const DataPoint &a, const DataPoint &b) {
            return std::memcmp(&a, &b, sizeof a) == 0;
        };
        if (!std::equal(points.begin(), points.end(), expected.begin(), expected.end(), sameBits))
            return QStringLiteral("the points of load %1 are not those of its file").arg(set);
        ++set;
    }
    return QString();
}

void TestSoak::randomSession()
{
    QElapsedTimer clock;
    clock.start();
    QString log = session->log();
    qint64 baseline = -1;
    qint64 baselineLogCharacters = 0;
    qint64 baselineLogLines = 0;
    qint64 baselinePoints = 0;
    qint64 peak = 0;
    int largestScale = 1;
    int largestResolution = 0;

    for (int event = 1; event <= EventCount; ++event) {
        const int n = random.bounded(10000);
        if (n < 6000)
            keyEvent();
        else if (n < 7700)
            dragEvent();
        else if (n < 9400)
            clickEvent();
        else if (n < 9800)
            consoleLine();
        else if (n < 9806)
            load();
        else if (n < 9826)
            toggleConsole();
        // A display object that is on is turned off ten times sooner than it
        // is turned on, so that most events redraw a light scene.
        else if (n < 9913 && (factorMapOn || random.bounded(10) == 0))
            toggleFactorMap();
        else if (n >= 9913 && (parabolaOn || random.bounded(10) == 0))
            toggleParabola();
        if (QTest::currentTestFailed())
            return;
        // Paints and the console's layout run from the event loop.
        if (event % 32 == 0)
            QCoreApplication::processEvents();

        if (event % BatchSize != 0)
            continue;
        const Display *display = session->canvas()->display.get();
        QVERIFY2(display->scale >= 1, qPrintable(QStringLiteral("scale %1").arg(display->scale)));
        QVERIFY2(display->resolution >= 0, qPrintable(QStringLiteral("resolution %1").arg(display->resolution)));
        const QString difference = sceneDifference();
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(session->action("actionFactorMap")->isChecked(), factorMapOn);
        QCOMPARE(session->action("actionParabola")->isChecked(), parabolaOn);
        QCOMPARE(session->console()->isHidden(), !consoleShown);

        const QString grown = session->log();
        QVERIFY2(grown.startsWith(log), qPrintable(QStringLiteral("the log changed before event %1").arg(event)));
        log = grown;

        const qint64 resident = residentBytes();
        QVERIFY(resident > 0);
        const qint64 logLines = log.count(QLatin1Char('\n'));
        if (event == WarmUpBatches * BatchSize) {
            baseline = resident;
            baselineLogCharacters = log.size();
            baselineLogLines = logLines;
            baselinePoints = loadedPoints;
        } else if (baseline > 0) {
            const qint64 allowance = MemorySlack + (log.size() - baselineLogCharacters) * BytesPerLogCharacter
                                   + (logLines - baselineLogLines) * BytesPerLogLine
                                   + (loadedPoints - baselinePoints) * BytesPerPoint;
            QVERIFY2(resident - baseline < allowance,
                     qPrintable(QStringLiteral("memory in use grew by %1 MB by event %2, beyond the %3 MB allowed")
                                    .arg(double(resident - baseline) / (1 << 20)).arg(event)
                                    .arg(double(allowance) / (1 << 20))));
        }
        peak = qMax(peak, resident);
        largestScale = qMax(largestScale, display->scale);
        largestResolution = qMax(largestResolution, display->resolution);
    }
    const Display *display = session->canvas()->display.get();
    qInfo("%d events in %.1f s; %lld loads; log %d characters in %lld lines; memory in use %.1f MB after warm-up, "
          "%.1f MB at most; largest scale %d and resolution %d at a batch's end, offsets at the end %d, %d",
          EventCount, double(clock.elapsed()) / 1000.0, loads, log.size(), qint64(log.count(QLatin1Char('\n'))),
          double(baseline) / (1 << 20), double(peak) / (1 << 20), largestScale, largestResolution, display->xOffset,
          display->yOffset);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
