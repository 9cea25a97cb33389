#include "base/workprogress.h"

#include "base/windowplacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace {

// The bar counts in thousandths: byte counts do not fit its ints.
constexpr int Steps = 1000;

} // namespace

WorkProgress::WorkProgress(QWidget *parent, const QString &title, int delay)
    : parent(parent)
    , title(title)
    , delay(delay)
{
    clock.start();
}

WorkProgress::~WorkProgress() = default;

bool WorkProgress::tell(const QString &label, qint64 done, qint64 total)
{
    // The end of the work is shown whatever the interval: the bar ends where
    // the work does.
    return answer(label, done, total, total > 0 && done >= total);
}

bool WorkProgress::finish()
{
    return !dialog || answer(dialog->labelText(), dialog->value(), dialog->maximum(), true);
}

bool WorkProgress::answer(const QString &label, qint64 done, qint64 total, bool now)
{
    const bool made = !dialog;
    if (made) {
        if (clock.elapsed() < delay) {
            answerUnseen();
            return true;
        }
        closeBlocker.reset();
        dialog = makeDialog(total);
    } else if (dialog->wasCanceled()) {
        // Cancel has hidden the dialog, and resets it so that a new value
        // would show it again, over the windows it blocks.
        return false;
    } else if (!now && lastAnswer.elapsed() < AnswerInterval) {
        return true;
    }
    lastAnswer.start();
    dialog->setLabelText(label);
    // Shown once it has its size, and before setValue would show it the
    // toolkit's way.
    if (made)
        showCentred(dialog.get());
    // The bar of work whose size is not known shows that it goes on.
    if (dialog->maximum() > 0)
        dialog->setValue(total > 0 ? int(std::min(done, total) * Steps / total) : 0);
    // The dialog's own setValue takes the events only when the value moves,
    // which it may not for long (while lines are counted, say).
    QCoreApplication::processEvents();
    return !dialog->wasCanceled();
}

void WorkProgress::answerUnseen()
{
    if (lastAnswer.isValid() && lastAnswer.elapsed() < AnswerInterval)
        return;
    lastAnswer.start();
    // The windows repaint and answer the window manager, but take no input:
    // the user's clicks and keys wait, to reach the dialog once it shows or
    // the window they were meant for once the work is done. A request to
    // close a window is refused, as it is while the dialog blocks the windows.
    if (!closeBlocker) {
        closeBlocker = std::make_unique<CloseBlocker>();
        QCoreApplication::instance()->installEventFilter(closeBlocker.get());
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool WorkProgress::CloseBlocker::eventFilter(QObject *, QEvent *event)
{
    return event->type() == QEvent::Close && event->spontaneous();
}

std::unique_ptr<QProgressDialog> WorkProgress::makeDialog(qint64 total) const
{
    auto made = std::make_unique<QProgressDialog>(parent);
    made->setWindowTitle(title);
    // Nothing else takes input while the work goes on: the scene and the
    // console stay as they are until it has ended.
    made->setWindowModality(Qt::ApplicationModal);
    made->setAutoReset(false);
    made->setAutoClose(false);
    made->setMinimumDuration(0);
    made->setRange(0, total > 0 ? Steps : 0);
    // Only a click and Escape cancel. Keys typed while the dialog has come
    // up over the window being typed in reach the dialog: a button that
    // could take the focus, or be the default, would take Space or Return
    // as a press and throw the work away. The dialog's own button, as that
    // alone has Escape for a shortcut.
    if (auto *cancel = made->findChild<QPushButton *>()) {
        cancel->setAutoDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
    }
    // Escape reaches the dialog as a key, not as its button's shortcut, when
    // the dialog is not the active window; the dialog would then only hide.
    QObject::connect(made.get(), &QDialog::rejected, made.get(), &QProgressDialog::cancel);
    // Wide enough for its title on the frame and a long file name.
    made->setMinimumWidth(made->fontMetrics().averageCharWidth() * 48);
    return made;
}
