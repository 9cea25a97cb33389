/*
 * Turns the figures of a load's passes into a label and hands both to the one WorkProgress, whose
 * answer goes back to the caller as the sign to go on or stop. The two byte passes share
 * passLabel; indexing builds its own label, without sizes.
 */
#include "app/loadprogress.h"

#include <QCoreApplication>
#include <QLocale>

LoadProgress::LoadProgress(QWidget *parent, const QString &fileName, int delay)
    : fileName(fileName)
    , work(parent, QCoreApplication::translate("QProgressDialog", "Reading CSV File"), delay)
{
}

bool LoadProgress::counting(qint64 bytesCounted, qint64 bytesTotal)
{
    // The text is only marked for translation here; passLabel looks it up when it runs.
    return work.tell(passLabel(QT_TRANSLATE_NOOP("QProgressDialog", "Counting the lines of %1"), bytesCounted, bytesTotal),
                     bytesCounted, bytesTotal);
}

bool LoadProgress::reading(qint64 bytesRead, qint64 bytesTotal)
{
    return work.tell(passLabel(QT_TRANSLATE_NOOP("QProgressDialog", "Reading %1"), bytesRead, bytesTotal), bytesRead,
                     bytesTotal);
}

bool LoadProgress::indexing(qint64 done, qint64 total)
{
    const QString label = QCoreApplication::translate("QProgressDialog", "Indexing the points of %1").arg(fileName);
    return work.tell(label, done, total);
}

QString LoadProgress::passLabel(const char *pass, qint64 bytesDone, qint64 bytesTotal) const
{
    const QLocale locale;
    const QString heading = QCoreApplication::translate("QProgressDialog", pass).arg(fileName);
    const QString done = locale.formattedDataSize(bytesDone);
    // All the parts go into one arg call, so a "%2" within the file name stays as it is. A
    // negative total drops the "of" part.
    return bytesTotal >= 0 ? QCoreApplication::translate("QProgressDialog", "%1\n%2 of %3")
                                 .arg(heading, done, locale.formattedDataSize(bytesTotal))
                           : QCoreApplication::translate("QProgressDialog", "%1\n%2").arg(heading, done);
}
