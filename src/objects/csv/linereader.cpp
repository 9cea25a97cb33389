#include "objects/csv/linereader.h"

#include <type_traits>

namespace {

char32_t code(char c)
{
    return uchar(c);
}

char32_t code(QChar c)
{
    return c.unicode();
}

bool isSeparator(char32_t c)
{
    return c == '\n' || c == ',' || c == '/';
}

} // namespace

LineReader::LineReader(std::vector<DataPoint> *points)
    : points(points)
{
}

void LineReader::finish()
{
    sequenceLeft = 0;
    if (where == Where::Field)
        endLine();
    where = Where::LineStart;
}

template <typename Unit>
void LineReader::addText(const Unit *p, const Unit *end)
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
        NumberText &text = terms[current];
        if (!text.isBroken())
            p = text.add(p, end);
        // Nothing more of a broken term counts, not even its UTF-8.
        if (text.isBroken()) {
            while (p != end && !isSeparator(code(*p)))
                ++p;
        }
    }
}

void LineReader::add(const char *p, const char *end)
{
    addText(p, end);
}

void LineReader::add(const QChar *p, const QChar *end)
{
    addText(p, end);
}

void LineReader::startLine()
{
    where = Where::Field;
    secondField = false;
    startField();
}

void LineReader::startField()
{
    fraction = false;
    current = 0;
    terms[0].clear();
}

float LineReader::fieldValue() const
{
    // A fraction divides its first term by its last; a zero denominator
    // gives infinity, or NaN for 0/0.
    return fraction ? terms[0].value() / terms[1].value() : terms[0].value();
}

void LineReader::endField()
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

void LineReader::endLine()
{
    // A line without a comma is skipped.
    if (secondField)
        points->push_back({x, fieldValue()});
    where = Where::LineStart;
}

void LineReader::slash()
{
    // The terms between the first and the last do not count.
    fraction = true;
    current = 1;
    terms[1].clear();
}

// UTF-8 bytes of 0x80 and above, as a text stream decodes them. Only a few
// characters beyond ASCII can stand in a number (white space and the minus
// sign, all two or three bytes long); every other character, and every byte
// outside a valid sequence, which the stream turns into a
// replacement character, makes the text no number. Four-byte sequences are
// followed all the same: one cut off by the end of the file counts for
// nothing, like the shorter ones.
void LineReader::addUtf8(const char *p, const char *end)
{
    NumberText &text = terms[current];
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
                text.add(ForeignCharacter);
            }
            continue;
        }
        if (byte > 0xBF) {
            text.add(ForeignCharacter);
            continue;
        }
        sequence = sequence << 6 | (byte & 0x3F);
        if (--sequenceLeft == 0)
            text.add(sequence < sequenceMinimum ? ForeignCharacter : numberCharacter(sequence));
    }
    if (text.isBroken())
        sequenceLeft = 0;
}

// A sequence that an ASCII byte cuts short, which the text stream turns into
// a replacement character.
void LineReader::cutSequence()
{
    terms[current].add(ForeignCharacter);
    sequenceLeft = 0;
}
