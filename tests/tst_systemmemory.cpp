#include "base/systemmemory.h"

#include <QtTest>

#include <unistd.h>

class TestSystemMemory : public QObject
{
    Q_OBJECT

private slots:
    void withinThePhysicalMemory();
};

// The kernel's estimate is read whole, in bytes: more than nothing, and no
// more than the machine has.
void TestSystemMemory::withinThePhysicalMemory()
{
    const qint64 physical = qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGESIZE));
    const qint64 available = availableMemory();
    QVERIFY2(available > 0, qPrintable(QString::number(available)));
    QVERIFY2(available <= physical, qPrintable(QStringLiteral("%1 of %2").arg(available).arg(physical)));
    // A kilobyte count read as bytes, or cut short, would be far off.
    QVERIFY2(available > (qint64(16) << 20), qPrintable(QString::number(available)));
}

QTEST_GUILESS_MAIN(TestSystemMemory)

#include "tst_systemmemory.moc"
