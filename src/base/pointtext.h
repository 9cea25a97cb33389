#ifndef POINTTEXT_H
#define POINTTEXT_H

#include <QString>

// A world point as the console reports it: "x,y\n", each coordinate widened
// to double and written in 'g' format with six significant digits.
QString pointText(float x, float y);

#endif // POINTTEXT_H
