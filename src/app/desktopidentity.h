#ifndef DESKTOPIDENTITY_H
#define DESKTOPIDENTITY_H

// Tells the desktop who the running application is: the icon of all its
// windows, its desktop entry and the window class that docks match to that
// entry. Needs the application object.
void setDesktopIdentity();

#endif // DESKTOPIDENTITY_H
