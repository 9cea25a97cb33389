#ifndef CSVREADER_H
#define CSVREADER_H

#include "objects/pointdata.h"

#include <QString>

class QIODevice;
class QTextStream;

// Reads CSV point files: one point per line "x,y", where a field is a number
// or a fraction "numerator/denominator". Lines starting with '#' and lines
// without a comma are skipped; text that is not a number counts as 0.
class CsvReader
{
public:
    // Appends the points of every line of the open device to the point set.
    // UTF-8 text is read straight from the bytes; other text goes through a
    // text stream. The points are the same either way.
    static void read(QIODevice *device, PointData *data);
    // Appends the points of every line left in the stream to the point set.
    static void read(QTextStream *stream, PointData *data);
    // The point a line adds, or false when the line is skipped.
    static bool parseLine(const QString &line, DataPoint *point);
    // The value of one field.
    static float fieldValue(const QString &field);
    // QString::toFloat of the ASCII text [begin, end), without building a
    // QString for plain decimal numbers.
    static float asciiToFloat(const char *begin, const char *end);
};

#endif // CSVREADER_H
