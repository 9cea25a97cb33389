/*
 * Defines the layer base's destructor out of line.
 */
#include "objects/displayobject.h"

// Being the key function, it anchors the vtable here.
DisplayObject::~DisplayObject() = default;
