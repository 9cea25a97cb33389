#ifndef REDRAWCOUNTER_H
#define REDRAWCOUNTER_H

#include "objects/displayobject.h"

// A display object that plots nothing and counts how often the scene it
// belongs to is redrawn.
class RedrawCounter : public DisplayObject
{
public:
    RedrawCounter() { name = QStringLiteral("RedrawCounter"); }

    void render(Display *) override { ++count; }

    int count = 0;
};

#endif // REDRAWCOUNTER_H
