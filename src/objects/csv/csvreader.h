#ifndef CSVREADER_H
#define CSVREADER_H

// The reader of CSV point files from a device or a text stream, over the
// layers that do the reading. It picks how a device's text is read (straight
// from the bytes when the locale's text is UTF-8 and no byte-order mark says
// otherwise, through a text stream else), drops a leading UTF-8 byte-order
// mark, allocates the points once when the device's size is known, and
// hands the bytes on in chunks of a megabyte: each line of the common form
// to the plain-field scan, every other line to the line reader. The whole
// lines of a batch of chunks at a time are read in shares by worker threads,
// one for every core but one, while the calling thread reads the next batch
// from the device; that loop over the device is ChunkLoop's.

#include "objects/datapoint.h"

#include <QtGlobal>

#include <functional>
#include <vector>

class QIODevice;
class QTextStream;

// Reads CSV point files: one point per line "x,y", where a field is a number
// or a fraction "numerator/denominator". Lines starting with '#' and lines
// without a comma are skipped; text that is not a number counts as 0. The
// points are those that reading the file line by line through a text stream
// and QString::toFloat gives (but for the one case that read() names), while
// the memory taken beyond the points stays the same however long a line or a
// field is.
class CsvReader
{
public:
    // The passes over a device's bytes: a seekable device's are counted
    // first, then read.
    enum class Pass { Counting, Reading };
    // Told on the calling thread, after each chunk, which pass the read is
    // in, how many of the device's bytes it has passed and of how many (-1
    // when the device is sequential); returning false stops the read.
    using Progress = std::function<bool(Pass pass, qint64 bytesDone, qint64 bytesTotal)>;

    // Appends the points of the open device to the points. UTF-8 text is
    // read straight from the bytes; other text goes through a text stream.
    // The points are the same either way, but for one case: a text stream
    // drops a U+FEFF that falls on the edge of one of the 16,384-byte blocks
    // it decodes when all the text before it is ASCII, where the bytes keep
    // it as the character it is everywhere else, one that makes its field
    // no number, so that the field reads 0 wherever the character falls.
    // Every device is read to its end, as a stream reads it, whatever size
    // it reported. A device that reports a size is read twice: the line
    // feeds and commas of that many bytes are counted first, so that the
    // points are allocated once (where that much memory is refused, they
    // take it as they come), and the progress is told against that size. The
    // progress is told once for every chunk of bytes taken from the device
    // in each pass, and for the last bytes; while the workers count a file
    // on disk all at once, a few times a second. Returns false when the
    // progress callback stopped it (the points read so far stay appended;
    // the caller discards them). Throws std::bad_alloc where the points
    // cannot have the memory they need.
    static bool read(QIODevice *device, std::vector<DataPoint> *points, const Progress &progress = {});
    // Appends the points of the text left in the stream to the points.
    static void read(QTextStream *stream, std::vector<DataPoint> *points);
    // QString::toFloat of the ASCII text [begin, end), without building a
    // QString for plain decimal numbers.
    static float asciiToFloat(const char *begin, const char *end);

    // The fewest bytes of whole lines of a batch that the reader hands to
    // its threads: fewer cost less read on the calling thread than handed to
    // the workers and waited for (a pipe hands out at most 64 KiB a read; a
    // file, whole chunks). The fuzzer lowers it, so that its small inputs
    // take the threads' path too.
    static inline qint64 threadedMinimum = qint64(1) << 16;
};

#endif // CSVREADER_H
