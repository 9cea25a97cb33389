#include "objects/parabola.h"

#include "view/display.h"

#include <QtGlobal>

namespace {

// y = (a x + b) x + c in 64 bits, where values beyond the int range stay
// where they are instead of wrapping back into the view. False when even
// 64 bits overflow: such a point lies far outside any view.
bool valueAt(qint64 a, qint64 b, qint64 c, qint64 x, qint64 *y)
{
    qint64 v;
    return !__builtin_mul_overflow(a, x, &v) && !__builtin_add_overflow(v, b, &v)
        && !__builtin_mul_overflow(v, x, &v) && !__builtin_add_overflow(v, c, y);
}

} // namespace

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

void Parabola::render(Display *display)
{
    int top;
    int bottom;
    int left;
    int right;
    display->getScreenBounds(&top, &bottom, &left, &right);
    // The left column is plotted even when it is not below the right one.
    for (qint64 x = left;; ++x) {
        qint64 y;
        if (valueAt(a, b, c, x, &y))
            display->setPoint(float(x), float(y), red, green, blue);
        if (x >= right)
            break;
    }
}
