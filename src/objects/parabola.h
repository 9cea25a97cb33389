#ifndef PARABOLA_H
#define PARABOLA_H

#include "objects/displayobject.h"

// The curve y = a x^2 + b x + c, one point in its own colour at every whole x
// from the left bound of the view to the right bound inclusive.
class Parabola : public DisplayObject
{
public:
    Parabola(int a, int b, int c, int red, int green, int blue);

    void render(Display *display) override;

    int red;
    int green;
    int blue;
    int a;
    int b;
    int c;
};

#endif // PARABOLA_H
