#ifndef DISPLAYWIDGET_H
#define DISPLAYWIDGET_H

#include <QList>
#include <QWidget>

#include <memory>

class ConsoleWindow;
class Display;
class DisplayObject;

// The canvas: owns the Display and the scene list, redraws the whole scene
// into the raster on every change and turns keys and mouse gestures into
// view changes and coordinate reports.
class DisplayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DisplayWidget(QWidget *parent = nullptr);
    ~DisplayWidget() override;

    // Redraws the scene into the raster: black, every object in list order,
    // then the crosshairs. Callers follow it with update().
    void render();
    // render(), then update(): the one way every change reaches the screen.
    void redraw();
    // The first object in the scene list with exactly this name, or null.
    DisplayObject *findDisplayObjectName(QString name);

    std::unique_ptr<Display> display;
    QList<DisplayObject *> displayObjects;
    ConsoleWindow *console = nullptr;
    bool showClickPoints = true;
    bool showCrossHairs = true;
    int pressX = 0;
    int pressY = 0;
    int pressXOffset = 0;
    int pressYOffset = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void report(const QString &text);
};

#endif // DISPLAYWIDGET_H
