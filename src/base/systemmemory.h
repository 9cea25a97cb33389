#ifndef SYSTEMMEMORY_H
#define SYSTEMMEMORY_H

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// The memory this program may still take, in bytes: the least of what each
// limit that bounds it leaves. The limits are its address space and its data
// segment (each against what the process has mapped of it), the memory
// cgroup it runs in and every cgroup above it (memory.max and memory.high, or
// memory.limit_in_bytes on the older hierarchy, against what the group uses),
// and the memory the system could still give without swapping. 0 once a limit
// is reached or passed, never less; -1 where none of them can be read.
qint64 memoryLeft();

// The text of a file, null when it cannot be read.
using FileText = std::function<QByteArray(const QString &path)>;

// memoryLeft() with every file it reads, the kernel's and the cgroups', taken
// from read.
qint64 memoryLeft(const FileText &read);

// The steps of memoryLeft(), each a pure function of the kernel's texts. A
// value of -1 stands for a limit that is not set, a number not known, or a
// text that does not say.

// What a limit leaves of itself once used bytes are taken: 0 when they reach
// it or go beyond; the whole limit when the use is not known; -1 without a limit.
qint64 bytesLeft(qint64 limit, qint64 used);

// The least of the byte counts that are known (not negative); -1 when none is.
qint64 leastLeft(const QVector<qint64> &left);

// "MemAvailable:" of /proc/meminfo, in bytes.
qint64 meminfoAvailable(const QByteArray &meminfo);

// A field of /proc/self/status counted in kB ("VmSize", "VmData"), in bytes.
qint64 statusBytes(const QByteArray &status, const char *field);

// The soft limit of a row of /proc/self/limits ("Max address space", "Max
// data size"), in bytes; -1 also for "unlimited".
qint64 softLimit(const QByteArray &limits, const char *row);

// A cgroup's file of one byte count (memory.max, memory.current, ...); -1
// also for "max".
qint64 cgroupBytes(const QByteArray &text);

// A memory cgroup's folder, on the unified hierarchy (cgroup2) or the older
// memory controller's.
struct CgroupFolder {
    QString path;
    bool unified;
    bool operator==(const CgroupFolder &other) const { return path == other.path && unified == other.unified; }
};

// The folders of the cgroups the process runs in, from /proc/self/cgroup and
// the mounts of /proc/self/mountinfo: the process's own first, then each
// parent up to the top of the mounted hierarchy, on each hierarchy that has
// memory limits.
QVector<CgroupFolder> cgroupFolders(const QByteArray &cgroup, const QByteArray &mountinfo);

#endif // SYSTEMMEMORY_H
