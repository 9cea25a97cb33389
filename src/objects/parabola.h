#ifndef PARABOLA_H
#define PARABOLA_H

#include "objects/displayobject.h"

#include <QList>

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

// Members of the family of parabolas that the Parabola entry adds.
constexpr int ParabolaCount = 1000;

// The first count members of the family y = -x^2 + i x, i = 1, 2, ..., odd
// members red and even ones blue, new and in that order.
QList<DisplayObject *> parabolaFamily(int count = ParabolaCount);

#endif // PARABOLA_H
