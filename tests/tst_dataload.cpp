// ctest-labels: threaded

#include "app/toolkitsetup.h"
#include "consolewidgets.h"
#include "dialogdriver.h"
#include "objects/displayobject.h"
#include "objects/pointdata.h"
#include "session.h"
#include "testraster.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Painted into the raster before a load; any redraw paints over it.
const QRgb Marker = 0xFF123456u;

// What the user does in the open-file dialog.
enum class Choice {
    // Picks the file and accepts.
    Pick,
    // Cancels.
    Cancel,
    // Picks the file and accepts, but the file is gone before it is opened.
    PickVanishing,
};

// The toolkit's settings in the user's configuration, where its file dialog
// keeps its history and last folder unless told otherwise.
QString toolkitSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/QtProject.conf");
}

// A file's size and time of its last change, or that it is absent.
QString fileState(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("absent");
    return QStringLiteral("%1 bytes, changed %2").arg(info.size()).arg(info.lastModified().toString(Qt::ISODateWithMs));
}

bool samePoint(const DataPoint &got, const QPointF &expected)
{
    const auto same = [](float value, double wanted) {
        const float narrowed = float(wanted);
        if (std::isnan(narrowed))
            return std::isnan(value);
        return value == narrowed;
    };
    return same(got.x, expected.x()) && same(got.y, expected.y());
}

QString describe(const std::vector<DataPoint> &points)
{
    QStringList parts;
    for (const DataPoint &point : points)
        parts.append(QStringLiteral("(%1, %2)").arg(double(point.x)).arg(double(point.y)));
    return parts.join(QLatin1Char(' '));
}

// What the picked path names, for the files that are not plain files.
enum class Target {
    DevZero,
    DevUrandom,
    Fifo,
    Socket,
    // A file when the dialog takes it, a directory by the time it is opened:
    // the dialog itself opens a directory instead of returning it.
    Directory,
    // A symbolic link to a point file, which loads like the file.
    LinkToFile,
};

// Waits for the progress dialog of a load, notes what it shows and does
// what it is told to there as a user would: presses its Cancel button, or
// presses a key where the keyboard's input goes.
class ProgressDriver : public QObject
{
public:
    // Qt::Key_unknown: clicks Cancel; 0: does nothing.
    explicit ProgressDriver(int key)
        : key(key)
    {
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, &ProgressDriver::poll);
        timer.start();
    }

    int key;
    bool seen = false;
    bool modal = false;
    QString title;
    QString label;

private:
    void poll()
    {
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        modal = dialog->windowModality() == Qt::ApplicationModal;
        title = dialog->windowTitle();
        label = dialog->labelText();
        if (key == Qt::Key_unknown) {
            if (auto *button = dialog->findChild<QPushButton *>())
                button->click();
        } else if (key != 0) {
            // The load waits here, inside the dialog's handling of events,
            // until the dialog is active and keys reach it.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                return;
            QWidget *input = dialog->focusWidget();
            QTest::keyClick(input ? input : dialog, Qt::Key(key));
        }
    }

    QTimer timer;
};

} // namespace

Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(Target)

class TestDataLoad : public QObject
{
    Q_OBJECT

public:
    // Before the application object is made, the toolkit is set up as the
    // program sets it up, its settings kept nowhere among them.
    static void initMain() { setUpToolkit(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void load_data();
    void load();
    void sameFileTwice();
    void notAPlainFile_data();
    void notAPlainFile();
    void longLoadShowsProgress_data();
    void longLoadShowsProgress();
    void indexingBarEndsFull_data();
    void indexingBarEndsFull();
    // Last: after every dialog above has come and gone.
    void toolkitSettingsUntouched();

private:
    // Chooses DisplayObjects, Data... and answers the dialog that opens.
    void chooseData(DialogDriver *driver)
    {
        session->action("actionData")->trigger();
        QVERIFY(driver->seen);
        QVERIFY(!driver->stillOpen);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Writes the file and gives its path.
    QString writeFile(const QString &name, const QByteArray &contents)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return QString();
        return path;
    }

    std::unique_ptr<Session> session;
    QTemporaryDir dir;
    QString settingsBefore;
};

void TestDataLoad::initTestCase()
{
    settingsBefore = fileState(toolkitSettingsFile());
}

void TestDataLoad::init()
{
    QVERIFY(dir.isValid());
    session = std::make_unique<Session>();
    QVERIFY(QTest::qWaitForWindowExposed(&session->window));
}

void TestDataLoad::cleanup()
{
    session.reset();
}

void TestDataLoad::load_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QVector<QPoint>>("drawn");

    // drawn: whole world points that the initial view shows as white pixels,
    // which are then the only white pixels of the canvas.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("points are read and drawn")
        << QByteArray("10,20\n30,40\n55,5\n") << Choice::Pick << true
        << QVector<QPointF>{{10, 20}, {30, 40}, {55, 5}} << QVector<QPoint>{{10, 20}, {30, 40}, {55, 5}};
    QTest::newRow("carriage returns and a last line without terminator")
        << QByteArray("5,6\r\n7,8\r\n9,10") << Choice::Pick << true << QVector<QPointF>{{5, 6}, {7, 8}, {9, 10}}
        << QVector<QPoint>{{5, 6}, {7, 8}, {9, 10}};
    QTest::newRow("skipped lines, fractions and bad numbers")
        << QByteArray("x,y\n# note, with comma\n\n42\n   \n1/2,3/4\n2,4,6,8\n1/2/4,1\n #5,6\n"
                      ",\na,b\n3,3\n0/0,1\n1/0,1\n")
        << Choice::Pick << true
        << QVector<QPointF>{{0, 0}, {0.5, 0.75}, {2, 4}, {0.25, 1}, {0, 6}, {0, 0}, {0, 0}, {3, 3},
                            {nan, 1}, {inf, 1}}
        << QVector<QPoint>{{2, 4}, {3, 3}};
    QTest::newRow("only comments: an empty point set")
        << QByteArray("# x,y\n#1,2\n#\n") << Choice::Pick << true << QVector<QPointF>() << QVector<QPoint>();
    QTest::newRow("empty file: an empty point set")
        << QByteArray() << Choice::Pick << true << QVector<QPointF>() << QVector<QPoint>();
    QTest::newRow("cancelled dialog prints one empty line, nothing else")
        << QByteArray("10,20\n") << Choice::Cancel << false << QVector<QPointF>() << QVector<QPoint>();
    QTest::newRow("file that cannot be opened prints only its path")
        << QByteArray("10,20\n") << Choice::PickVanishing << false << QVector<QPointF>() << QVector<QPoint>();
}

void TestDataLoad::load()
{
    QFETCH(QByteArray, contents);
    QFETCH(Choice, choice);
    QFETCH(bool, loaded);
    QFETCH(QVector<QPointF>, points);
    QFETCH(QVector<QPoint>, drawn);

    const QString path = writeFile(QStringLiteral("points.csv"), contents);
    QVERIFY(!path.isEmpty());
    Display *display = session->canvas()->display.get();
    QImage &raster = *display->image;
    raster.setPixel(0, 0, Marker);
    const QImage before = raster.copy();
    const QString logBefore = session->log();

    DialogDriver driver(choice == Choice::Cancel ? DialogDriver::Cancel : DialogDriver::Open, path);
    if (choice == Choice::PickVanishing)
        driver.onAccepted = [path] { QFile::remove(path); };
    chooseData(&driver);
    if (QTest::currentTestFailed())
        return;

    // The dialog: an open-existing-file dialog over the main window.
    QCOMPARE(driver.parent, static_cast<QWidget *>(&session->window));
    QCOMPARE(driver.title, QStringLiteral("Open CSV File"));
    QCOMPARE(driver.fileMode, QFileDialog::ExistingFile);
    QCOMPARE(driver.nameFilters, QStringList{QStringLiteral("Files(*.*)")});

    QString expectedLog;
    if (choice == Choice::Cancel)
        expectedLog = QStringLiteral("\n");
    else if (!loaded)
        expectedLog = path + QLatin1Char('\n');
    else
        expectedLog = path + QStringLiteral("\nfile opened\nfile closed\n");
    QCOMPARE(session->log(), logBefore + expectedLog);

    if (!loaded) {
        QVERIFY(session->canvas()->displayObjects.isEmpty());
        // Not redrawn: the marker is still there.
        QCOMPARE(raster, before);
        return;
    }

    QCOMPARE(session->canvas()->displayObjects.size(), 1);
    DisplayObject *added = session->canvas()->displayObjects.last();
    QCOMPARE(added->name, QStringLiteral("PointData"));
    const std::vector<DataPoint> &got = static_cast<PointData *>(added)->points;
    QVERIFY2(got.size() == size_t(points.size()), qPrintable(describe(got)));
    for (int i = 0; i < points.size(); ++i)
        QVERIFY2(samePoint(got.at(size_t(i)), points.at(i)),
                 qPrintable(QString::number(i) + QLatin1String(": ") + describe(got)));

    // Redrawn: the marker is gone and the points are plotted at the initial
    // view, world (x, y) at column x and row height - 1 - y.
    QVERIFY(raster.pixel(0, 0) != Marker);
    for (const QPoint &point : qAsConst(drawn))
        QCOMPARE(raster.pixel(point.x(), display->height - 1 - point.y()), White);
    QCOMPARE(countPixels(raster, White), drawn.size());
}

void TestDataLoad::sameFileTwice()
{
    const QString path = writeFile(QStringLiteral("twice.csv"), QByteArray("1,2\n3,4\n"));
    QVERIFY(!path.isEmpty());
    // An object already in the scene stays first.
    auto *earlier = new PointData;
    earlier->points.push_back({7, 8});
    session->canvas()->displayObjects.append(earlier);

    DialogDriver first(DialogDriver::Open, path);
    chooseData(&first);
    if (QTest::currentTestFailed())
        return;
    DialogDriver second(DialogDriver::Open, path);
    chooseData(&second);
    if (QTest::currentTestFailed())
        return;

    const QString loadLines = path + QStringLiteral("\nfile opened\nfile closed\n");
    QCOMPARE(session->log(), Greeting + loadLines + loadLines);

    const QList<DisplayObject *> &scene = session->canvas()->displayObjects;
    QCOMPARE(scene.size(), 3);
    QCOMPARE(scene.at(0), earlier);
    QVERIFY(scene.at(1) != scene.at(2));
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(scene.at(i)->name, QStringLiteral("PointData"));
        const std::vector<DataPoint> &got = static_cast<PointData *>(scene.at(i))->points;
        QVERIFY2(got.size() == 2 && samePoint(got.at(0), {1, 2}) && samePoint(got.at(1), {3, 4}),
                 qPrintable(describe(got)));
    }

    // The console lists the sets in scene order.
    session->enter(QStringLiteral("dump"));
    QCOMPARE(session->log(), Greeting + loadLines + loadLines + QStringLiteral("7,8\n1,2\n3,4\n1,2\n3,4\n"));
}

void TestDataLoad::notAPlainFile_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("loaded");

    // Each would read for ever or block the program: treated as a file that
    // cannot be opened, they print their path and change nothing else.
    QTest::newRow("endless device /dev/zero") << Target::DevZero << false;
    QTest::newRow("endless device /dev/urandom") << Target::DevUrandom << false;
    QTest::newRow("FIFO without a writer") << Target::Fifo << false;
    QTest::newRow("Unix socket") << Target::Socket << false;
    QTest::newRow("directory") << Target::Directory << false;
    QTest::newRow("symbolic link to a point file loads the file") << Target::LinkToFile << true;
}

void TestDataLoad::notAPlainFile()
{
    QFETCH(Target, target);
    QFETCH(bool, loaded);

    QString path;
    std::function<void()> onAccepted;
    int socketHandle = -1;
    switch (target) {
    case Target::DevZero:
        path = QStringLiteral("/dev/zero");
        break;
    case Target::DevUrandom:
        path = QStringLiteral("/dev/urandom");
        break;
    case Target::Fifo:
        path = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        break;
    case Target::Socket: {
        path = dir.filePath(QStringLiteral("socket"));
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketHandle >= 0);
        QVERIFY(::bind(socketHandle, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(socketHandle, 1) == 0);
        break;
    }
    case Target::Directory:
        path = writeFile(QStringLiteral("soon a directory"), QByteArray("1,2\n"));
        onAccepted = [path] {
            QFile::remove(path);
            QDir().mkdir(path);
        };
        break;
    case Target::LinkToFile: {
        const QString file = writeFile(QStringLiteral("linked.csv"), QByteArray("10,20\n30,40\n"));
        path = dir.filePath(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(file, path));
        break;
    }
    }
    QVERIFY(!path.isEmpty());

    Display *display = session->canvas()->display.get();
    QImage &raster = *display->image;
    raster.setPixel(0, 0, Marker);
    const QImage before = raster.copy();
    const QString logBefore = session->log();

    DialogDriver driver(DialogDriver::Open, path);
    driver.onAccepted = onAccepted;
    chooseData(&driver);
    if (socketHandle >= 0)
        ::close(socketHandle);
    if (QTest::currentTestFailed())
        return;

    if (!loaded) {
        QCOMPARE(session->log(), logBefore + path + QLatin1Char('\n'));
        QVERIFY(session->canvas()->displayObjects.isEmpty());
        QCOMPARE(raster, before);
        return;
    }
    QCOMPARE(session->log(), logBefore + path + QStringLiteral("\nfile opened\nfile closed\n"));
    QCOMPARE(session->canvas()->displayObjects.size(), 1);
    const std::vector<DataPoint> &got = static_cast<PointData *>(session->canvas()->displayObjects.last())->points;
    QVERIFY2(got.size() == 2 && samePoint(got.at(0), {10, 20}) && samePoint(got.at(1), {30, 40}), qPrintable(describe(got)));
    QCOMPARE(raster.pixel(10, display->height - 1 - 20), White);
    QCOMPARE(raster.pixel(30, display->height - 1 - 40), White);
}

void TestDataLoad::longLoadShowsProgress_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("left to finish, the points are added") << 0 << false;
    QTest::newRow("Cancel clicked, nothing is added") << int(Qt::Key_unknown) << true;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << true;
    QTest::newRow("Return does not press Cancel") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter does not press Cancel") << int(Qt::Key_Enter) << false;
    QTest::newRow("Space does not press Cancel") << int(Qt::Key_Space) << false;
    QTest::newRow("a letter does nothing") << int(Qt::Key_P) << false;
}

// A load that runs longer than the delay (none here) shows its progress in a
// modal dialog; Cancel or Escape there ends it with the scene as it was, and
// the log says so. Other keys, typed while the dialog came up, leave it be.
void TestDataLoad::longLoadShowsProgress()
{
    QFETCH(int, answer);
    QFETCH(bool, cancelled);

    // Several chunks of a megabyte, so that the reader reports more than once.
    QByteArray contents;
    for (int i = 0; i < 300000; ++i)
        contents += QByteArray::number(i % 1900) + ',' + QByteArray::number(i % 1000) + '\n';
    const QString path = writeFile(QStringLiteral("long.csv"), contents);
    QVERIFY(!path.isEmpty());
    session->window.setLoadProgressDelay(0);
    QImage &raster = *session->canvas()->display->image;
    raster.setPixel(0, 0, Marker);
    const QString logBefore = session->log();

    ProgressDriver progress(answer);
    DialogDriver driver(DialogDriver::Open, path);
    chooseData(&driver);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(progress.seen);
    QVERIFY(progress.modal);
    QCOMPARE(progress.title, QStringLiteral("Reading CSV File"));
    QVERIFY2(progress.label.contains(QStringLiteral("long.csv")), qPrintable(progress.label));
    if (cancelled) {
        QCOMPARE(session->log(), logBefore + path + QStringLiteral("\nfile opened\nload cancelled\nfile closed\n"));
        QVERIFY(session->canvas()->displayObjects.isEmpty());
        QCOMPARE(raster.pixel(0, 0), Marker);
    } else {
        QCOMPARE(session->log(), logBefore + path + QStringLiteral("\nfile opened\nfile closed\n"));
        QCOMPARE(session->canvas()->displayObjects.size(), 1);
        QCOMPARE(static_cast<PointData *>(session->canvas()->displayObjects.last())->points.size(), size_t(300000));
        QVERIFY(raster.pixel(0, 0) != Marker);
    }
}

void TestDataLoad::indexingBarEndsFull_data()
{
    QTest::addColumn<QByteArray>("contents");

    QByteArray dense;
    QByteArray scattered;
    for (int i = 0; i < 300000; ++i) {
        dense += QByteArray::number(i % 1900) + ',' + QByteArray::number(i % 1000) + '\n';
        scattered += QByteArray::number(i * 50) + ',' + QByteArray::number(qint64(i) * 7919 % 300000 * 50) + '\n';
    }
    QTest::newRow("gathered at the view") << dense;
    QTest::newRow("too wide to gather") << scattered;
    QTest::newRow("too few points to index") << dense.left(dense.indexOf("1000,"));
}

// The bar of a load's progress ends full, on the indexing of its points,
// whatever part of that work the set needs.
void TestDataLoad::indexingBarEndsFull()
{
    QFETCH(QByteArray, contents);

    const QString path = writeFile(QStringLiteral("points.csv"), contents);
    QVERIFY(!path.isEmpty());
    session->window.setLoadProgressDelay(0);
    // What the dialog shows as the load ends: when the log says
    // "file closed", the dialog is still up.
    QString lastLabel;
    int lastValue = -1;
    int maximum = -1;
    const QMetaObject::Connection watch =
        connect(logView(session->console()), &QPlainTextEdit::textChanged, this, [&] {
            if (auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget())) {
                lastLabel = dialog->labelText();
                lastValue = dialog->value();
                maximum = dialog->maximum();
            }
        });
    ProgressDriver progress(0);
    DialogDriver driver(DialogDriver::Open, path);
    chooseData(&driver);
    disconnect(watch);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(progress.seen);
    QCOMPARE(session->canvas()->displayObjects.size(), 1);
    QVERIFY2(lastLabel.startsWith(QStringLiteral("Indexing the points of points.csv")), qPrintable(lastLabel));
    QCOMPARE(lastValue, maximum);
}

void TestDataLoad::toolkitSettingsUntouched()
{
    QCOMPARE(fileState(toolkitSettingsFile()), settingsBefore);
}

QTEST_MAIN(TestDataLoad)
#include "tst_dataload.moc"
