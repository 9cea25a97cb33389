#ifndef DESKTOPIDENTITY_H
#define DESKTOPIDENTITY_H

#include <QIcon>
#include <QString>

// The name of the desktop entry that launches the program, without ".desktop".
extern const QString DesktopFileName;

// The program's icon at every size built into it.
QIcon applicationIcon();

// Tells the desktop who the running application is: the icon of all its
// windows, its desktop entry and the window class that docks match to that
// entry. Needs the application object.
void setDesktopIdentity();

#endif // DESKTOPIDENTITY_H
