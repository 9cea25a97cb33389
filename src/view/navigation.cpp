#include "view/navigation.h"

#include "base/saturate.h"
#include "view/display.h"

#include <cmath>

namespace {

// The zoom keeps (offset + size / 2) / scale fixed: the offset is divided by
// the old scale, multiplied by the new one and moved by half the raster in
// old-scale units, all in float, then rounded half away from zero.
int rezoomedOffset(int offset, int size, int oldScale, int newScale, float direction)
{
    const float half = float(size) / float(oldScale) * 0.5f;
    return truncateToIntSaturated(std::round(float(offset) / float(oldScale) * float(newScale) + direction * half));
}

} // namespace

int scrollStep(Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (control)
        return shift ? CoarsestScrollStep : CoarseScrollStep;
    return shift ? FineScrollStep : ScrollStep;
}

void scrollView(Display *display, int key, int step)
{
    switch (key) {
    case Qt::Key_Left:
        addSaturated(&display->xOffset, -step);
        break;
    case Qt::Key_Right:
        addSaturated(&display->xOffset, step);
        break;
    case Qt::Key_Up:
        addSaturated(&display->yOffset, step);
        break;
    case Qt::Key_Down:
        addSaturated(&display->yOffset, -step);
        break;
    default:
        break;
    }
}

void zoomIn(Display *display)
{
    const int s = display->scale;
    // The scale saturates at INT_MAX; there the zoom no longer changes anything.
    const int newScale = clampToInt(qint64(s) + 1);
    if (newScale == s)
        return;
    const int xOffset = rezoomedOffset(display->xOffset, display->width, s, newScale, 1.0f);
    const int yOffset = rezoomedOffset(display->yOffset, display->height, s, newScale, 1.0f);
    display->scale = newScale;
    display->xOffset = xOffset;
    display->yOffset = yOffset;
}

bool zoomOut(Display *display)
{
    const int s = display->scale;
    if (s <= 1)
        return false;
    const int xOffset = rezoomedOffset(display->xOffset, display->width, s, s - 1, -1.0f);
    const int yOffset = rezoomedOffset(display->yOffset, display->height, s, s - 1, -1.0f);
    display->scale = s - 1;
    display->xOffset = xOffset;
    display->yOffset = yOffset;
    return true;
}

void raiseResolution(Display *display)
{
    addSaturated(&display->resolution, 1);
}

void lowerResolution(Display *display)
{
    if (display->resolution > 0)
        --display->resolution;
}

void resetView(Display *display)
{
    display->scale = 1;
    display->resolution = 0;
    display->xOffset = 0;
    display->yOffset = 0;
}
