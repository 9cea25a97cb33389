#include "objects/parabola.h"

#include "objects/parabolaruns.h"
#include "view/display.h"

#include <algorithm>

Parabola::Parabola(int a, int b, int c, int red, int green, int blue)
    : red(red)
    , green(green)
    , blue(blue)
    , a(a)
    , b(b)
    , c(c)
{
    name += QStringLiteral("Parabola");
}

QList<DisplayObject *> parabolaFamily(int count)
{
    QList<DisplayObject *> family;
    family.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const bool odd = i % 2 != 0;
        family.append(new Parabola(-1, i, 0, odd ? 255 : 0, 0, odd ? 0 : 255));
    }
    return family;
}

void Parabola::render(Display *display)
{
    int top;
    int bottom;
    int left;
    int right;
    display->getScreenBounds(&top, &bottom, &left, &right);
    qint64 lowest;
    qint64 highest;
    if (!display->visibleYRange(&lowest, &highest))
        return;
    // Every column from left to right, and the left one even when it is not
    // below the right one; but only the columns whose value can land on the
    // raster are computed and plotted. Values are exact: beyond the int range
    // they do not wrap back into the view.
    const qint64 first = left;
    const qint64 last = std::max(left, right);
    const auto runs = visibleRuns(a, b, c, first, last, lowest, highest);
    display->setPoints(
        [&](auto plot) {
            for (const ColumnRun &run : runs) {
                // The value steps by a (2x + 1) + b from x to x + 1, and the step by 2a.
                Int128 value = curveValue(a, b, c, run.from);
                Int128 step = Int128(a) * (2 * Int128(run.from) + 1) + b;
                const Int128 stepChange = 2 * Int128(a);
                for (qint64 x = run.from; x < run.to; ++x) {
                    plot(float(x), float(qint64(value)));
                    value += step;
                    step += stepChange;
                }
            }
        },
        red, green, blue);
}
