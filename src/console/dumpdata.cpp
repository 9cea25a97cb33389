#include "console/dumpdata.h"

#include "console/consolewindow.h"
#include "objects/pointdata.h"
#include "ui_consolewindow.h"
#include "view/display.h"
#include "view/displaywidget.h"

void DumpData::command(void *)
{
    for (DisplayObject *object : qAsConst(console->displayWidget->displayObjects)) {
        if (object->name != QLatin1String("PointData"))
            continue;
        for (const DataPoint &point : static_cast<PointData *>(object)->points)
            console->appendText(pointText(point.x, point.y));
    }
    console->ui->lineEdit->setText(QString());
}
