#ifndef CONSOLEPLACEMENT_H
#define CONSOLEPLACEMENT_H

class QMargins;
class QPoint;
class QWidget;

// The console's frame: its client ConsoleRightMargin pixels in from the right
// edge of a screen screenWidth wide (the screen's own left is not added), the
// frame's top at the top.
QPoint consoleFramePosition(int screenWidth, int clientWidth, const QMargins &frame);

// Shows the console near the top-right corner of the primary screen, its
// whole frame on it once the window manager has framed it.
void showConsole(QWidget *console);

// Keeps the program's modal dialogs clear of the always-on-top console for as
// long as the console lives: while one is shown, the dialog stands above
// every window and the console among the ordinary ones, so that neither the
// console nor a click on it can cover any of the dialog.
void keepDialogsClear(QWidget *console);

#endif // CONSOLEPLACEMENT_H
