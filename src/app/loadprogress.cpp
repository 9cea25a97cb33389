#include "app/loadprogress.h"

#include "app/windowplacement.h"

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

bool LoadProgress::update(qint64 bytesRead, qint64 bytesTotal)
{
    if (!dialog) {
        if (clock.elapsed() < delay)
            return true;
        dialog = makeDialog(bytesTotal);
        setLabel(bytesRead, bytesTotal);
        showCentred(dialog.get());
    } else {
        setLabel(bytesRead, bytesTotal);
    }
    // A modal dialog takes the events that have come in meanwhile here.
    if (bytesTotal > 0)
        dialog->setValue(int(std::min(bytesRead, bytesTotal) * Steps / bytesTotal));
    else
        dialog->setValue(0);
    return !dialog->wasCanceled();
}

std::unique_ptr<QProgressDialog> LoadProgress::makeDialog(qint64 bytesTotal) const
{
    auto made = std::make_unique<QProgressDialog>(parent);
    made->setWindowTitle(QProgressDialog::tr("Reading CSV File"));
    // Nothing else takes input while the points are read: the scene and
    // the console stay as they are until the load has ended.
    made->setWindowModality(Qt::ApplicationModal);
    made->setAutoReset(false);
    made->setAutoClose(false);
    made->setMinimumDuration(0);
    made->setRange(0, bytesTotal > 0 ? Steps : 0);
    // Only a click and Escape cancel. Keys typed while the dialog has come
    // up over the window being typed in reach the dialog: a button that
    // could take the focus, or be the default, would take Space or Return
    // as a press and throw the load away.
    // The dialog's own button, as that alone has Escape for a shortcut.
    if (auto *cancel = made->findChild<QPushButton *>()) {
        cancel->setAutoDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
    }
    // Wide enough for its title on the frame and a long file name.
    made->setMinimumWidth(made->fontMetrics().averageCharWidth() * 48);
    return made;
}

void LoadProgress::setLabel(qint64 bytesRead, qint64 bytesTotal)
{
    const QLocale locale;
    const QString read = locale.formattedDataSize(bytesRead);
    dialog->setLabelText(bytesTotal >= 0
                             ? QProgressDialog::tr("Reading %1\n%2 of %3").arg(fileName, read, locale.formattedDataSize(bytesTotal))
                             : QProgressDialog::tr("Reading %1\n%2").arg(fileName, read));
}
