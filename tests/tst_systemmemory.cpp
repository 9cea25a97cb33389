/*
 * Checks how many bytes of memory a process may still take, from the parsers of the kernel's texts
 * up to the least of all the limits. Two tests read the running machine's own files; the others
 * run on fixed texts, in tables whose rows carry the expected result. The rows start with single
 * texts and end with memoryLeft() over a whole file tree, given as a map from path to contents.
 * Throughout, -1 stands for not known or no limit, while 0 means that nothing is left, and the two
 * must not be mixed up.
 */
#include "base/systemmemory.h"

#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

using FileMap = QMap<QString, QByteArray>;
// QFETCH and addColumn() carry values in a QVariant, which needs the type registered. The alias is
// needed as well: the comma in QMap<QString, QByteArray> would split the macro's argument in two.
Q_DECLARE_METATYPE(FileMap)

class TestSystemMemory : public QObject
{
    Q_OBJECT

private slots:
    void withinThePhysicalMemory();
    void seesItsOwnAddressSpaceLimit();
    // Qt Test pairs a function with its table by name: sources_data() runs first, then sources()
    // once for each row. Renaming one of a pair without the other leaves the test without its
    // rows.
    void sources_data();
    void sources();
    void bytesLeftOfALimit_data();
    void bytesLeftOfALimit();
    void leastOfTheKnown_data();
    void leastOfTheKnown();
    void folders_data();
    void folders();
    void leastOfEveryLimit_data();
    void leastOfEveryLimit();
};

namespace {

// The units are qint64 so that products such as 4 * GiB are worked out in 64 bits and also have
// the exact type of the qint64 columns.
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = KiB << 10;
constexpr qint64 GiB = MiB << 10;

// The three memory rows hold different figures, so a parser that takes the wrong one is found out:
// the free memory here is larger than the available memory.
const QByteArray Meminfo = "MemTotal:       24681472 kB\n"
                           "MemFree:        21681472 kB\n"
                           "MemAvailable:   19000000 kB\n"
                           "Buffers:          123456 kB\n";

// /proc/self/status around the two rows the address space and the data segment are read from.
QByteArray status(qint64 vmSizeKiB, qint64 vmDataKiB)
{
    // The arguments are in the kernel's kB, which are 1024 bytes: 3 * 1024 * 1024 reads back as 3
    // GiB. VmPeak and VmRSS hold figures of their own, so that neither can pass for the row asked
    // for.
    return "Name:\ttallyscope\nVmPeak:\t 9999999 kB\nVmSize:\t" + QByteArray::number(vmSizeKiB)
         + " kB\nVmLck:\t       0 kB\nVmRSS:\t  123456 kB\nVmData:\t" + QByteArray::number(vmDataKiB)
         + " kB\nVmStk:\t     132 kB\nThreads:\t9\n";
}

// /proc/self/limits with the two soft limits given, "unlimited" for -1.
QByteArray limits(qint64 addressSpace, qint64 data)
{
    // 21 is the width of the soft limit's column in the heading, so the hard limit starts where
    // the heading has it. A longer value would not be cut but would push the rest of its row to
    // the right.
    const auto value = [](qint64 bytes) {
        return (bytes < 0 ? QByteArray("unlimited") : QByteArray::number(bytes)).leftJustified(21);
    };
    // The hard limits of both rows stay unlimited, so a reader that took the second column instead
    // of the first would find no limit where a row expects a number.
    return "Limit                     Soft Limit           Hard Limit           Units     \n"
           "Max cpu time              unlimited            unlimited            seconds   \n"
           "Max data size             "
         + value(data) + "unlimited            bytes     \n"
         + "Max stack size            8388608              unlimited            bytes     \n"
           "Max address space         "
         + value(addressSpace) + "unlimited            bytes     \n"
         + "Max open files            1024                 524288               files     \n";
}

// A Debian 12 desktop: the unified hierarchy alone, at /sys/fs/cgroup.
const QByteArray UnifiedMounts =
    "22 28 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "25 21 0:22 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw,nsdelegate\n"
    "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n";
// A row is a hierarchy's number, its controllers and the group's path. The unified hierarchy has
// number 0 and names no controllers, hence the two colons together.
const QByteArray SessionGroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
// This is the mount point from UnifiedMounts followed by the path from SessionGroup, and the next
// two are its parents. They have to change together: files() answers a path it does not hold with
// an empty text, so a mismatch would look like a missing limit, not like an error.
const QString Session = QStringLiteral("/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope");
const QString User = QStringLiteral("/sys/fs/cgroup/user.slice/user-1000.slice");
const QString Slice = QStringLiteral("/sys/fs/cgroup/user.slice");

// Both hierarchies: the older one's memory controller, and a unified one without it.
const QByteArray HybridMounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// Only the second and the last row lead to memory limits. The other two name controllers that have
// none, and their groups must not turn up among the folders.
const QByteArray HybridGroups = "9:name=systemd:/\n4:memory:/jobs/42\n1:cpu:/\n0::/\n";

// Every file a row names, and nothing else.
FileText files(const FileMap &map)
{
    // The map is captured by value, so the function returned stays usable after the argument is
    // gone. value() gives a null QByteArray for a path without an entry, which is how these tests
    // say that a file is missing.
    return [map](const QString &path) { return map.value(path); };
}

// One line per folder, in order, lets a single string comparison check the paths, their hierarchy
// and their sequence, and a failure shows both texts. No folders give an empty string, the same as
// joining an empty list of expected ones.
QString printable(const QVector<CgroupFolder> &folders)
{
    QStringList lines;
    for (const CgroupFolder &folder : folders)
        lines.append((folder.unified ? QStringLiteral("unified ") : QStringLiteral("memory ")) + folder.path);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The kernel's estimate is read whole, in bytes: more than nothing, and no
// more than the machine has; every limit on top can only lower it.
void TestSystemMemory::withinThePhysicalMemory()
{
    // Each factor is widened before the multiplication, since the product can pass the range of a
    // 32-bit long.
    const qint64 physical = qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGESIZE));
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    QVERIFY(meminfo.open(QIODevice::ReadOnly));
    const qint64 available = meminfoAvailable(meminfo.readAll());
    QVERIFY2(available > 0, qPrintable(QString::number(available)));
    QVERIFY2(available <= physical, qPrintable(QStringLiteral("%1 of %2").arg(available).arg(physical)));
    // A kilobyte count read as bytes, or cut short, would be far off.
    QVERIFY2(available > (qint64(16) << 20), qPrintable(QString::number(available)));
    // Without an argument the real files are read. Zero fails here too: the test expects the
    // machine it runs on to have something left under every limit.
    const qint64 left = memoryLeft();
    QVERIFY2(left > 0 && left <= physical, qPrintable(QStringLiteral("%1 of %2").arg(left).arg(physical)));
}

// A limit set on this very process shows in what the real files say is left:
// the address space it has mapped counts against it.
void TestSystemMemory::seesItsOwnAddressSpaceLimit()
{
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
    QFile statusFile(QStringLiteral("/proc/self/status"));
    QVERIFY(statusFile.open(QIODevice::ReadOnly));
    // Taken before the limit is set, because the limit has to lie above what is already mapped.
    // The parser is thus relied on here, and sources() checks it on its own.
    const qint64 mapped = statusBytes(statusFile.readAll(), "VmSize");
    QVERIFY2(mapped > 0, qPrintable(QString::number(mapped)));
    // The limit is set this far above the mapped size, so about 200 MiB should be reported, with
    // 16 MiB of tolerance below: more than 184 and at most 200. As memoryLeft() gives the least of
    // all limits, the others must leave more than this for the new one to show.
    const qint64 room = 200 * MiB;
    // A soft limit above the hard one is refused by setrlimit(). RLIM_INFINITY has to be ruled out
    // first: cast to qint64 it can turn negative and would look like a hard limit with no room.
    // Skipping here leaves the process as it was.
    if (before.rlim_max != RLIM_INFINITY && qint64(before.rlim_max) < mapped + room)
        QSKIP("the hard limit of the address space leaves no room for the test's own");
    // Starting from a copy keeps the hard limit as it is. A process without privileges could not
    // raise that again afterwards.
    rlimit limited = before;
    limited.rlim_cur = rlim_t(mapped + room);
    // The limit is in force for the one call only and is put back before the result is judged. A
    // failed check returns from the function at once, and the later tests would then run under the
    // lowered limit.
    QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
    const qint64 left = memoryLeft();
    QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);
    // What the test maps meanwhile (the files' buffers) is a few pages.
    QVERIFY2(left <= room && left > room - 16 * MiB, qPrintable(QStringLiteral("%1 of %2 left").arg(left).arg(room)));
}

void TestSystemMemory::sources_data()
{
    // The source is both the choice of parser and, for the status and limits texts, the name of
    // the row to look up, as sources() passes it on unchanged.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("bytes");

    const QString meminfo = QStringLiteral("meminfo");
    QTest::newRow("available memory, in kilobytes") << meminfo << Meminfo << 19000000 * KiB;
    // The cast is needed: Qt Test checks the type of each value against its column while running,
    // and a plain -1 is an int.
    QTest::newRow("meminfo missing") << meminfo << QByteArray() << qint64(-1);
    QTest::newRow("meminfo of a kernel without the estimate")
        << meminfo << QByteArray("MemTotal:       24681472 kB\nMemFree:        21681472 kB\n") << qint64(-1);
    QTest::newRow("estimate not a number") << meminfo << QByteArray("MemAvailable:   lots kB\n") << qint64(-1);
    QTest::newRow("estimate without its unit") << meminfo << QByteArray("MemAvailable:   19000000\n") << qint64(-1);
    QTest::newRow("estimate negative") << meminfo << QByteArray("MemAvailable:   -5 kB\n") << qint64(-1);
    // The number itself still fits a qint64, being its largest value, but times 1024 it does not.
    // The result has to be -1, not a product that wrapped around.
    QTest::newRow("estimate too large for bytes")
        << meminfo << QByteArray("MemAvailable:   9223372036854775807 kB\n") << qint64(-1);
    QTest::newRow("a row whose name only begins alike") << meminfo << QByteArray("MemAvailableSoon:   5 kB\n")
                                                      << qint64(-1);

    const QString vmSize = QStringLiteral("VmSize");
    const QString vmData = QStringLiteral("VmData");
    // The same text serves both rows with different figures, 3 GiB mapped and 1 MiB of data, so
    // mixing up the two names fails both.
    QTest::newRow("address space mapped") << vmSize << status(3 * 1024 * 1024, 1024) << 3 * GiB;
    QTest::newRow("data segment mapped") << vmData << status(3 * 1024 * 1024, 1024) << MiB;
    QTest::newRow("status missing") << vmSize << QByteArray() << qint64(-1);
    QTest::newRow("status without the row") << vmData << QByteArray("Name:\ttallyscope\nVmSize:\t 5 kB\n")
                                            << qint64(-1);
    QTest::newRow("status row garbled") << vmSize << QByteArray("VmSize:\t 12x34 kB\n") << qint64(-1);

    const QString addressSpace = QStringLiteral("Max address space");
    const QString dataSize = QStringLiteral("Max data size");
    QTest::newRow("address space limit") << addressSpace << limits(4 * GiB, -1) << 4 * GiB;
    // The limit sits in the other row, so reading the data size by mistake would give 4 GiB in
    // place of -1.
    QTest::newRow("address space unlimited") << addressSpace << limits(-1, 4 * GiB) << qint64(-1);
    QTest::newRow("data segment limit") << dataSize << limits(-1, 3 * GiB) << 3 * GiB;
    QTest::newRow("limits missing") << dataSize << QByteArray() << qint64(-1);
    QTest::newRow("limit row garbled") << addressSpace << QByteArray("Max address space   4G  unlimited  bytes\n")
                                       << qint64(-1);
    // The number alone is readable, yet the row lacks its hard limit and its unit, so it counts as
    // not known.
    QTest::newRow("limit row cut short") << addressSpace << QByteArray("Max address space   4294967296\n")
                                         << qint64(-1);

    const QString cgroup = QStringLiteral("cgroup");
    QTest::newRow("cgroup limit") << cgroup << QByteArray("2147483648\n") << 2 * GiB;
    QTest::newRow("cgroup without a limit") << cgroup << QByteArray("max\n") << qint64(-1);
    // The older hierarchy has no word for no limit and reports a huge number instead, here 2^63 -
    // 4096. It passes as an ordinary limit and does no harm later, since the least one wins.
    QTest::newRow("older hierarchy without a limit")
        << cgroup << QByteArray("9223372036854771712\n") << qint64(9223372036854771712);
    QTest::newRow("cgroup file missing") << cgroup << QByteArray() << qint64(-1);
    QTest::newRow("cgroup file empty") << cgroup << QByteArray("") << qint64(-1);
    QTest::newRow("cgroup file garbled") << cgroup << QByteArray("a lot\n") << qint64(-1);
    QTest::newRow("cgroup count negative") << cgroup << QByteArray("-1\n") << qint64(-1);
}

// Each of the kernel's texts is read in bytes, and a text that does not say
// plainly gives nothing rather than a guess.
void TestSystemMemory::sources()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, text);
    QFETCH(qint64, bytes);
    // No row expects -2, so a branch that failed to set the result could not pass as a text that
    // gave nothing.
    qint64 read = -2;
    // The order goes from the exact name to the prefixes, and whatever is left over is read as a
    // cgroup file. A new source with another prefix therefore needs its own branch, or
    // cgroupBytes() gets its text.
    if (source == QLatin1String("meminfo"))
        read = meminfoAvailable(text);
    else if (source.startsWith(QLatin1String("Vm")))
        read = statusBytes(text, source.toLatin1().constData());
    else if (source.startsWith(QLatin1String("Max")))
        read = softLimit(text, source.toLatin1().constData());
    else
        read = cgroupBytes(text);
    QCOMPARE(read, bytes);
}

void TestSystemMemory::bytesLeftOfALimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("left");

    QTest::newRow("below the limit") << 4 * GiB << 3 * GiB << GiB;
    QTest::newRow("at the limit: nothing left") << 4 * GiB << 4 * GiB << qint64(0);
    QTest::newRow("beyond the limit: nothing left, never less") << 4 * GiB << 5 * GiB << qint64(0);
    QTest::newRow("no limit") << qint64(-1) << 3 * GiB << qint64(-1);
    // An unknown use still leaves the limit as an upper bound, so 4 GiB is the answer and not -1.
    // An unknown limit, in contrast, bounds nothing whatever the use.
    QTest::newRow("use not known: the whole limit at most") << 4 * GiB << qint64(-1) << 4 * GiB;
    // Zero is a real limit and must not be taken for the absence of one.
    QTest::newRow("a limit of nothing") << qint64(0) << qint64(0) << qint64(0);
}

void TestSystemMemory::bytesLeftOfALimit()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, used);
    QFETCH(qint64, left);
    QCOMPARE(bytesLeft(limit, used), left);
}

void TestSystemMemory::leastOfTheKnown_data()
{
    QTest::addColumn<QVector<qint64>>("left");
    QTest::addColumn<qint64>("least");

    QTest::newRow("none") << QVector<qint64>{} << qint64(-1);
    QTest::newRow("none known") << QVector<qint64>{-1, -1} << qint64(-1);
    QTest::newRow("the least, wherever it stands") << QVector<qint64>{5 * GiB, GiB, 3 * GiB} << GiB;
    // As a plain number -1 is the smallest, so a simple minimum would give -1 here instead of 2
    // GiB.
    QTest::newRow("unknown ones do not count") << QVector<qint64>{-1, 2 * GiB, -1} << 2 * GiB;
    QTest::newRow("nothing left wins") << QVector<qint64>{GiB, 0, -1} << qint64(0);
}

void TestSystemMemory::leastOfTheKnown()
{
    QFETCH(QVector<qint64>, left);
    QFETCH(qint64, least);
    QCOMPARE(leastLeft(left), least);
}

void TestSystemMemory::folders_data()
{
    QTest::addColumn<QByteArray>("cgroup");
    QTest::addColumn<QByteArray>("mountinfo");
    QTest::addColumn<QStringList>("folders");

    // The mount shows the hierarchy from its root, so the group's path is added to the mount point
    // whole and then loses one name at a time: three names give four folders, the mount point
    // being the last.
    QTest::newRow("unified hierarchy: the group, then each parent to the top")
        << SessionGroup << UnifiedMounts
        << QStringList{QStringLiteral("unified ") + Session, QStringLiteral("unified ") + User,
                       QStringLiteral("unified ") + Slice, QStringLiteral("unified /sys/fs/cgroup")};
    QTest::newRow("the top group alone") << QByteArray("0::/\n") << UnifiedMounts
                                         << QStringList{QStringLiteral("unified /sys/fs/cgroup")};
    QTest::newRow("both hierarchies: each one's groups")
        << HybridGroups << HybridMounts
        << QStringList{QStringLiteral("memory /sys/fs/cgroup/memory/jobs/42"),
                       QStringLiteral("memory /sys/fs/cgroup/memory/jobs"), QStringLiteral("memory /sys/fs/cgroup/memory"),
                       QStringLiteral("unified /sys/fs/cgroup/unified")};
    // The mount's fourth field says which group appears at the mount point. That part is taken off
    // the group's path: /docker/abc less /docker/abc leaves nothing, so the mount point itself is
    // the only folder, and the groups above it cannot be reached.
    QTest::newRow("a container's mount, whose top is the process's group")
        << QByteArray("0::/docker/abc\n")
        << QByteArray("25 21 0:22 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n")
        << QStringList{QStringLiteral("unified /sys/fs/cgroup")};
    QTest::newRow("a group beneath a container's mount")
        << QByteArray("0::/docker/abc/job\n")
        << QByteArray("25 21 0:22 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n")
        << QStringList{QStringLiteral("unified /sys/fs/cgroup/job"), QStringLiteral("unified /sys/fs/cgroup")};
    QTest::newRow("a group outside what is mounted")
        << QByteArray("0::/docker/other\n")
        << QByteArray("25 21 0:22 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n") << QStringList{};
    // The match has to end at a slash or at the end of the path. Comparing the leading characters
    // alone would accept /docker/abcd and leave a stray d.
    QTest::newRow("a group that only starts like the mount's")
        << QByteArray("0::/docker/abcd\n")
        << QByteArray("25 21 0:22 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n") << QStringList{};
    // The kernel writes a space in a mount point as a backslash and the octal 040, since spaces
    // part the fields. The doubled backslash puts that escape into the text, and the folders must
    // have it decoded.
    QTest::newRow("a mount point with a space, escaped")
        << QByteArray("0::/a\n") << QByteArray("25 21 0:22 / /mnt/cgroup\\040two rw - cgroup2 cgroup2 rw\n")
        << QStringList{QStringLiteral("unified /mnt/cgroup two/a"), QStringLiteral("unified /mnt/cgroup two")};
    // The number of optional fields varies, none in some rows and two here, so the file system's
    // type can only be found by counting from the lone dash.
    QTest::newRow("optional fields before the separator")
        << QByteArray("0::/a\n")
        << QByteArray("25 21 0:22 / /sys/fs/cgroup rw shared:9 master:2 - cgroup2 cgroup2 rw\n")
        << QStringList{QStringLiteral("unified /sys/fs/cgroup/a"), QStringLiteral("unified /sys/fs/cgroup")};
    QTest::newRow("no cgroup mounted") << SessionGroup
                                       << QByteArray("28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n")
                                       << QStringList{};
    // Both kinds of hierarchy are mounted, but the process's text names a group only for the cpu
    // controller, so neither mount has a folder to offer.
    QTest::newRow("the older hierarchy without its memory controller")
        << QByteArray("1:cpu:/jobs/42\n") << HybridMounts << QStringList{};
    QTest::newRow("both files missing") << QByteArray() << QByteArray() << QStringList{};
    // The rows have too few fields, or the dash where other fields belong. They must be passed
    // over without reading beyond their ends.
    QTest::newRow("garbage") << QByteArray("no colons here\n0:\n::\n")
                             << QByteArray("- - -\n1 2 3\n- cgroup2 cgroup2 rw\n") << QStringList{};
}

// The cgroups whose limits bound the process: its own and every one above
// it, on each hierarchy that has memory limits, in the folders where they
// are mounted.
void TestSystemMemory::folders()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(QByteArray, mountinfo);
    QFETCH(QStringList, folders);
    QCOMPARE(printable(cgroupFolders(cgroup, mountinfo)), folders.join(QLatin1Char('\n')));
}

void TestSystemMemory::leastOfEveryLimit_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<qint64>("left");

    const QString meminfo = QStringLiteral("/proc/meminfo");
    const QString limitsFile = QStringLiteral("/proc/self/limits");
    const QString statusFile = QStringLiteral("/proc/self/status");
    const QString cgroupFile = QStringLiteral("/proc/self/cgroup");
    const QString mountinfo = QStringLiteral("/proc/self/mountinfo");
    // About 18.1 GiB, more than any limit a row below expects to win, so a row that gives this
    // figure shows that no other limit counted.
    const qint64 available = 19000000 * KiB;
    // The process's files with no limit of its own, in a session group that has none.
    const FileMap unlimited{{meminfo, Meminfo},
                            {limitsFile, limits(-1, -1)},
                            {statusFile, status(3 * 1024 * 1024, 1024 * 1024)},
                            {cgroupFile, SessionGroup},
                            {mountinfo, UnifiedMounts},
                            {Session + QStringLiteral("/memory.max"), "max\n"},
                            {Session + QStringLiteral("/memory.high"), "max\n"},
                            {Session + QStringLiteral("/memory.current"), "1073741824\n"},
                            {User + QStringLiteral("/memory.max"), "max\n"},
                            {User + QStringLiteral("/memory.high"), "max\n"},
                            {User + QStringLiteral("/memory.current"), "2147483648\n"},
                            {Slice + QStringLiteral("/memory.max"), "max\n"},
                            {Slice + QStringLiteral("/memory.high"), "max\n"},
                            {Slice + QStringLiteral("/memory.current"), "3221225472\n"}};
    // Each row starts from a fresh copy of the map above and replaces or adds single files. In
    // that map the address space uses 3 GiB, the data segment 1 GiB, and the session, user and
    // slice groups 1, 2 and 3 GiB. A null QByteArray as the change makes a file missing.
    const auto with = [&](std::initializer_list<std::pair<QString, QByteArray>> changes) {
        FileMap map = unlimited;
        for (const auto &change : changes)
            map[change.first] = change.second;
        return map;
    };

    QTest::newRow("no file readable: not known") << FileMap{} << qint64(-1);
    QTest::newRow("no limit but the system's") << unlimited << available;
    QTest::newRow("the system's alone, nothing else readable") << FileMap{{meminfo, Meminfo}} << available;
    QTest::newRow("an address space limit below what the system has")
        << with({{limitsFile, limits(4 * GiB, -1)}}) << GiB;
    QTest::newRow("the address space already beyond its limit: nothing left")
        << with({{limitsFile, limits(2 * GiB, -1)}}) << qint64(0);
    // 2 GiB less the 1 GiB of data leaves 1 GiB. Held against the 3 GiB of address space, the same
    // limit would leave nothing.
    QTest::newRow("a data segment limit, against the data segment alone")
        << with({{limitsFile, limits(-1, 2 * GiB)}}) << GiB;
    QTest::newRow("the address space's limit without its use: the limit at most")
        << with({{limitsFile, limits(6 * GiB, -1)}, {statusFile, QByteArray()}}) << 6 * GiB;
    QTest::newRow("the group's memory.max") << with({{Session + QStringLiteral("/memory.max"), "1610612736\n"}})
                                            << 512 * MiB;
    // Both limits are held against the same use of 1 GiB: 1.5 GiB leaves 512 MiB and 1.25 GiB
    // leaves 256 MiB, so memory.high decides.
    QTest::newRow("the group's memory.high below its memory.max")
        << with({{Session + QStringLiteral("/memory.max"), "1610612736\n"},
                 {Session + QStringLiteral("/memory.high"), "1342177280\n"}})
        << 256 * MiB;
    // The session's 8 GiB leaves 7, and the user's 2.5 GiB less its own 2 GiB leaves 512 MiB.
    // Taking the session's use for the parent would give 1.5 GiB.
    QTest::newRow("a parent's lower limit, against the parent's use")
        << with({{Session + QStringLiteral("/memory.max"), "8589934592\n"},
                 {User + QStringLiteral("/memory.max"), "2684354560\n"}})
        << 512 * MiB;
    QTest::newRow("a grandparent's limit already reached: nothing left")
        << with({{Slice + QStringLiteral("/memory.max"), "3221225472\n"}}) << qint64(0);
    QTest::newRow("a group's garbled files count for nothing")
        << with({{Session + QStringLiteral("/memory.max"), "lots\n"}, {Session + QStringLiteral("/memory.current"), ""}})
        << available;
    QTest::newRow("a group's limit without its use: the limit at most")
        << with({{Session + QStringLiteral("/memory.max"), "4294967296\n"},
                 {Session + QStringLiteral("/memory.current"), QByteArray()}})
        << 4 * GiB;
    // The group's own figure is the huge one that means no limit, so the parent decides: 3 GiB
    // less 2 GiB. The controller's top folder has no files in this map and is passed over.
    QTest::newRow("the older hierarchy's limit, and its parent's")
        << FileMap{{meminfo, Meminfo},
                   {cgroupFile, HybridGroups},
                   {mountinfo, HybridMounts},
                   {QStringLiteral("/sys/fs/cgroup/memory/jobs/42/memory.limit_in_bytes"), "9223372036854771712\n"},
                   {QStringLiteral("/sys/fs/cgroup/memory/jobs/42/memory.usage_in_bytes"), "1073741824\n"},
                   {QStringLiteral("/sys/fs/cgroup/memory/jobs/memory.limit_in_bytes"), "3221225472\n"},
                   {QStringLiteral("/sys/fs/cgroup/memory/jobs/memory.usage_in_bytes"), "2147483648\n"},
                   {QStringLiteral("/sys/fs/cgroup/unified/memory.max"), "max\n"}}
        << GiB;
    // The address space leaves 2 GiB, the data segment 3, the session 1.5 and the user's
    // memory.high 1, which is the least. The winner is neither the lowest limit nor the first one
    // read.
    QTest::newRow("the least of them all")
        << with({{limitsFile, limits(5 * GiB, 4 * GiB)},
                 {Session + QStringLiteral("/memory.max"), "2684354560\n"},
                 {User + QStringLiteral("/memory.high"), "3221225472\n"}})
        << GiB;
}

// What the program may still take is the least that any of its limits
// leaves, each read from its own files.
void TestSystemMemory::leastOfEveryLimit()
{
    QFETCH(FileMap, files);
    QFETCH(qint64, left);
    // The fetched variable hides the function of the same name, so the function has to be called
    // with its scope.
    QCOMPARE(memoryLeft(::files(files)), left);
}

// Nothing here needs a window, so the test gets a QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(TestSystemMemory)

#include "tst_systemmemory.moc"
