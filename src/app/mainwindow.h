#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class ConsoleWindow;
class Ui_MainWindow;

// The maximised main window: the menus and the canvas. Its constructor also
// creates, links, places and shows the console.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    ConsoleWindow *console = nullptr;
    Ui_MainWindow *ui;

public slots:
    // Shows the console when it is hidden, hides it otherwise.
    void actionConsole();
    // Ends the event loop with status 0.
    void actionExit();
    // The About box.
    void actionAbout();
    // Adds a factor map (true) or removes the first one (false), then redraws.
    void actionDisplayObjectsFactorMap(bool state);
    // Adds the family of parabolas (true) or removes every parabola (false), then redraws.
    void actionDisplayObjectsParabola(bool state);
    // Asks for a CSV point file and adds its points as a new point set.
    void actionDisplayObjectsData();

protected:
    // Swallows the keys the canvas leaves unhandled.
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // MAINWINDOW_H
