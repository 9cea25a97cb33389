#ifndef DIALOGDRIVER_H
#define DIALOGDRIVER_H

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Waits for the modal open-file dialog, notes how it was opened and answers
// it as a user would. The dialog runs its own event loop, so the answer comes
// from a timer inside it: make the driver, then do what opens the dialog.
class DialogDriver : public QObject
{
public:
    // What the user does in the dialog.
    enum Answer {
        // Types the path into the file name box and presses Open.
        Open,
        // Cancels.
        Cancel,
    };

    explicit DialogDriver(Answer answer, const QString &path = QString())
        : answer(answer)
        , path(path)
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, &DialogDriver::poll);
        timer.start();
    }

    Answer answer;
    QString path;
    // Runs once the dialog has taken the path, before the program opens it.
    std::function<void()> onAccepted;

    // What the driver saw: whether a dialog came, whether it was still open
    // after Open, and how it was set up.
    bool seen = false;
    bool stillOpen = false;
    QWidget *parent = nullptr;
    QString title;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList nameFilters;

private:
    void poll()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer.stop();
        seen = true;
        parent = dialog->parentWidget();
        title = dialog->windowTitle();
        fileMode = dialog->fileMode();
        nameFilters = dialog->nameFilters();
        if (answer == Cancel) {
            dialog->reject();
            return;
        }
        if (onAccepted)
            connect(dialog, &QDialog::accepted, onAccepted);
        // The path goes into the file name box as typed; selectFile() would
        // leave that box alone whenever it has the focus.
        auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (fileName)
            fileName->setText(path);
        else
            dialog->selectFile(path);
        // Through the base, as the Open button does; the file dialog's own
        // checks still run.
        static_cast<QDialog *>(dialog)->accept();
        stillOpen = dialog->isVisible();
        if (stillOpen)
            dialog->reject();
    }

    QTimer timer;
};

#endif // DIALOGDRIVER_H
