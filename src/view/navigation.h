#ifndef NAVIGATION_H
#define NAVIGATION_H

#include <Qt>

class Display;

// Arrow-key scroll steps in pixels, chosen by the modifiers held.
constexpr int ScrollStep = 10;
constexpr int FineScrollStep = 1;
constexpr int CoarseScrollStep = 100;
constexpr int CoarsestScrollStep = 500;

// The scroll step for the modifiers: Control and Shift pick it; Alt, Meta and
// the keypad flag play no part.
int scrollStep(Qt::KeyboardModifiers modifiers);

// Moves the view step pixels for an arrow key: Right and Up raise xOffset and
// yOffset, Left and Down lower them, saturating at the ends of the int range.
// Other keys change nothing.
void scrollView(Display *display, int key, int step);

// Raises the scale by one, keeping the world point at the view's centre.
void zoomIn(Display *display);

// Lowers the scale by one, keeping the centre; false (and nothing changed)
// when the scale is already 1.
bool zoomOut(Display *display);

// Makes the grid ten times finer: the resolution up by one, saturating.
void raiseResolution(Display *display);

// Makes the grid ten times coarser: the resolution down by one, not below 0.
void lowerResolution(Display *display);

// Back to scale 1, resolution 0 and no pan.
void resetView(Display *display);

#endif // NAVIGATION_H
