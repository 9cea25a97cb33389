#include "view/displaywidget.h"

#include "base/pointtext.h"
#include "base/saturate.h"
#include "console/consolewindow.h"
#include "objects/displayobject.h"
#include "view/display.h"
#include "view/navigation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int Background = int(0xFF000000u);

} // namespace

DisplayWidget::DisplayWidget(QWidget *parent)
    : QWidget(parent)
    , display(std::make_unique<Display>(width(), height()))
{
    // The raster covers the whole widget with opaque pixels, so the toolkit
    // need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    redraw();
}

DisplayWidget::~DisplayWidget()
{
    qDeleteAll(displayObjects);
}

void DisplayWidget::render()
{
    display->fill(Background);
    {
        const Display::Pass pass(display.get());
        // The length is read on every step, as an object may be added meanwhile.
        for (int i = 0; i < displayObjects.count(); ++i)
            displayObjects.at(i)->render(display.get());
    }

    if (showCrossHairs && !display->image->isNull()) {
        // Lines one pixel wide, drawn as the rectangles they cover: the same
        // pixels as drawLine with a one-pixel pen, without its per-pixel blending.
        QPainter painter(display->image.get());
        const int column = display->width / 2 - 1;
        const int row = display->height / 2 - 1;
        painter.fillRect(QRect(column, 0, 1, display->height), Qt::yellow);
        painter.fillRect(QRect(0, row, display->width, 1), Qt::yellow);
    }
}

void DisplayWidget::redraw()
{
    render();
    update();
}

DisplayObject *DisplayWidget::findDisplayObjectName(QString name)
{
    for (DisplayObject *object : qAsConst(displayObjects)) {
        if (object->name == name)
            return object;
    }
    return nullptr;
}

void DisplayWidget::report(const QString &text)
{
    if (console)
        console->appendText(text);
}

void DisplayWidget::mousePressEvent(QMouseEvent *event)
{
    pressX = event->pos().x();
    pressY = event->pos().y();
    pressXOffset = display->xOffset;
    pressYOffset = display->yOffset;
    if (showClickPoints)
        report(pointText(display->worldX(pressX), display->worldY(pressY)));
}

void DisplayWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The canvas does not track the mouse, so moves arrive only while a
    // button is held: every move is a drag from the last press.
    // Recomputed from the press, not accumulated, so the content stays under the pointer.
    display->xOffset = clampToInt(qint64(pressXOffset) + pressX - event->pos().x());
    display->yOffset = clampToInt(qint64(pressYOffset) + event->pos().y() - pressY);
    redraw();
}

void DisplayWidget::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        scrollView(display.get(), event->key(), scrollStep(event->modifiers()));
        break;
    case Qt::Key_Escape:
        resetView(display.get());
        break;
    case Qt::Key_Space:
        report(pointText(display->getScreenCenterX(), display->getScreenCenterY()));
        return;
    case Qt::Key_Minus:
        // Alt+minus redraws even at resolution 0, where it changes nothing;
        // minus at scale 1 leaves the canvas as it is.
        if (alt)
            lowerResolution(display.get());
        else if (!zoomOut(display.get()))
            return;
        break;
    case Qt::Key_Equal:
        if (alt)
            raiseResolution(display.get());
        else
            zoomIn(display.get());
        break;
    default:
        event->ignore();
        return;
    }
    redraw();
}

void DisplayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The raster has the widget's size in device-independent pixels. On a
    // scaled desktop the painter scales it by the whole device-pixel ratio,
    // and without smooth transforms, which a painter starts without, each of
    // its pixels becomes a sharp square of the screen's.
    painter.drawImage(0, 0, *display->image);
}

void DisplayWidget::resizeEvent(QResizeEvent *event)
{
    display->resize(event->size().width(), event->size().height());
    redraw();
}
