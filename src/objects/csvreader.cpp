#include "objects/csvreader.h"

#include <QIODevice>
#include <QStringList>
#include <QTextCodec>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int Utf8Mib = 106;
// Bytes read from the device at a time.
constexpr qint64 ChunkSize = 1 << 20;

bool isSpace(char c)
{
    // The ASCII characters that QString::toFloat trims.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAscii(const char *begin, const char *end)
{
    for (; begin != end; ++begin) {
        if (static_cast<unsigned char>(*begin) >= 0x80)
            return false;
    }
    return true;
}

// A byte-order mark that makes a text stream switch to UTF-16 or UTF-32.
bool startsWithWideByteOrderMark(const QByteArray &head)
{
    return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

// The float that QString::toFloat makes of the double it parsed: beyond the
// float range it is an infinity, and a value that would round to zero
// becomes a positive zero.
float narrowToFloat(double d)
{
    if (std::isinf(d))
        return float(d);
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (d != 0 && float(d) == 0)
        return 0.0f;
    return float(d);
}

// The decimal number [begin, end) (optional sign, digits with an optional
// point, optional exponent, nothing else) as a correctly rounded double; false
// when the text has another form or lies beyond the double range, which the
// caller leaves to QString.
bool parseDecimal(const char *begin, const char *end, double *result)
{
    const char *p = begin;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char *number = p;

    // Up to 19 significant digits fit a 64-bit mantissa.
    quint64 mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool exact = true;
    const auto takeDigits = [&](bool fraction) {
        const char *start = p;
        for (; p != end && isDigit(*p); ++p) {
            if (mantissa == 0 && *p == '0') {
                scale -= fraction;
                continue;
            }
            if (digits < 19) {
                mantissa = mantissa * 10 + quint64(*p - '0');
                ++digits;
                scale -= fraction;
            } else {
                exact = false;
            }
        }
        return p - start;
    };
    auto count = takeDigits(false);
    if (p != end && *p == '.') {
        ++p;
        count += takeDigits(true);
    }
    if (count == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        int exponent = 0;
        for (; p != end && isDigit(*p); ++p) {
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    if (p != end)
        return false;

    // Exact mantissa and power of ten: one IEEE operation rounds correctly.
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exact && mantissa < (quint64(1) << 53) && scale >= -22 && scale <= 22) {
        const double m = double(mantissa);
        const double value = scale < 0 ? m / powers[-scale] : m * powers[scale];
        *result = negative ? -value : value;
        return true;
    }
    const auto parsed = std::from_chars(number, end, *result);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return false;
    if (negative)
        *result = -*result;
    return true;
}

// UTF-8 bytes of one field as the text stream decodes them in the middle of
// a line: a byte-order mark is kept as a character, and a sequence cut off at
// the end of the field becomes a replacement character.
QString decodeField(const char *begin, const char *end)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = QTextCodec::codecForMib(Utf8Mib)->toUnicode(begin, int(end - begin), &state);
    if (state.remainingChars > 0)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

float fieldValue(const char *begin, const char *end)
{
    if (!isAscii(begin, end))
        return CsvReader::fieldValue(decodeField(begin, end));
    const char *slash = static_cast<const char *>(std::memchr(begin, '/', size_t(end - begin)));
    if (!slash)
        return CsvReader::asciiToFloat(begin, end);
    const char *lastSlash = static_cast<const char *>(memrchr(begin, '/', size_t(end - begin)));
    return CsvReader::asciiToFloat(begin, slash) / CsvReader::asciiToFloat(lastSlash + 1, end);
}

// The line [begin, end), without its line feed.
void addLine(const char *begin, const char *end, std::vector<DataPoint> *points)
{
    if (begin == end || *begin == '#')
        return;
    const char *comma = static_cast<const char *>(std::memchr(begin, ',', size_t(end - begin)));
    if (!comma)
        return;
    const char *yEnd = static_cast<const char *>(std::memchr(comma + 1, ',', size_t(end - comma - 1)));
    // A carriage return before the line feed belongs to the line end; left in
    // the field it would change nothing, as it is trimmed like any space.
    points->push_back({fieldValue(begin, comma), fieldValue(comma + 1, yEnd ? yEnd : end)});
}

// A field of the common form, digits with an optional point and fraction,
// at most 15 significant digits, read without looking at any byte twice.
// Returns the end of the field, or null when it has another form (the caller
// then reads the line the general way). The text must hold a line feed at or
// after p, which ends every scan.
const char *scanPlainField(const char *p, float *value)
{
    static const double divisors[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = *p == '-';
    p += negative;
    const char *start = p;
    quint64 mantissa = 0;
    while (isDigit(*p))
        mantissa = mantissa * 10 + quint64(*p++ - '0');
    const char *point = p;
    int fraction = 0;
    if (*p == '.') {
        ++p;
        while (isDigit(*p))
            mantissa = mantissa * 10 + quint64(*p++ - '0');
        fraction = int(p - point - 1);
    }
    const auto digits = p - start - (fraction > 0 || *point == '.');
    if (digits == 0 || digits > 15 || fraction > 15)
        return nullptr;
    // Both the mantissa and the power of ten are exact, so one division rounds correctly.
    const double magnitude = double(mantissa) / divisors[fraction];
    *value = narrowToFloat(negative ? -magnitude : magnitude);
    return p;
}

// Adds the point of the line at p, which a line feed ends; returns the start
// of the next line.
const char *addCompleteLine(const char *p, std::vector<DataPoint> *points)
{
    float x;
    float y;
    if (*p != '#') {
        const char *comma = scanPlainField(p, &x);
        if (comma && *comma == ',') {
            const char *q = scanPlainField(comma + 1, &y);
            if (q && (*q == '\n' || (*q == '\r' && q[1] == '\n'))) {
                points->push_back({x, y});
                return q + (*q == '\n' ? 1 : 2);
            }
        }
    }
    const char *newline = static_cast<const char *>(rawmemchr(p, '\n'));
    addLine(p, newline, points);
    return newline + 1;
}

// Lines left in a seekable device, counted so that the points are allocated once.
qint64 countLines(QIODevice *device, QByteArray *buffer)
{
    const qint64 start = device->pos();
    qint64 lines = 1;
    for (qint64 n; (n = device->read(buffer->data(), ChunkSize)) > 0;) {
        for (const char *p = buffer->constData(), *end = p + n;
             (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
            ++lines;
    }
    device->seek(start);
    return lines;
}

} // namespace

void CsvReader::read(QIODevice *device, PointData *data)
{
    // A sequential device (a pipe, a socket) may hand out fewer bytes than
    // asked for; each peek asks it for more, until it has no more to give.
    QByteArray head = device->peek(4);
    for (QByteArray more; head.size() < 4 && (more = device->peek(4)).size() > head.size();)
        head = more;
    if (QTextCodec::codecForLocale()->mibEnum() != Utf8Mib || startsWithWideByteOrderMark(head)) {
        QTextStream stream(device);
        read(&stream, data);
        return;
    }
    // The text stream drops a byte-order mark at the start.
    if (head.startsWith("\xEF\xBB\xBF"))
        device->skip(3);

    QByteArray buffer(int(ChunkSize), Qt::Uninitialized);
    std::vector<DataPoint> &points = data->points;
    if (!device->isSequential())
        points.reserve(points.size() + size_t(countLines(device, &buffer)));

    // A line that runs on past the end of a chunk is gathered here.
    QByteArray pending;
    bool inLine = false;
    for (qint64 n; (n = device->read(buffer.data(), ChunkSize)) > 0;) {
        const char *p = buffer.constData();
        const char *end = p + n;
        if (inLine) {
            const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(n)));
            pending.append(p, int((newline ? newline : end) - p));
            if (!newline)
                continue;
            addLine(pending.constData(), pending.constData() + pending.size(), &points);
            pending.clear();
            p = newline + 1;
        }
        // Up to the last line feed every line is complete, and every scan ends at a line feed.
        const char *lastNewline = static_cast<const char *>(memrchr(p, '\n', size_t(end - p)));
        if (lastNewline) {
            while (p <= lastNewline)
                p = addCompleteLine(p, &points);
        }
        pending.append(p, int(end - p));
        inLine = true;
    }
    addLine(pending.constData(), pending.constData() + pending.size(), &points);
}

void CsvReader::read(QTextStream *stream, PointData *data)
{
    DataPoint point;
    while (!stream->atEnd()) {
        if (parseLine(stream->readLine(), &point))
            data->points.push_back(point);
    }
}

bool CsvReader::parseLine(const QString &line, DataPoint *point)
{
    // Only the very first character makes a comment.
    if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char(',')))
        return false;
    const QStringList fields = line.split(QLatin1Char(','), Qt::KeepEmptyParts);
    point->x = fieldValue(fields.at(0));
    point->y = fieldValue(fields.at(1));
    return true;
}

float CsvReader::fieldValue(const QString &field)
{
    // toFloat gives 0 for text that is not a number. A fraction divides its
    // first piece by its last; a zero denominator gives infinity, or NaN for 0/0.
    if (!field.contains(QLatin1Char('/')))
        return field.toFloat();
    const QStringList pieces = field.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return pieces.first().toFloat() / pieces.last().toFloat();
}

float CsvReader::asciiToFloat(const char *begin, const char *end)
{
    const char *first = begin;
    const char *last = end;
    while (first != last && isSpace(*first))
        ++first;
    while (last != first && isSpace(last[-1]))
        --last;
    double value;
    if (first != last && parseDecimal(first, last, &value))
        return narrowToFloat(value);
    // Empty text, words, "inf" and "nan", and numbers beyond the double range.
    return QString::fromLatin1(begin, int(end - begin)).toFloat();
}
