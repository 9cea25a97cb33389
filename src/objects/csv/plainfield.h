#ifndef PLAINFIELD_H
#define PLAINFIELD_H

// The common form of a point line, read in one pass eight bytes at a time:
// "x,y" and a line feed (or a carriage return and a line feed), each field
// an optional minus sign and digits with an optional point and fraction, 15
// significant digits at most. Such a field holds its value exactly as a
// whole number and a power of ten, so one division gives the correctly
// rounded double, and the float of that is what QString::toFloat gives for
// the field, bit for bit. Anything else is handed back, for the line reader
// to read the general way.

#include "objects/datapoint.h"

// Bytes that may be read past the line feed that ends a scan: the scan takes
// eight bytes at a time.
constexpr int ScanSlack = 8;

// A field of the common form at p. Returns where its digits end, or null
// when there are none or more than 15; the caller checks what follows. The
// text must hold a line feed at or after p, which ends every scan, and
// ScanSlack readable bytes after that.
const char *scanPlainField(const char *p, float *value);

// The point of the line at p when the whole line, up to and with its line
// end, has the common form; false otherwise. The text must hold a line feed
// at or after p and ScanSlack readable bytes after that.
bool scanPlainLine(const char *p, DataPoint *point);

#endif // PLAINFIELD_H
