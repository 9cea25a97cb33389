#include "app/loadprogress.h"

#include "app/windowplacement.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace {

// The bar counts in thousandths: byte counts do not fit its ints.
constexpr int Steps = 1000;

} // namespace

LoadProgress::LoadProgress(QWidget *parent, const QString &fileName, int delay)
    : parent(parent)
    , fileName(fileName)
    , delay(delay)
{
    clock.start();
}

LoadProgress::~LoadProgress() = default;

bool LoadProgress::counting(qint64 bytesCounted, qint64 bytesTotal)
{
    this->bytesTotal = bytesTotal;
    return answer(passLabel(QT_TRANSLATE_NOOP("QProgressDialog", "Counting the lines of %1"), bytesCounted, bytesTotal), bytesCounted,
                  bytesTotal, false);
}

bool LoadProgress::update(qint64 bytesRead, qint64 bytesTotal)
{
    this->bytesTotal = bytesTotal;
    return answer(passLabel(QT_TRANSLATE_NOOP("QProgressDialog", "Reading %1"), bytesRead, bytesTotal), bytesRead, bytesTotal, false);
}

QString LoadProgress::passLabel(const char *pass, qint64 bytesDone, qint64 bytesTotal) const
{
    const QLocale locale;
    const QString heading = QProgressDialog::tr(pass).arg(fileName);
    const QString done = locale.formattedDataSize(bytesDone);
    return bytesTotal >= 0 ? QProgressDialog::tr("%1\n%2 of %3").arg(heading, done, locale.formattedDataSize(bytesTotal))
                           : QProgressDialog::tr("%1\n%2").arg(heading, done);
}

bool LoadProgress::indexing(qint64 done, qint64 total)
{
    return answer(QProgressDialog::tr("Indexing the points of %1").arg(fileName), done, total, false);
}

bool LoadProgress::finish()
{
    return !dialog || answer(dialog->labelText(), bytesTotal, bytesTotal, true);
}

bool LoadProgress::answer(const QString &label, qint64 done, qint64 total, bool now)
{
    if (!dialog) {
        if (clock.elapsed() < delay)
            return true;
        dialog = makeDialog(total);
        dialog->setLabelText(label);
        showCentred(dialog.get());
    } else if (!now && lastAnswer.isValid() && lastAnswer.elapsed() < AnswerInterval) {
        return !dialog->wasCanceled();
    }
    lastAnswer.start();
    dialog->setLabelText(label);
    // The bar of a device whose size is not known shows that work goes on.
    if (dialog->maximum() > 0)
        dialog->setValue(total > 0 ? int(std::min(done, total) * Steps / total) : 0);
    // The dialog's own setValue takes the events only when the value moves,
    // which it does not while lines are counted or points indexed.
    QCoreApplication::processEvents();
    return !dialog->wasCanceled();
}

std::unique_ptr<QProgressDialog> LoadProgress::makeDialog(qint64 total) const
{
    auto made = std::make_unique<QProgressDialog>(parent);
    made->setWindowTitle(QProgressDialog::tr("Reading CSV File"));
    // Nothing else takes input while the points are read: the scene and
    // the console stay as they are until the load has ended.
    made->setWindowModality(Qt::ApplicationModal);
    made->setAutoReset(false);
    made->setAutoClose(false);
    made->setMinimumDuration(0);
    made->setRange(0, total > 0 ? Steps : 0);
    // Only a click and Escape cancel. Keys typed while the dialog has come
    // up over the window being typed in reach the dialog: a button that
    // could take the focus, or be the default, would take Space or Return
    // as a press and throw the load away. The dialog's own button, as that
    // alone has Escape for a shortcut.
    if (auto *cancel = made->findChild<QPushButton *>()) {
        cancel->setAutoDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
    }
    // Wide enough for its title on the frame and a long file name.
    made->setMinimumWidth(made->fontMetrics().averageCharWidth() * 48);
    return made;
}
