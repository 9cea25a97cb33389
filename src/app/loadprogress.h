#ifndef LOADPROGRESS_H
#define LOADPROGRESS_H

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a load that takes a while: once it has run for longer than
// the delay, a modal dialog shows the file's name and how much of it has
// been read, then that its points are being indexed, with Cancel, centred
// over the parent's window. A load that ends sooner shows nothing. Told
// often, it lets the dialog take the user's clicks and keys every
// AnswerInterval, whether or not the figures it shows have moved.
class LoadProgress
{
public:
    static constexpr int DefaultDelay = 500;
    static constexpr int AnswerInterval = 50;

    LoadProgress(QWidget *parent, const QString &fileName, int delay = DefaultDelay);
    ~LoadProgress();
    LoadProgress(const LoadProgress &) = delete;
    LoadProgress &operator=(const LoadProgress &) = delete;

    // Told how many of the file's bytes have had their lines counted, and
    // of how many. False once the user has cancelled.
    bool counting(qint64 bytesCounted, qint64 bytesTotal);
    // Told how many of the file's bytes have been read and of how many (-1
    // when that is not known). False once the user has cancelled.
    bool update(qint64 bytesRead, qint64 bytesTotal);
    // Told, over and over, how much of the indexing of the points read is
    // done, and of how much. False once the user has cancelled.
    bool indexing(qint64 done, qint64 total);
    // At the end of the load: takes what the user did since the dialog
    // last answered, so that a Cancel in the load's last moments counts.
    // False once the user has cancelled.
    bool finish();

private:
    bool answer(const QString &label, qint64 done, qint64 total, bool now);
    // What the dialog says of a pass over the file's bytes.
    QString passLabel(const char *pass, qint64 bytesDone, qint64 bytesTotal) const;
    std::unique_ptr<QProgressDialog> makeDialog(qint64 total) const;

    QWidget *parent;
    QString fileName;
    int delay;
    QElapsedTimer clock;
    QElapsedTimer lastAnswer;
    qint64 bytesTotal = -1;
    std::unique_ptr<QProgressDialog> dialog;
};

#endif // LOADPROGRESS_H
