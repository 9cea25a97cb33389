#include "app/toolkitsetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QThreadPool>

namespace {

// A folder that cannot exist: /dev/null is a device, so nothing can be made
// beneath it. Settings stored there are read as empty, and their writes fail
// quietly, before any file is touched.
const char *const NoSettingsFolder = "/dev/null/settings";

} // namespace

void setUpToolkit()
{
    // A high-density desktop (Xft.dpi 192, say) scales every window by the
    // factor its font resolution gives, as the desktop's other programs do.
    // Whole factors only: the canvas shows each pixel of its raster as a
    // square of whole device pixels.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

    // The program keeps nothing between runs, but the toolkit's file dialog
    // would save its history and last folder in the user's configuration
    // (and start the next run's dialog there). The user's settings go nowhere.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromLatin1(NoSettingsFolder));

    // The toolkit converts a large image (a window's icon, as the window is
    // made) in parts on its global thread pool, and waits for every part; a
    // part handed to a thread that cannot start, where memory is short, is
    // never done, and the wait never ends. One thread, started now and kept
    // for the whole run, takes every part in turn, so that no conversion has
    // to start a thread.
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->start([] {});
}
