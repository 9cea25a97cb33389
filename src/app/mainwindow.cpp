#include "app/mainwindow.h"

#include "app/consoleplacement.h"
#include "app/loadprogress.h"
#include "base/parallel.h"
#include "base/platform.h"
#include "console/consolewindow.h"
#include "objects/csv/csvreader.h"
#include "objects/factormap.h"
#include "objects/parabola.h"
#include "objects/pointdata.h"
#include "ui_mainwindow.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <chrono>
#include <memory>
#include <new>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , loadProgressDelay(WorkProgress::DefaultDelay)
{
    ui->setupUi(this);

    console = new ConsoleWindow();
    linkConsole(console, ui->displayWidget);
    console->setWindowFlags(console->windowFlags() | Qt::WindowStaysOnTopHint);
    // After the flags: changing them re-creates the window, which then
    // forgets the widget that had its focus.
    console->focusCommandLine();

    showMaximized();

    showConsole(console);
    keepDialogsClear(console);
    console->init();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::actionConsole()
{
    // A minimised console is not on the screen either: the entry brings it
    // back rather than hiding it further.
    if (console->isHidden() || console->isMinimized())
        console->showAgain();
    else
        console->hide();
}

void MainWindow::actionExit()
{
    QCoreApplication::exit(0);
}

void MainWindow::actionAbout()
{
    QMessageBox::about(this, tr("About Tallyscope"),
                       QStringLiteral("<h2>Tallyscope</h2>"
                                      "<h3>Public Build 0</h3>"
                                      "<a href=\"https://tallyscope.org\">https://tallyscope.org</a>"));
}

void MainWindow::actionDisplayObjectsFactorMap(bool state)
{
    DisplayWidget *canvas = ui->displayWidget;
    if (state) {
        canvas->displayObjects.append(new FactorMap);
    } else if (DisplayObject *factorMap = canvas->findDisplayObjectName(QStringLiteral("FactorMap"))) {
        canvas->displayObjects.removeOne(factorMap);
        delete factorMap;
    }
    canvas->redraw();
}

void MainWindow::actionDisplayObjectsParabola(bool state)
{
    DisplayWidget *canvas = ui->displayWidget;
    if (state) {
        canvas->displayObjects.append(parabolaFamily());
    } else {
        while (DisplayObject *parabola = canvas->findDisplayObjectName(QStringLiteral("Parabola"))) {
            canvas->displayObjects.removeOne(parabola);
            delete parabola;
        }
    }
    canvas->redraw();
}

void MainWindow::actionDisplayObjectsData()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open CSV File"), QString(), tr("Files(*.*)"));
    console->appendText(path + QLatin1Char('\n'));
    QFile file;
    if (!openRegularFile(path, &file))
        return;
    console->appendText(QStringLiteral("file opened\n"));
    auto data = std::make_unique<PointData>();
    LoadProgress progress(this, QFileInfo(path).fileName(), loadProgressDelay);
    bool going = false;
    bool enoughMemory = true;
    try {
        const auto tell = [&progress](CsvReader::Pass pass, qint64 bytesDone, qint64 bytesTotal) {
            return pass == CsvReader::Pass::Counting ? progress.counting(bytesDone, bytesTotal)
                                                     : progress.reading(bytesDone, bytesTotal);
        };
        going = CsvReader::read(&file, &data->points, tell);
        if (going)
            going = prepare(data.get(), &progress);
    } catch (const std::bad_alloc &) {
        // The points read so far go, and with them the memory they took.
        enoughMemory = false;
        data.reset();
    }
    going = going && progress.finish();
    if (!enoughMemory)
        console->appendText(QStringLiteral("not enough memory for the points of this file\n"));
    else if (!going)
        console->appendText(QStringLiteral("load cancelled\n"));
    else if (data->indexRefused())
        console->appendText(
            QStringLiteral("not enough memory to index the points of this file; they are drawn one by one\n"));
    file.close();
    console->appendText(QStringLiteral("file closed\n"));
    // A cancelled load leaves the scene as it was.
    if (!going)
        return;

    DisplayWidget *canvas = ui->displayWidget;
    canvas->displayObjects.append(data.release());
    canvas->redraw();
}

bool MainWindow::prepare(PointData *data, LoadProgress *progress)
{
    // On a thread of its own, beside the dialog, rather than in the first
    // frame, which would leave the dialog frozen until it is done. The view
    // is taken here: the canvas may change meanwhile, as events come in.
    const Display *display = ui->displayWidget->display.get();
    const ViewSnapshot view = display->snapshot();
    const int resolution = display->resolution;
    WorkControl control;
    runBeside([&] { data->prepare(view, resolution, &control); },
              [&] {
                  if (!progress->indexing(qint64(control.done()), qint64(control.total())))
                      control.requestStop();
              },
              std::chrono::milliseconds(WorkProgress::AnswerInterval / 2));
    if (control.stopRequested())
        return false;
    // The last figure, the whole, before the dialog closes: the ticks tell
    // only how far the work had come.
    return progress->indexing(qint64(control.done()), qint64(control.total()));
}

void MainWindow::setLoadProgressDelay(int milliseconds)
{
    loadProgressDelay = milliseconds;
}

void MainWindow::keyPressEvent(QKeyEvent *)
{
}
