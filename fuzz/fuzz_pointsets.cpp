// Point sets drawn through their index and their block groups, against every
// point plotted through setPoint. Arbitrary bytes make the set, at least as
// large as the smallest that is indexed: a pattern of floats (any bits, NaN
// and infinities among them, whole numbers, or small steps from a base)
// repeated with a drift, and then the views it is drawn at, each at any
// scale, resolution and offsets, some of them panned by a pixel from the
// last. Any pixel that differs aborts.

#include "base/saturate.h"
#include "fuzzbytes.h"
#include "objects/pointdata.h"
#include "view/display.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The smallest set the drawing indexes, and a little more.
constexpr size_t SetSize = 5000;

float floatOfBits(quint32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::vector<DataPoint> makeSet(Bytes *bytes)
{
    std::vector<float> pattern;
    const unsigned kind = bytes->next() % 3;
    const float base = floatOfBits(bytes->next32());
    for (unsigned n = 2 + bytes->next() % 62; n > 0; --n) {
        switch (kind) {
        case 0:
            pattern.push_back(floatOfBits(bytes->next32()));
            break;
        case 1:
            pattern.push_back(float(qint8(bytes->next())));
            break;
        default:
            pattern.push_back(base + float(qint8(bytes->next())) / 64.0f);
            break;
        }
    }
    const float drift = float(qint8(bytes->next())) / 16.0f;
    std::vector<DataPoint> points;
    points.reserve(SetSize);
    for (size_t i = 0; points.size() < SetSize; ++i) {
        const float lap = float(i / pattern.size()) * drift;
        points.push_back({pattern[i % pattern.size()] + lap, pattern[(i * 7 + 3) % pattern.size()] - lap});
    }
    return points;
}

void setView(Display *display, Bytes *bytes)
{
    static const int scales[] = {1, 1, 1, 2, 3, 4, 7, 50, 1000, 100000, INT_MAX};
    if (bytes->next() % 4 == 0) {
        // Panned by a pixel, as a drag does.
        addSaturated(&display->xOffset, int(bytes->next() % 3) - 1);
        addSaturated(&display->yOffset, int(bytes->next() % 3) - 1);
        return;
    }
    display->scale = scales[bytes->next() % (sizeof scales / sizeof *scales)];
    display->resolution = int(bytes->next() % 10);
    display->xOffset = int(bytes->next32());
    display->yOffset = int(bytes->next32());
    if (bytes->next() % 2) {
        // Near the points of the set, where they are drawn.
        display->xOffset = qint8(bytes->next()) * 4;
        display->yOffset = qint8(bytes->next()) * 4;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes bytes(data, size);
    PointData set;
    set.points = makeSet(&bytes);
    Display drawn(97, 61);
    Display expected(97, 61);
    for (int view = 0; view < 12 && !bytes.atEnd(); ++view) {
        setView(&drawn, &bytes);
        expected.scale = drawn.scale;
        expected.resolution = drawn.resolution;
        expected.xOffset = drawn.xOffset;
        expected.yOffset = drawn.yOffset;
        drawn.fill(int(0xFF000000u));
        {
            const Display::Pass pass(&drawn);
            set.render(&drawn);
        }
        expected.fill(int(0xFF000000u));
        for (const DataPoint &p : set.points)
            expected.setPoint(p.x, p.y);
        if (*drawn.image != *expected.image) {
            std::fprintf(stderr, "pixels differ at scale %d, resolution %d, offsets (%d, %d)\n", drawn.scale,
                         drawn.resolution, drawn.xOffset, drawn.yOffset);
            std::abort();
        }
    }
    return 0;
}
