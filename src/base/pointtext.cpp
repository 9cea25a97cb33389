/*
 * Writes a point as one line, with a decimal point whatever the locale.
 */
#include "base/pointtext.h"

QString pointText(float x, float y)
{
    return QString::number(double(x), 'g', 6) + QLatin1Char(',') + QString::number(double(y), 'g', 6)
         + QLatin1Char('\n');
}
