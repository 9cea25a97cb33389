#ifndef TOOLKITSETUP_H
#define TOOLKITSETUP_H

// Sets the toolkit's process-wide behaviour before the application object is
// made: windows scale with the desktop, the toolkit keeps no settings of its
// own between runs, and its image conversions never wait for a thread to start.
void setUpToolkit();

#endif // TOOLKITSETUP_H
