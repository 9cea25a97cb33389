#ifndef TOOLKITSETUP_H
#define TOOLKITSETUP_H

// Sets the toolkit's process-wide behaviour before the application object is
// made: windows scale with the desktop, and the toolkit keeps no settings of
// its own between runs.
void setUpToolkit();

#endif // TOOLKITSETUP_H
