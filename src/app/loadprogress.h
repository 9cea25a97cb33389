#ifndef LOADPROGRESS_H
#define LOADPROGRESS_H

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a load that takes a while: once it has run for longer than
// the delay, a modal dialog shows the file's name and how much of it has
// been read, with Cancel, centred over the parent's window. A load that ends
// sooner shows nothing.
class LoadProgress
{
public:
    static constexpr int DefaultDelay = 500;

    LoadProgress(QWidget *parent, const QString &fileName, int delay = DefaultDelay);
    ~LoadProgress();
    LoadProgress(const LoadProgress &) = delete;
    LoadProgress &operator=(const LoadProgress &) = delete;

    // Told how many of the file's bytes have been read and of how many (-1
    // when that is not known): shows the dialog once the delay has passed,
    // updates it and lets it take the user's clicks. False once the user has
    // cancelled.
    bool update(qint64 bytesRead, qint64 bytesTotal);

private:
    std::unique_ptr<QProgressDialog> makeDialog(qint64 bytesTotal) const;
    void setLabel(qint64 bytesRead, qint64 bytesTotal);

    QWidget *parent;
    QString fileName;
    int delay;
    QElapsedTimer clock;
    std::unique_ptr<QProgressDialog> dialog;
};

#endif // LOADPROGRESS_H
