#include "app/mainwindow.h"

#include "console/consolewindow.h"
#include "objects/factormap.h"
#include "ui_mainwindow.h"
#include "view/displaywidget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// The console stands this far in from the right edge of the screen.
constexpr int ConsoleRightMargin = 20;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    ui->setupUi(this);

    console = new ConsoleWindow();
    ui->displayWidget->console = console;
    console->display = ui->displayWidget->display.get();
    console->displayWidget = ui->displayWidget;
    console->setWindowFlags(console->windowFlags() | Qt::WindowStaysOnTopHint);

    showMaximized();

    console->show();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    console->move(screenWidth - console->width() - ConsoleRightMargin, 0);
    console->init();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::actionConsole()
{
    if (console->isHidden())
        console->show();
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
    canvas->render();
    canvas->update();
}

void MainWindow::actionDisplayObjectsParabola(bool)
{
}

void MainWindow::actionDisplayObjectsData()
{
}

void MainWindow::keyPressEvent(QKeyEvent *)
{
}
