#include "objects/factormap.h"

#include "view/display.h"

qint64 fixYOffsetAndSign(int divisor, int start)
{
    // Widened first: |INT_MIN| and start + m do not fit in an int.
    const qint64 m = qAbs(qint64(divisor));
    const qint64 s = start;
    if (m == 0)
        return 0;
    if (s >= 0) {
        if (m >= s)
            return m;
        const qint64 remainder = s % m;
        return remainder == 0 ? s : s + m - remainder;
    }
    if (m > -s)
        return 0;
    return s + (-s) % m;
}

FactorMap::FactorMap()
{
    name += QStringLiteral("FactorMap");
}

void FactorMap::render(Display *display)
{
    int top;
    int bottom;
    int left;
    int right;
    display->getScreenBounds(&top, &bottom, &left, &right);
    display->setPoints([&](auto plot) {
        for (int x = left; x < right; ++x) {
            if (x == 0)
                continue;
            // y runs in 64 bits: near the top of the int range y + m would
            // wrap back into the view and the column would never end.
            const qint64 m = qAbs(qint64(x));
            for (qint64 y = fixYOffsetAndSign(x, bottom); y <= top; y += m)
                plot(float(x), float(y));
        }
    });
}
