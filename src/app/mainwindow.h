#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class ConsoleWindow;
class LoadProgress;
class PointData;
class Ui_MainWindow;

// The maximised main window: the menus and the canvas. Its constructor also
// creates, links, places and shows the console.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // How long a load runs before its progress dialog shows, in milliseconds.
    void setLoadProgressDelay(int milliseconds);

    ConsoleWindow *console = nullptr;
    Ui_MainWindow *ui;

public slots:
    // Shows the console again when it is hidden or minimised, hides it otherwise.
    void actionConsole();
    // Ends the event loop with status 0.
    void actionExit();
    // The About box.
    void actionAbout();
    // Adds a factor map (true) or removes the first one (false), then redraws.
    void actionDisplayObjectsFactorMap(bool state);
    // Adds the family of parabolas (true) or removes every parabola (false), then redraws.
    void actionDisplayObjectsParabola(bool state);
    // Asks for a CSV point file and adds its points as a new point set; a
    // long load shows its progress and can be cancelled, which adds nothing.
    void actionDisplayObjectsData();

protected:
    // Swallows the keys the canvas leaves unhandled.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Indexes a loaded set, and gathers it at the canvas's zoom, while the
    // progress dialog answers; false when the user cancelled meanwhile.
    bool prepare(PointData *data, LoadProgress *progress);

    int loadProgressDelay;
};

#endif // MAINWINDOW_H
