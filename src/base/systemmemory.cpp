#include "base/systemmemory.h"

#include <QByteArray>
#include <QFile>

qint64 availableMemory()
{
    // The kernel's estimate, which counts the caches it would give back.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArrayLiteral("MemAvailable:");
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        // "MemAvailable:   12345678 kB"
        bool ok = false;
        const qint64 kilobytes = line.mid(prefix.size()).trimmed().split(' ').first().toLongLong(&ok);
        return ok && kilobytes >= 0 ? kilobytes * 1024 : -1;
    }
    return -1;
}
