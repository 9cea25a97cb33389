#ifndef LOADPROGRESS_H
#define LOADPROGRESS_H

#include "base/workprogress.h"

#include <QString>

class QWidget;

// The progress of a load that takes a while: the dialog of long work, which
// tells the file's name and how much of it has had its lines counted or
// been read, then how far the indexing of its points has come.
class LoadProgress
{
public:
    LoadProgress(QWidget *parent, const QString &fileName, int delay = WorkProgress::DefaultDelay);

    // Each is told how much of its pass is done, of how much (-1 when the
    // size of the file is not known); false once the user has cancelled.
    bool counting(qint64 bytesCounted, qint64 bytesTotal);
    bool reading(qint64 bytesRead, qint64 bytesTotal);
    bool indexing(qint64 done, qint64 total);
    // At the end of the load: false once the user has cancelled, also in its last moments.
    bool finish() { return work.finish(); }

private:
    // What the dialog says of a pass over the file's bytes.
    QString passLabel(const char *pass, qint64 bytesDone, qint64 bytesTotal) const;

    QString fileName;
    WorkProgress work;
};

#endif // LOADPROGRESS_H
