#include "objects/csv/csvreader.h"

#include "base/hugepages.h"
#include "objects/csv/chunkloop.h"
#include "objects/csv/linereader.h"
#include "objects/csv/numbertext.h"

#include <QIODevice>
#include <QString>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <new>

namespace {

constexpr int Utf8Mib = 106;
// Characters taken from a text stream at a time: as many as the stream
// decodes at a time, so that its buffer need not grow for them.
constexpr qint64 StreamChunk = 1 << 14;

// A byte-order mark that makes a text stream switch to UTF-16 or UTF-32.
bool startsWithWideByteOrderMark(const QByteArray &head)
{
    return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

// Asks for huge pages for the free capacity of the points: a large file
// otherwise spends about a third of its load faulting in 4 KiB pages as the
// points are stored. Only a hint; the kernel may ignore it.
void adviseHugePagesForCapacity(std::vector<DataPoint> *points)
{
    adviseHugePagesWithin(points->data() + points->size(), (points->capacity() - points->size()) * sizeof(DataPoint));
}

// Another device as a device of its own, which counts the bytes it has
// handed out.
class CountingDevice : public QIODevice
{
public:
    explicit CountingDevice(QIODevice *device)
        : device(device)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 bytesRead() const { return handedOut; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + device->bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = device->read(data, maxSize);
        if (n <= 0)
            return -1;
        handedOut += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *device;
    qint64 handedOut = 0;
};

// Appends the points of the text left in the stream; after each run of
// text, tell says whether to go on. False when it stopped the read.
bool readText(QTextStream *stream, std::vector<DataPoint> *points, const std::function<bool()> &tell)
{
    LineReader lines(points);
    for (QString text; !(text = stream->read(StreamChunk)).isEmpty();) {
        lines.add(text.constData(), text.constData() + text.size());
        if (!tell())
            return false;
    }
    lines.finish();
    return true;
}

} // namespace

bool CsvReader::read(QIODevice *device, std::vector<DataPoint> *points, const Progress &progress)
{
    // The bytes are read to the end of the device, as a stream reads them,
    // whatever size it reported: a file of /proc reports none, and a file
    // may grow while it is read. The size a seekable device reports at the
    // start, where it reports one, is the total the progress is told
    // against and the extent of the count of lines.
    qint64 size = device->isSequential() ? -1 : device->size() - device->pos();
    if (size <= 0)
        size = -1;
    const qint64 headSize = 4;
    // A sequential device (a pipe, a socket) may hand out fewer bytes than
    // asked for; each peek asks it for more, until it has no more to give.
    QByteArray head = device->peek(headSize);
    for (QByteArray more; head.size() < headSize && (more = device->peek(headSize)).size() > head.size();)
        head = more;
    if (QTextCodec::codecForLocale()->mibEnum() != Utf8Mib || startsWithWideByteOrderMark(head)) {
        CountingDevice counting(device);
        QTextStream stream(&counting);
        // Told once for every chunk's worth of bytes the stream takes from
        // the device, and at the end.
        qint64 told = 0;
        const auto tell = [&](bool atEnd) {
            const qint64 bytes = counting.bytesRead();
            if (!progress || !ChunkLoop::progressDue(bytes, told, atEnd))
                return true;
            told = bytes;
            return progress(Pass::Reading, bytes, size < 0 ? -1 : std::max(size, bytes));
        };
        return readText(&stream, points, [&] { return tell(false); }) && tell(true);
    }
    // The text stream drops a byte-order mark at the start.
    qint64 bytesTaken = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        device->skip(3);
        bytesTaken = 3;
        if (size > 0)
            size = std::max<qint64>(0, size - 3);
    }

    ChunkLoop loop(device, size, bytesTaken, progress);
    if (size > 0) {
        qint64 count = 0;
        if (!loop.countPoints(&count))
            return false;
        // The count is room asked for ahead, a guess: where the memory for it
        // is refused, the points take what they need as they come.
        try {
            points->reserve(points->size() + size_t(count));
            adviseHugePagesForCapacity(points);
        } catch (const std::bad_alloc &) {
        }
    }
    return loop.addPoints(points);
}

void CsvReader::read(QTextStream *stream, std::vector<DataPoint> *points)
{
    readText(stream, points, [] { return true; });
}

float CsvReader::asciiToFloat(const char *begin, const char *end)
{
    return NumberText::asciiToFloat(begin, end);
}
