#include "console/dumpdata.h"

#include "base/pointtext.h"
#include "console/consolewindow.h"
#include "objects/pointdata.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QCoreApplication>

#include <vector>

namespace {

// Lines gathered into one append: the log lays out one large insertion far
// faster than many small ones, and between two the listing lets the
// interface answer.
constexpr std::size_t LinesPerAppend = 65536;

// Why a listing stopped short of its last point, if it did.
enum class Stop {
    None,
    Cancelled,
    // Before the log would take the last of the memory, saying so.
    OutOfMemory,
};

} // namespace

void DumpData::command(void *)
{
    std::vector<const PointData *> sets;
    std::size_t total = 0;
    for (DisplayObject *object : qAsConst(console->displayWidget->displayObjects)) {
        if (object->name != QLatin1String("PointData"))
            continue;
        sets.push_back(static_cast<const PointData *>(object));
        total += sets.back()->points.size();
    }

    WorkProgress progress(console, QCoreApplication::translate("DumpData", "Dump"), progressDelay);
    const QString totalText = QString::number(total);
    QString text;
    std::size_t written = 0;
    // Appends the lines gathered; says whether the listing stops there.
    const auto append = [&] {
        console->appendText(text);
        text.clear();
        const qint64 left = memoryLeft();
        if (left >= 0 && left < reserveFor(console->logLines())) {
            console->appendText(QStringLiteral("dump stopped: not enough memory for more lines\n"));
            return Stop::OutOfMemory;
        }
        const QString label = QCoreApplication::translate("DumpData", "Listing the points\n%1 of %2")
                                  .arg(QString::number(written), totalText);
        return progress.tell(label, qint64(written), qint64(total)) ? Stop::None : Stop::Cancelled;
    };
    const auto list = [&] {
        for (const PointData *set : sets) {
            for (const DataPoint &point : set->points) {
                text += pointText(point.x, point.y);
                if (++written % LinesPerAppend != 0)
                    continue;
                const Stop stop = append();
                if (stop != Stop::None)
                    return stop;
            }
        }
        if (!text.isEmpty())
            console->appendText(text);
        // A Cancel that came in while the last lines went out counts too.
        return progress.finish() ? Stop::None : Stop::Cancelled;
    };
    // The points printed stay; the line after them says the listing was cut.
    if (list() == Stop::Cancelled)
        console->appendText(QStringLiteral("dump cancelled\n"));
    console->clearCommandLine();
}
