#include "app/desktopidentity.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace {

// The desktop entry's name without ".desktop", which also names the icon:
// the build's application id.
const QString DesktopFileName = QStringLiteral(TALLYSCOPE_APP_ID);

// The class half of every window's WM_CLASS, which the desktop entry names as
// its StartupWMClass. Without it the toolkit takes the name the program was
// started under, which a link or a renamed copy would change.
const QString WindowClass = QStringLiteral("tallyscope");

} // namespace

// The program's icon at every size built into it. Outside the namespace: the
// resource's initialiser is declared where it is called, and has to name the
// global one.
static QIcon applicationIcon()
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
