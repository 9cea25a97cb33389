#include "app/loadprogress.h"

#include <QLocale>
#include <QProgressDialog>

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
        dialog = std::make_unique<QProgressDialog>(parent);
        dialog->setWindowTitle(QProgressDialog::tr("Reading CSV File"));
        // Nothing else takes input while the points are read: the scene and
        // the console stay as they are until the load has ended.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setMinimumDuration(0);
        dialog->setRange(0, bytesTotal > 0 ? Steps : 0);
        // Wide enough for its title on the frame and a long file name.
        dialog->setMinimumWidth(dialog->fontMetrics().averageCharWidth() * 48);
        dialog->show();
    }
    const QLocale locale;
    const QString read = locale.formattedDataSize(bytesRead);
    dialog->setLabelText(bytesTotal >= 0
                             ? QProgressDialog::tr("Reading %1\n%2 of %3").arg(fileName, read, locale.formattedDataSize(bytesTotal))
                             : QProgressDialog::tr("Reading %1\n%2").arg(fileName, read));
    // A modal dialog takes the events that have come in meanwhile here.
    if (bytesTotal > 0)
        dialog->setValue(int(std::min(bytesRead, bytesTotal) * Steps / bytesTotal));
    else
        dialog->setValue(0);
    return !dialog->wasCanceled();
}
