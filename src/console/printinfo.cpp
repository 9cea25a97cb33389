/*
 * Gathers the view's scale, resolution and offsets, and the point at the screen's centre, into one
 * text that goes to the log in a single append.
 */
#include "console/printinfo.h"

#include "base/pointtext.h"
#include "console/consolewindow.h"
#include "view/display.h"

void PrintInfo::command(void *)
{
    // Needs linkConsole to have run, since the pointer is null until then.
    const Display *display = console->display;
    console->appendText(QStringLiteral("scale: ") + QString::number(display->scale) + QLatin1Char('\n')
                        + QStringLiteral("resolution: ") + QString::number(display->resolution) + QLatin1Char('\n')
                        + QStringLiteral("xOffset:") + QString::number(display->xOffset)
                        + QStringLiteral(" yOffset:") + QString::number(display->yOffset) + QLatin1Char('\n')
                        + QStringLiteral("center point: ")
                        + pointText(display->getScreenCenterX(), display->getScreenCenterY()));
    console->clearCommandLine();
}
