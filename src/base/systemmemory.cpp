#include "base/systemmemory.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace {

// A count of bytes that the text gives alone, or -1.
qint64 byteCount(const QByteArray &text)
{
    bool ok = false;
    const qint64 bytes = text.toLongLong(&ok);
    return ok && bytes >= 0 ? bytes : -1;
}

// A count of kilobytes in bytes, -1 for one that is not a count or does not fit.
qint64 kilobytesInBytes(const QByteArray &text)
{
    const qint64 kilobytes = byteCount(text);
    return kilobytes >= 0 && kilobytes <= std::numeric_limits<qint64>::max() / 1024 ? kilobytes * 1024 : -1;
}

// The words after a row's name at the start of one of the text's lines,
// where a space or a tab follows the name.
QList<QByteArray> rowWords(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(name) || line.size() == name.size())
            continue;
        const char after = line.at(name.size());
        if (after == ' ' || after == '\t')
            return line.mid(name.size()).simplified().split(' ');
    }
    return {};
}

// A row of /proc/meminfo or /proc/self/status: "Name:   12345 kB".
qint64 kilobyteRow(const QByteArray &text, const QByteArray &name)
{
    const QList<QByteArray> words = rowWords(text, name + ':');
    if (words.size() != 2 || words.at(1) != "kB")
        return -1;
    return kilobytesInBytes(words.at(0));
}

// A path of /proc/self/mountinfo, where a space, a tab, a line break and a
// backslash come as three octal digits after a backslash.
QString unescapedMountPath(const QByteArray &field)
{
    QByteArray path;
    for (int i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                path += char(code);
                i += 3;
                continue;
            }
        }
        path += field.at(i);
    }
    return QString::fromUtf8(path);
}

// Where one hierarchy of memory cgroups is mounted, and which of its groups
// the mount's top is.
struct CgroupMount {
    QString point;
    QByteArray root;
};

// The mounts of the unified hierarchy and of the older memory controller, in
// that order; an empty point where there is none. A line of mountinfo reads
// "id parent major:minor root point options [optional fields] - type source
// super-options".
std::pair<CgroupMount, CgroupMount> memoryCgroupMounts(const QByteArray &mountinfo)
{
    CgroupMount unified, memory;
    for (const QByteArray &line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-");
        if (separator < 5 || separator + 3 >= fields.size())
            continue;
        const QByteArray &type = fields.at(separator + 1);
        CgroupMount *mount = nullptr;
        if (type == "cgroup2")
            mount = &unified;
        else if (type == "cgroup" && fields.at(separator + 3).split(',').contains("memory"))
            mount = &memory;
        if (mount && mount->point.isEmpty())
            *mount = {unescapedMountPath(fields.at(4)), fields.at(3)};
    }
    return {unified, memory};
}

// The group's folder and every one above it up to the mount's top, or none
// where the group lies outside what the mount shows.
void addFolders(const CgroupMount &mount, const QByteArray &group, bool unified, QVector<CgroupFolder> *folders)
{
    if (mount.point.isEmpty() || group.isEmpty())
        return;
    QByteArray below;
    if (mount.root == "/")
        below = group;
    else if (group == mount.root || group.startsWith(mount.root + '/'))
        below = group.mid(mount.root.size());
    else
        return;
    QStringList parts = QString::fromUtf8(below).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        return;
    QString point = mount.point;
    while (point.size() > 1 && point.endsWith(QLatin1Char('/')))
        point.chop(1);
    for (;;) {
        folders->append({parts.isEmpty() ? point : point + QLatin1Char('/') + parts.join(QLatin1Char('/')), unified});
        if (parts.isEmpty())
            return;
        parts.removeLast();
    }
}

// What a cgroup's limits leave: memory.max and memory.high on the unified
// hierarchy, memory.limit_in_bytes on the older one, against what the group
// and every group below it use.
qint64 cgroupLeft(const FileText &read, const CgroupFolder &folder)
{
    const auto bytes = [&](const char *file) { return cgroupBytes(read(folder.path + QLatin1Char('/') + QLatin1String(file))); };
    if (!folder.unified)
        return bytesLeft(bytes("memory.limit_in_bytes"), bytes("memory.usage_in_bytes"));
    const qint64 used = bytes("memory.current");
    return leastLeft({bytesLeft(bytes("memory.max"), used), bytesLeft(bytes("memory.high"), used)});
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files of /proc and of cgroups report no size: read to the end.
    return file.readAll();
}

} // namespace

qint64 bytesLeft(qint64 limit, qint64 used)
{
    if (limit < 0)
        return -1;
    if (used < 0)
        return limit;
    return std::max<qint64>(limit - used, 0);
}

qint64 leastLeft(const QVector<qint64> &left)
{
    qint64 least = -1;
    for (const qint64 bytes : left) {
        if (bytes >= 0 && (least < 0 || bytes < least))
            least = bytes;
    }
    return least;
}

qint64 meminfoAvailable(const QByteArray &meminfo)
{
    // The kernel's estimate of what it could give without swapping, which
    // counts the caches it would give back.
    return kilobyteRow(meminfo, QByteArrayLiteral("MemAvailable"));
}

qint64 statusBytes(const QByteArray &status, const char *field)
{
    return kilobyteRow(status, QByteArray(field));
}

qint64 softLimit(const QByteArray &limits, const char *row)
{
    // "Max address space   4294967296   unlimited   bytes": soft, hard, units.
    const QList<QByteArray> words = rowWords(limits, QByteArray(row));
    if (words.size() != 3 || words.at(2) != "bytes")
        return -1;
    return byteCount(words.at(0));
}

qint64 cgroupBytes(const QByteArray &text)
{
    const QByteArray value = text.trimmed();
    return value == "max" ? -1 : byteCount(value);
}

QVector<CgroupFolder> cgroupFolders(const QByteArray &cgroup, const QByteArray &mountinfo)
{
    const auto mounts = memoryCgroupMounts(mountinfo);
    QVector<CgroupFolder> folders;
    // "hierarchy:controllers:path": 0 and no controllers for the unified hierarchy.
    for (const QByteArray &line : cgroup.split('\n')) {
        const int first = line.indexOf(':');
        const int second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QByteArray group = line.mid(second + 1);
        if (line.left(first) == "0" && controllers.isEmpty())
            addFolders(mounts.first, group, true, &folders);
        else if (controllers.split(',').contains("memory"))
            addFolders(mounts.second, group, false, &folders);
    }
    return folders;
}

qint64 memoryLeft(const FileText &read)
{
    const QByteArray limits = read(QStringLiteral("/proc/self/limits"));
    const QByteArray status = read(QStringLiteral("/proc/self/status"));
    qint64 least = leastLeft({
        meminfoAvailable(read(QStringLiteral("/proc/meminfo"))),
        // The address space counts every mapping, reserved or touched.
        bytesLeft(softLimit(limits, "Max address space"), statusBytes(status, "VmSize")),
        // The data segment counts the private writable mappings, the heap's among them.
        bytesLeft(softLimit(limits, "Max data size"), statusBytes(status, "VmData")),
    });
    // A parent's limit bounds every group below it, so each level counts.
    const QVector<CgroupFolder> folders =
        cgroupFolders(read(QStringLiteral("/proc/self/cgroup")), read(QStringLiteral("/proc/self/mountinfo")));
    for (const CgroupFolder &folder : folders)
        least = leastLeft({least, cgroupLeft(read, folder)});
    return least;
}

qint64 memoryLeft()
{
    return memoryLeft(fileText);
}
