#include "objects/csvreader.h"

#include <QIODevice>
#include <QString>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <sys/mman.h>

namespace {

constexpr int Utf8Mib = 106;
// Bytes read from the device at a time.
constexpr qint64 ChunkSize = 1 << 20;
// Characters taken from a text stream at a time: as many as the stream
// decodes at a time, so that its buffer need not grow for them.
constexpr qint64 StreamChunk = 1 << 14;
// Number text up to this length is kept as it is and converted whole.
constexpr int ShortNumber = 32;
// Significant digits kept of a longer number. QString::toFloat converts
// through double-conversion, which keeps 772 (780 in older releases) and
// stands in a 1 for any nonzero digit it drops; keeping more, with the same
// stand-in, hands it the very same digits.
constexpr int KeptDigits = 800;
// Exponents saturate here: beyond it any number of kept digits gives an
// infinity or a zero, and double-conversion still adds it up in an int.
constexpr qint64 ExponentLimit = 1000000000;

bool isSpace(char c)
{
    // The ASCII characters that QString::toFloat trims.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What a character stands for in the text of a number as QString::toFloat
// reads it: white space (trimmed at either end), a character that makes the
// text no number at all, or else its C-locale form.
constexpr char Blank = ' ';
constexpr char Foreign = '\0';

char numberCharacter(char32_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '+' || c == '-' || c == '.')
        return char(c);
    // Letters count in lower case, so "E" is an exponent and "INF" infinity.
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    // The minus sign, which QLocale takes for '-'.
    if (c == 0x2212)
        return '-';
    if (QChar::isSpace(c))
        return Blank;
    return Foreign;
}

// Ends a piece of a field: a line feed, a comma, a slash, and in UTF-8 text
// any byte of 0x80 and above, which the line reader decodes.
constexpr char Stop = '\x01';

// numberCharacter of each byte, or Stop.
const std::array<char, 256> ByteCharacters = [] {
    std::array<char, 256> table {};
    for (char32_t c = 0; c < 256; ++c)
        table[c] = c >= 0x80 || c == '\n' || c == ',' || c == '/' ? Stop : numberCharacter(c);
    return table;
}();

char pieceCharacter(char c)
{
    return ByteCharacters[uchar(c)];
}

char pieceCharacter(QChar c)
{
    return c.unicode() < 0x80 ? ByteCharacters[c.unicode()] : numberCharacter(c.unicode());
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

// The text of one number, given a character at a time (as numberCharacter
// gives it), reduced to what QString::toFloat can still tell apart. The
// text is followed through the forms of a decimal number; what is no such
// number counts as 0, but for the words "nan", "inf", "+inf" and "-inf".
// Numbers of up to ShortNumber characters are kept whole, trimmed and in
// their C-locale form. Of a longer number the sign, the first KeptDigits
// significant digits, whether a nonzero digit was dropped after them and the
// power of ten of the last kept digit are kept, which give the same float.
class NumberText
{
public:
    void clear()
    {
        length = 0;
        scale = 0;
        exponent = 0;
        digitCount = 0;
        phase = Phase::Start;
        broken = false;
        trailingBlank = false;
        negative = false;
        negativeExponent = false;
        integerDigits = false;
        droppedNonZero = false;
        decimal = true;
    }

    // Whether the text can no longer be a number, so that it counts as 0.
    bool isBroken() const { return broken; }

    void add(char c)
    {
        if (c == Blank) {
            trailingBlank = length > 0;
            return;
        }
        // A character that is no part of a number, or any character after
        // white space that followed the text, makes it no number.
        if (c == Foreign || trailingBlank) {
            broken = true;
            return;
        }
        if (length < ShortNumber)
            head[length] = c;
        ++length;
        if (decimal)
            step(c);
        // Text that is no decimal number and longer than "+inf" is no number at all.
        if (!decimal && length > 4)
            broken = true;
    }

    // The characters from p up to the end of the piece, or up to the one
    // that breaks the text; returns where it stopped.
    template <typename Unit>
    const Unit *add(const Unit *p, const Unit *end)
    {
        while (p != end) {
            const char c = pieceCharacter(*p);
            if (c == Stop)
                break;
            ++p;
            if (c == Blank) {
                while (p != end && pieceCharacter(*p) == Blank)
                    ++p;
            }
            add(c);
            if (broken)
                break;
            // A run of digits past the kept ones only moves the point.
            if (digitCount == KeptDigits && !trailingBlank && (phase == Phase::Integer || phase == Phase::Fraction)) {
                const Unit *run = p;
                for (; p != end && isDigit(pieceCharacter(*p)); ++p)
                    droppedNonZero = droppedNonZero || pieceCharacter(*p) != '0';
                length += p - run;
                if (phase == Phase::Integer)
                    scale += p - run;
            }
        }
        return p;
    }

    float value() const
    {
        if (broken)
            return 0.0f;
        if (!decimal || !(phase == Phase::Integer || phase == Phase::Fraction || phase == Phase::Exponent
                          || (phase == Phase::Point && integerDigits))) {
            // No decimal number, so 0, but for the few words QString::toFloat knows.
            for (const char *word : {"nan", "inf", "+inf", "-inf"}) {
                if (length == qint64(std::strlen(word)) && std::memcmp(head, word, size_t(length)) == 0)
                    return QString::fromLatin1(head, int(length)).toFloat();
            }
            return 0.0f;
        }
        if (length <= ShortNumber)
            return CsvReader::asciiToFloat(head, head + length);
        if (digitCount == 0)
            return negative ? -0.0f : 0.0f;
        // The kept digits as an integer, a 1 after them for the dropped ones,
        // and the exponent that puts the point back.
        char text[KeptDigits + 32];
        char *p = text;
        if (negative)
            *p++ = '-';
        p = std::copy(digits, digits + digitCount, p);
        qint64 power = scale + (negativeExponent ? -exponent : exponent);
        if (droppedNonZero) {
            *p++ = '1';
            --power;
        }
        *p++ = 'e';
        p = std::to_chars(p, text + sizeof text, qBound(-ExponentLimit, power, ExponentLimit)).ptr;
        return QString::fromLatin1(text, int(p - text)).toFloat();
    }

private:
    enum class Phase : quint8 { Start, Sign, Integer, Point, Fraction, ExponentMark, ExponentSign, Exponent };

    // The decimal forms double-conversion takes: a sign, digits with an
    // optional point (at least one digit on either side of it), then an
    // optional exponent with a sign of its own.
    void step(char c)
    {
        const bool digit = isDigit(c);
        switch (phase) {
        case Phase::Start:
            if (c == '+' || c == '-') {
                negative = c == '-';
                phase = Phase::Sign;
                return;
            }
            [[fallthrough]];
        case Phase::Sign:
        case Phase::Integer:
            if (digit) {
                integerDigits = true;
                addDigit(c, false);
                phase = Phase::Integer;
                return;
            }
            if (c == '.') {
                phase = Phase::Point;
                return;
            }
            if (c == 'e' && phase == Phase::Integer) {
                phase = Phase::ExponentMark;
                return;
            }
            break;
        case Phase::Point:
        case Phase::Fraction:
            if (digit) {
                addDigit(c, true);
                phase = Phase::Fraction;
                return;
            }
            if (c == 'e' && (phase == Phase::Fraction || integerDigits)) {
                phase = Phase::ExponentMark;
                return;
            }
            break;
        case Phase::ExponentMark:
            if (c == '+' || c == '-') {
                negativeExponent = c == '-';
                phase = Phase::ExponentSign;
                return;
            }
            [[fallthrough]];
        case Phase::ExponentSign:
        case Phase::Exponent:
            if (digit) {
                exponent = std::min(exponent * 10 + (c - '0'), ExponentLimit);
                phase = Phase::Exponent;
                return;
            }
            break;
        }
        decimal = false;
    }

    void addDigit(char c, bool fraction)
    {
        // Leading zeros only move the point.
        if (digitCount == 0 && c == '0') {
            scale -= fraction;
            return;
        }
        if (digitCount < KeptDigits) {
            digits[digitCount++] = c;
            scale -= fraction;
            return;
        }
        scale += !fraction;
        droppedNonZero = droppedNonZero || c != '0';
    }

    char head[ShortNumber];
    char digits[KeptDigits];
    // Characters of the text, white space at either end left out.
    qint64 length = 0;
    // The number is digits * 10^(scale + exponent).
    qint64 scale = 0;
    qint64 exponent = 0;
    int digitCount = 0;
    Phase phase = Phase::Start;
    bool broken = false;
    bool trailingBlank = false;
    bool negative = false;
    bool negativeExponent = false;
    bool integerDigits = false;
    bool droppedNonZero = false;
    // Whether the text is still a decimal number, or the start of one.
    bool decimal = true;
};

char32_t code(char c)
{
    return uchar(c);
}

char32_t code(QChar c)
{
    return c.unicode();
}

// Splits text into lines, fields and the pieces of fractions as a text
// stream's line reader and QString::split do, and turns each accepted line
// into a point. The text may come in pieces of any size, cut anywhere, as
// UTF-8 bytes or as UTF-16 characters; what is kept of a line in between is
// the same small state however long the line is.
class LineReader
{
public:
    explicit LineReader(std::vector<DataPoint> *points)
        : points(points)
    {
    }

    // Whether the text so far ends with a whole line.
    bool atLineStart() const { return where == Where::LineStart; }

    template <typename Unit>
    void add(const Unit *p, const Unit *end)
    {
        while (p != end) {
            if (where == Where::LineStart) {
                // Only the very first character makes a comment.
                if (code(*p) == '#') {
                    where = Where::Rest;
                    ++p;
                    continue;
                }
                startLine();
            }
            if (where == Where::Rest) {
                while (p != end && code(*p) != '\n')
                    ++p;
                if (p == end)
                    return;
                ++p;
                where = Where::LineStart;
                continue;
            }
            const char32_t c = code(*p);
            if constexpr (std::is_same<Unit, char>::value) {
                if (c >= 0x80) {
                    const Unit *run = p;
                    while (p != end && code(*p) >= 0x80)
                        ++p;
                    addUtf8(run, p);
                    continue;
                }
                if (sequenceLeft > 0)
                    cutSequence();
            }
            if (c == '\n') {
                endLine();
                ++p;
                continue;
            }
            if (c == ',') {
                endField();
                ++p;
                continue;
            }
            if (c == '/') {
                slash();
                ++p;
                continue;
            }
            NumberText &text = pieces[current];
            if (!text.isBroken())
                p = text.add(p, end);
            // Nothing more of a broken piece counts, not even its UTF-8.
            if (text.isBroken()) {
                while (p != end && !isSeparator(code(*p)))
                    ++p;
            }
        }
    }

    // The end of the text, which ends its last line too. A text stream
    // keeps the bytes of a sequence still incomplete there for more that
    // never comes, so they count for nothing.
    void finish()
    {
        sequenceLeft = 0;
        if (where == Where::Field)
            endLine();
        where = Where::LineStart;
    }

private:
    enum class Where : quint8 {
        LineStart,
        // In the first or the second field.
        Field,
        // In a comment, or past the second field: nothing more counts up to the line feed.
        Rest,
    };

    static bool isSeparator(char32_t c) { return c == '\n' || c == ',' || c == '/'; }

    void startLine()
    {
        where = Where::Field;
        secondField = false;
        startField();
    }

    void startField()
    {
        fraction = false;
        current = 0;
        pieces[0].clear();
    }

    float fieldValue() const
    {
        // A fraction divides its first piece by its last; a zero denominator
        // gives infinity, or NaN for 0/0.
        return fraction ? pieces[0].value() / pieces[1].value() : pieces[0].value();
    }

    void endField()
    {
        if (secondField) {
            points->push_back({x, fieldValue()});
            where = Where::Rest;
            return;
        }
        x = fieldValue();
        secondField = true;
        startField();
    }

    void endLine()
    {
        // A line without a comma is skipped.
        if (secondField)
            points->push_back({x, fieldValue()});
        where = Where::LineStart;
    }

    void slash()
    {
        // The pieces between the first and the last do not count.
        fraction = true;
        current = 1;
        pieces[1].clear();
    }

    // UTF-8 bytes of 0x80 and above, as a text stream decodes them. Only a
    // few characters beyond ASCII can be part of a number (white space and
    // the minus sign, all two or three bytes long); every other character,
    // and every byte that is not part of a valid sequence, which the stream
    // turns into a replacement character, makes the text no number. Four-byte
    // sequences are followed all the same: one cut off by the end of the
    // file counts for nothing, like the shorter ones.
    void addUtf8(const char *p, const char *end)
    {
        NumberText &text = pieces[current];
        for (; p != end && !text.isBroken(); ++p) {
            const uchar byte = uchar(*p);
            if (sequenceLeft == 0) {
                if (byte >= 0xC2 && byte <= 0xDF) {
                    sequence = byte & 0x1F;
                    sequenceLeft = 1;
                    sequenceMinimum = 0x80;
                } else if (byte >= 0xE0 && byte <= 0xEF) {
                    sequence = byte & 0x0F;
                    sequenceLeft = 2;
                    sequenceMinimum = 0x800;
                } else if (byte >= 0xF0 && byte <= 0xF4) {
                    sequence = byte & 0x07;
                    sequenceLeft = 3;
                    sequenceMinimum = 0x10000;
                } else {
                    text.add(Foreign);
                }
                continue;
            }
            if (byte > 0xBF) {
                text.add(Foreign);
                continue;
            }
            sequence = sequence << 6 | (byte & 0x3F);
            if (--sequenceLeft == 0)
                text.add(sequence < sequenceMinimum ? Foreign : numberCharacter(sequence));
        }
        if (text.isBroken())
            sequenceLeft = 0;
    }

    // A sequence that an ASCII byte cuts short, which the text stream turns
    // into a replacement character.
    void cutSequence()
    {
        pieces[current].add(Foreign);
        sequenceLeft = 0;
    }

    std::vector<DataPoint> *points;
    Where where = Where::LineStart;
    bool secondField = false;
    bool fraction = false;
    // The piece being read: 0 for a field without '/' and the first piece
    // of a fraction, 1 for the latest piece of a fraction.
    int current = 0;
    float x = 0;
    NumberText pieces[2];
    // A UTF-8 sequence begun but not yet complete, which may go on in the next piece of text.
    char32_t sequence = 0;
    char32_t sequenceMinimum = 0;
    int sequenceLeft = 0;
};

// Bytes that may be read past the last byte of a chunk: the field scan takes
// eight bytes at a time.
constexpr int ScanSlack = 8;

// The run of up to eight digits at p, read as one word (the first byte in
// the lowest place): how many there are, and their value.
Q_ALWAYS_INLINE int eightDigits(const char *p, quint64 *value)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    // A byte is a digit when its high nibble is 3 and its low nibble below
    // 10; no step carries from one byte into the next.
    const quint64 notDigit = ((word & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u)
                             | (((word & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u);
    const int count = notDigit ? __builtin_ctzll(notDigit) / 8 : 8;
    if (count == 0) {
        *value = 0;
        return 0;
    }
    // The digits moved to the top places, zeros below them, then combined
    // pairwise: two digits per 16 bits, four per 32, eight in all.
    quint64 digits = (word - 0x3030303030303030u) << (8 * (8 - count));
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
    *value = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
    return count;
}

// The run of digits at p, at most 16 of them counted exactly: how many there
// are (17 standing for more) and the value of the first ones.
Q_ALWAYS_INLINE int digitRun(const char *p, quint64 *value)
{
    int count = eightDigits(p, value);
    if (count < 8)
        return count;
    quint64 rest;
    const int more = eightDigits(p + 8, &rest);
    static const quint64 powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    *value = *value * powers[more] + rest;
    return more < 8 ? 8 + more : 17;
}

// A field of the common form, digits with an optional point and fraction,
// at most 15 significant digits, read eight bytes at a time. Returns the end
// of the field, or null when it has another form (the caller then reads the
// line the general way). The text must hold a line feed at or after p, which
// ends every scan, and ScanSlack readable bytes after that.
const char *scanPlainField(const char *p, float *value)
{
    static const double divisors[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = *p == '-';
    p += negative;
    quint64 mantissa;
    const int whole = digitRun(p, &mantissa);
    if (whole > 15)
        return nullptr;
    p += whole;
    int fraction = 0;
    if (*p == '.') {
        quint64 fractionDigits;
        fraction = digitRun(++p, &fractionDigits);
        if (fraction > 15)
            return nullptr;
        static const quint64 powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                         1000000000, 10000000000, 100000000000, 1000000000000,
                                         10000000000000, 100000000000000, 1000000000000000};
        mantissa = mantissa * powers[fraction] + fractionDigits;
        p += fraction;
    }
    const int digits = whole + fraction;
    if (digits == 0 || digits > 15)
        return nullptr;
    // Both the mantissa and the power of ten are exact, so one division
    // rounds correctly; a value of at most 15 digits lies well inside the
    // float range, where narrowing is plain rounding.
    const double magnitude = double(mantissa) / divisors[fraction];
    *value = float(negative ? -magnitude : magnitude);
    return p;
}


// Adds the point of the line at p, which a line feed ends; returns the start
// of the next line. Lines of the common form are read here in one pass, all
// others by the line reader.
const char *addCompleteLine(const char *p, LineReader *lines, std::vector<DataPoint> *points)
{
    // The next line is found apart from the scan of this one, so that the
    // scans of successive lines need not wait for each other.
    const char *next = static_cast<const char *>(rawmemchr(p, '\n')) + 1;
    float x;
    float y;
    if (*p != '#') {
        const char *comma = scanPlainField(p, &x);
        if (comma && *comma == ',') {
            const char *q = scanPlainField(comma + 1, &y);
            if (q && (*q == '\n' || (*q == '\r' && q[1] == '\n'))) {
                points->push_back({x, y});
                return next;
            }
        }
    }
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
void adviseHugePages(std::vector<DataPoint> *points)
{
    constexpr quintptr HugePage = 2 << 20;
    const auto begin = (reinterpret_cast<quintptr>(points->data() + points->size()) + HugePage - 1) & ~(HugePage - 1);
    const auto end = reinterpret_cast<quintptr>(points->data() + points->capacity()) & ~(HugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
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
        adviseHugePages(&points);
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
        if (const char *lastNewline = static_cast<const char *>(memrchr(p, '\n', size_t(end - p)))) {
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
