#ifndef FACTORMAP_H
#define FACTORMAP_H

#include "objects/displayobject.h"

#include <QtGlobal>

// The smallest multiple of |divisor| that is at least start, except that a
// start of 0 gives |divisor|. The result may lie beyond the int range, hence
// 64 bits. A divisor of 0 gives 0, the only multiple of 0.
qint64 fixYOffsetAndSign(int divisor, int start);

// The divisibility lattice: a white point at every integer (x, y) of the view
// with x != 0 and x dividing y.
class FactorMap : public DisplayObject
{
public:
    FactorMap();

    void render(Display *display) override;
};

#endif // FACTORMAP_H
