// Arbitrary bytes as a CSV point file, read every way the program and its
// tests read points: the byte path on a buffer, on the calling thread and on
// the reader's threads, the byte path on a device
// that hands the bytes out a few at a time (so lines run across reads), the
// text stream, and the reference reader. All must give the same points, bit
// for bit. The layers under the reader are driven on their own too, against
// the straightforward forms: every piece of text between separators as
// number text against QString::toFloat, and every line through the
// plain-field scan, whose points and fields must be those that the reference
// reader and QString::toFloat give wherever it takes them. Any difference
// aborts.

#include "fuzzsetup.h"
#include "objects/csv/csvreader.h"
#include "objects/csv/numbertext.h"
#include "objects/csv/plainfield.h"
#include "objects/pointdata.h"
#include "pointreadings.h"

#include <QBuffer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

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

void expectSameValue(const char *how, const QString &text, float value, float reference)
{
    if (!sameBits(value, reference)) {
        std::fprintf(stderr, "%s of \"%s\": %g [%08x], QString::toFloat gives %g [%08x]\n", how,
                     text.toUtf8().constData(), double(value), bits(value), double(reference), bits(reference));
        std::abort();
    }
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char(',') || c == QLatin1Char('/');
}

// Each piece of the text between separators as number text, a character at
// a time and as one run, and, when it is ASCII, through asciiToFloat.
void checkNumberTexts(const QString &text)
{
    for (const QChar *p = text.constBegin(), *end = text.constEnd();;) {
        const QChar *pieceEnd = std::find_if(p, end, isSeparator);
        const QString piece(p, int(pieceEnd - p));
        const float reference = piece.toFloat();

        NumberText byCharacter;
        byCharacter.clear();
        for (QChar c : piece)
            byCharacter.add(numberCharacter(c.unicode()));
        expectSameValue("number text a character at a time", piece, byCharacter.value(), reference);

        NumberText run;
        run.clear();
        run.add(piece.constBegin(), piece.constEnd());
        expectSameValue("number text as one run", piece, run.value(), reference);

        if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            const QByteArray ascii = piece.toLatin1();
            const float value = CsvReader::asciiToFloat(ascii.constData(), ascii.constData() + ascii.size());
            expectSameValue("asciiToFloat", piece, value, reference);
        }
        if (pieceEnd == end)
            return;
        p = pieceEnd + 1;
    }
}

// Every line of the bytes through the plain-field scan, with the line feed
// and the slack it needs after them, in an allocation of just that size.
void checkPlainScan(const QByteArray &bytes)
{
    const std::size_t size = std::size_t(bytes.size()) + 1 + ScanSlack;
    const std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), bytes.constData(), std::size_t(bytes.size()));
    text[std::size_t(bytes.size())] = '\n';
    std::memset(text.get() + bytes.size() + 1, '7', ScanSlack);
    const char *const last = text.get() + bytes.size();
    for (const char *line = text.get(); line <= last;) {
        const char *next = static_cast<const char *>(std::memchr(line, '\n', std::size_t(last - line) + 1)) + 1;
        float value;
        if (const char *end = scanPlainField(line, &value)) {
            const QString field = QString::fromLatin1(line, int(end - line));
            expectSameValue("plain-field scan", field, value, field.toFloat());
        }
        DataPoint point;
        if (scanPlainLine(line, &point))
            expectSame("plain-field scan of a line", {point}, readReference(QByteArray(line, int(next - line))));
        line = next;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    useUtf8Locale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const std::vector<DataPoint> reference = readReference(bytes);
    expectSame("text stream", readStream(bytes), reference);
    expectSame("bytes from a buffer", readBytes(bytes), reference);
    // Again with the batches handed to the reader's threads from a few bytes
    // of whole lines on, as only large files are otherwise: the pieces cut
    // at line feeds, and the points appended in file order.
    const qint64 threadedMinimum = CsvReader::threadedMinimum;
    CsvReader::threadedMinimum = 1 + qint64(size % 7 == 0 ? 0 : data[size / 3] % 32);
    expectSame("bytes from a buffer, on the reader's threads", readBytes(bytes), reference);
    CsvReader::threadedMinimum = threadedMinimum;
    // The piece size comes from the content, so that every input is read
    // across reads in some way of its own; 1 splits at every byte.
    const qint64 pieceSize = 1 + qint64(size % 13 == 0 ? 0 : data[size / 2] % 64);
    expectSame("bytes a few at a time", readTrickle(bytes, pieceSize), reference);

    checkNumberTexts(QString::fromUtf8(bytes));
    checkPlainScan(bytes);
    return 0;
}
