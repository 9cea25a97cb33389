#ifndef LINEREADER_H
#define LINEREADER_H

// The lines of a CSV point file turned into points, as reading it line by
// line through a text stream, splitting with QString::split and converting
// with QString::toFloat does: lines, the first two fields of each, the
// terms of fractions, and UTF-8 decoded as the text stream decodes it. The
// text may come as UTF-8 bytes or as UTF-16 characters, in runs of any
// size cut anywhere, even inside a character; what is kept of a line in
// between is the same small state however long the line is.

#include "objects/csv/numbertext.h"
#include "objects/datapoint.h"

#include <QChar>

#include <vector>

// Splits text into lines, fields and the terms of fractions, and appends
// the point of each line that has a comma and does not start with '#'.
class LineReader
{
public:
    explicit LineReader(std::vector<DataPoint> *points);

    // Whether the text so far ends with a whole line.
    bool atLineStart() const { return where == Where::LineStart; }

    // The next run of text, as UTF-8 bytes.
    void add(const char *p, const char *end);
    // The next run of text, as UTF-16 characters (as a text stream decodes it).
    void add(const QChar *p, const QChar *end);

    // The end of the text, which ends its last line too. A text stream
    // keeps the bytes of a sequence still incomplete there for more that
    // never comes, so they count for nothing.
    void finish();

private:
    enum class Where : quint8 {
        LineStart,
        // In the first or the second field.
        Field,
        // In a comment, or past the second field: nothing more counts up to the line feed.
        Rest,
    };

    template <typename Unit>
    void addText(const Unit *p, const Unit *end);

    void startLine();
    void startField();
    float fieldValue() const;
    void endField();
    void endLine();
    void slash();
    void addUtf8(const char *p, const char *end);
    void cutSequence();

    std::vector<DataPoint> *points;
    Where where = Where::LineStart;
    bool secondField = false;
    bool fraction = false;
    // The term being read: 0 for a field without '/' and the first term
    // of a fraction, 1 for the latest term of a fraction.
    int current = 0;
    float x = 0;
    NumberText terms[2];
    // A UTF-8 sequence begun but not yet complete, which may go on in the next run of text.
    char32_t sequence = 0;
    char32_t sequenceMinimum = 0;
    int sequenceLeft = 0;
};

#endif // LINEREADER_H
