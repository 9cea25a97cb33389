#include "console/dumpdata.h"

#include "console/consolewindow.h"
#include "objects/pointdata.h"
#include "view/display.h"
#include "view/displaywidget.h"

void DumpData::command(void *)
{
    // One line per point, gathered into a single append: the log lays out
    // one large insertion far faster than a million small ones.
    QString text;
    for (DisplayObject *object : qAsConst(console->displayWidget->displayObjects)) {
        if (object->name != QLatin1String("PointData"))
            continue;
        for (const DataPoint &point : static_cast<PointData *>(object)->points)
            text += pointText(point.x, point.y);
    }
    if (!text.isEmpty())
        console->appendText(text);
    console->clearCommandLine();
}
