#ifndef DISPLAYOBJECT_H
#define DISPLAYOBJECT_H

#include <QString>

class Display;

// One drawable layer of the number plane. Kinds are told apart by name.
class DisplayObject
{
public:
    virtual ~DisplayObject();

    // Plots the object into the display's raster through Display::setPoint.
    virtual void render(Display *display) = 0;

    QString name;
};

#endif // DISPLAYOBJECT_H
