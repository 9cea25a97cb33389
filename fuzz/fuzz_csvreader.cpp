// Arbitrary bytes as a CSV point file, read every way the program and its
// tests read points: the byte path on a buffer, the byte path on a device
// that hands the bytes out a few at a time (so lines run across reads), the
// text stream, and the reference reader. All must give the same points, bit
// for bit; any difference aborts.

#include "objects/csvreader.h"
#include "objects/pointdata.h"
#include "pointreadings.h"

#include <QBuffer>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int Utf8Mib = 106;

using namespace PointReadings;

unsigned bits(float value)
{
    unsigned word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

void expectSame(const char *how, const std::vector<DataPoint> &points, const std::vector<DataPoint> &reference)
{
    if (points.size() != reference.size()) {
        std::fprintf(stderr, "%s: %zu points, the reference reader gives %zu\n", how, points.size(), reference.size());
        std::abort();
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const DataPoint &p = points[i];
        const DataPoint &r = reference[i];
        if (!sameBits(p.x, r.x) || !sameBits(p.y, r.y)) {
            std::fprintf(stderr, "%s: point %zu is (%g, %g) [%08x %08x], the reference reader gives (%g, %g) [%08x %08x]\n",
                         how, i, double(p.x), double(p.y), bits(p.x), bits(p.y), double(r.x), double(r.y), bits(r.x),
                         bits(r.y));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The byte path is taken only where the locale's text is UTF-8, as on
    // the desktops the program runs on; the fuzzer's own locale may be C.
    QTextCodec::setCodecForLocale(QTextCodec::codecForMib(Utf8Mib));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const std::vector<DataPoint> reference = readReference(bytes);
    expectSame("text stream", readStream(bytes), reference);
    expectSame("bytes from a buffer", readBytes(bytes), reference);
    // The piece size comes from the content, so that every input is read
    // across reads in some way of its own; 1 splits at every byte.
    const qint64 pieceSize = 1 + qint64(size % 13 == 0 ? 0 : data[size / 2] % 64);
    expectSame("bytes a few at a time", readTrickle(bytes, pieceSize), reference);
    return 0;
}
