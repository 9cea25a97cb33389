#include "objects/csvreader.h"

#include "objects/linereader.h"
#include "objects/numbertext.h"
#include "objects/plainfield.h"
#include "objects/platformbits.h"

#include <QIODevice>
#include <QString>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace {

constexpr int Utf8Mib = 106;
// Bytes read from the device at a time.
constexpr qint64 ChunkSize = 1 << 20;
// Characters taken from a text stream at a time: as many as the stream
// decodes at a time, so that its buffer need not grow for them.
constexpr qint64 StreamChunk = 1 << 14;

// A byte-order mark that makes a text stream switch to UTF-16 or UTF-32.
bool startsWithWideByteOrderMark(const QByteArray &head)
{
    return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

// Adds the point of the line at p, which a line feed ends; returns the start
// of the next line. Lines of the common form are read by the plain-field
// scan in one pass, all others by the line reader.
const char *addCompleteLine(const char *p, LineReader *lines, std::vector<DataPoint> *points)
{
    // The next line is found apart from the scan of this one, so that the
    // scans of successive lines need not wait for each other.
    const char *next = findByteAhead(p, '\n') + 1;
    DataPoint point;
    if (scanPlainLine(p, &point))
        points->push_back(point);
    else
        lines->add(p, next);
    return next;
}

// At most as many points as the next size bytes of a seekable device can
// give, counted so that the points are allocated once: a point takes a line
// and a comma.
qint64 countPoints(QIODevice *device, qint64 size, QByteArray *buffer)
{
    const qint64 start = device->pos();
    qint64 lines = 1;
    qint64 commas = 0;
    for (qint64 n; size > 0 && (n = device->read(buffer->data(), std::min(size, ChunkSize))) > 0; size -= n) {
        const char *p = buffer->constData();
        const char *end = p + n;
        // Blocks of a fixed length, short enough for byte-sized counts, let
        // the compiler compare many bytes at once.
        constexpr int Block = 128;
        for (; end - p >= Block; p += Block) {
            quint8 blockLines = 0;
            quint8 blockCommas = 0;
            for (int i = 0; i < Block; ++i) {
                blockLines += p[i] == '\n';
                blockCommas += p[i] == ',';
            }
            lines += blockLines;
            commas += blockCommas;
        }
        for (; p != end; ++p) {
            lines += *p == '\n';
            commas += *p == ',';
        }
    }
    device->seek(start);
    return std::min(lines, commas);
}

// Asks for huge pages for the free capacity of the points: a large file
// otherwise spends about a third of its load faulting in 4 KiB pages as the
// points are stored. Only a hint; the kernel may ignore it.
void adviseHugePagesForCapacity(std::vector<DataPoint> *points)
{
    constexpr quintptr HugePage = 2 << 20;
    const auto begin = (reinterpret_cast<quintptr>(points->data() + points->size()) + HugePage - 1) & ~(HugePage - 1);
    const auto end = reinterpret_cast<quintptr>(points->data() + points->capacity()) & ~(HugePage - 1);
    if (end > begin)
        adviseHugePages(reinterpret_cast<void *>(begin), end - begin);
}

// The first bytes of another device, as a device of its own that ends there
// whatever the other one holds by then.
class LimitedDevice : public QIODevice
{
public:
    LimitedDevice(QIODevice *device, qint64 size)
        : device(device)
        , left(size)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + std::min(left, device->bytesAvailable());
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = left > 0 ? device->read(data, std::min(maxSize, left)) : -1;
        if (n <= 0) {
            left = 0;
            return -1;
        }
        left -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *device;
    qint64 left;
};

} // namespace

void CsvReader::read(QIODevice *device, PointData *data)
{
    // Bytes left to read: of a file that grows while it is read, only those
    // it held at the start, so that the read ends. A sequential device is
    // read up to its end.
    qint64 left = device->isSequential() ? -1 : std::max<qint64>(0, device->size() - device->pos());
    const qint64 headSize = left < 0 ? 4 : std::min<qint64>(4, left);
    // A sequential device (a pipe, a socket) may hand out fewer bytes than
    // asked for; each peek asks it for more, until it has no more to give.
    QByteArray head = device->peek(headSize);
    for (QByteArray more; head.size() < headSize && (more = device->peek(headSize)).size() > head.size();)
        head = more;
    if (QTextCodec::codecForLocale()->mibEnum() != Utf8Mib || startsWithWideByteOrderMark(head)) {
        if (left < 0) {
            QTextStream stream(device);
            read(&stream, data);
        } else {
            LimitedDevice limited(device, left);
            QTextStream stream(&limited);
            read(&stream, data);
        }
        return;
    }
    // The text stream drops a byte-order mark at the start.
    if (head.startsWith("\xEF\xBB\xBF")) {
        device->skip(3);
        if (left > 0)
            left -= 3;
    }

    // Zeroed once: the field scan may read a few bytes past the end of a chunk.
    QByteArray buffer(int(ChunkSize) + ScanSlack, '\0');
    std::vector<DataPoint> &points = data->points;
    if (left > 0) {
        points.reserve(points.size() + size_t(countPoints(device, left, &buffer)));
        adviseHugePagesForCapacity(&points);
    }

    LineReader lines(&points);
    for (qint64 n; left != 0 && (n = device->read(buffer.data(), left < 0 ? ChunkSize : std::min(left, ChunkSize))) > 0;) {
        if (left > 0)
            left -= n;
        const char *p = buffer.constData();
        const char *end = p + n;
        // The rest of a line begun in an earlier chunk.
        if (!lines.atLineStart()) {
            const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(n)));
            const char *stop = newline ? newline + 1 : end;
            lines.add(p, stop);
            p = stop;
        }
        // Up to the last line feed every line is complete, and every scan ends at a line feed.
        if (const char *lastNewline = findLastByte(p, size_t(end - p), '\n')) {
            while (p <= lastNewline)
                p = addCompleteLine(p, &lines, &points);
        }
        lines.add(p, end);
    }
    lines.finish();
}

void CsvReader::read(QTextStream *stream, PointData *data)
{
    LineReader lines(&data->points);
    for (QString text; !(text = stream->read(StreamChunk)).isEmpty();)
        lines.add(text.constData(), text.constData() + text.size());
    lines.finish();
}

float CsvReader::asciiToFloat(const char *begin, const char *end)
{
    return NumberText::asciiToFloat(begin, end);
}
