#ifndef WORKPROGRESS_H
#define WORKPROGRESS_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress of long work that the interface thread runs or waits for:
// once the work has gone on for longer than the delay, a modal dialog shows
// what the work is doing and how far it has come, with Cancel, centred over
// the parent's window. Work that ends sooner shows nothing. Told often, it
// lets the dialog take the user's clicks and keys every AnswerInterval,
// whether or not what it shows has moved; before the dialog shows, the
// windows still repaint and answer the window manager as often, while the
// user's input waits. Only the dialog's button and Escape cancel.
class WorkProgress
{
public:
    static constexpr int DefaultDelay = 500;
    static constexpr int AnswerInterval = 20;

    WorkProgress(QWidget *parent, const QString &title, int delay = DefaultDelay);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // Told what the work is doing, and how much of it is done of how much
    // (a total of 0 or less when that is not known). False once the user
    // has cancelled.
    bool tell(const QString &label, qint64 done, qint64 total);
    // At the end of the work: takes what the user did since the dialog last
    // answered, so that a Cancel in the work's last moments counts. False
    // once the user has cancelled.
    bool finish();

private:
    // Swallows the window manager's requests to close a window.
    class CloseBlocker : public QObject
    {
    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;
    };

    bool answer(const QString &label, qint64 done, qint64 total, bool now);
    void answerUnseen();
    std::unique_ptr<QProgressDialog> makeDialog(qint64 total) const;

    QWidget *parent;
    QString title;
    int delay;
    QElapsedTimer clock;
    QElapsedTimer lastAnswer;
    std::unique_ptr<CloseBlocker> closeBlocker;
    std::unique_ptr<QProgressDialog> dialog;
};

#endif // WORKPROGRESS_H
