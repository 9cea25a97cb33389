#include "app/desktopidentity.h"

#include <QApplication>
#include <QDir>

const QString DesktopFileName = QStringLiteral("org.tallyscope.Tallyscope");

namespace {

// The class half of every window's WM_CLASS, which the desktop entry names as
// its StartupWMClass. Without it the toolkit takes the name the program was
// started under, which a link or a renamed copy would change.
const QString WindowClass = QStringLiteral("tallyscope");

} // namespace

QIcon applicationIcon()
{
    // The icons live in this static library, so the linker keeps them only if
    // something asks for them by name.
    Q_INIT_RESOURCE(icons);
    QIcon icon;
    // One folder a size, each holding the same icon rendered at that size.
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString &size : sizes.entryList(QDir::Dirs))
        icon.addFile(sizes.filePath(size + QLatin1Char('/') + DesktopFileName + QStringLiteral(".png")));
    return icon;
}

void setDesktopIdentity()
{
    QCoreApplication::setApplicationName(WindowClass);
    QGuiApplication::setDesktopFileName(DesktopFileName);
    QApplication::setWindowIcon(applicationIcon());
}
