#ifndef TESTPOINTS_H
#define TESTPOINTS_H

// What the tests share about points: a point set as a value, random
// coordinates, exact comparison that lets NaN match NaN, and a printable
// form.

#include "objects/pointdata.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

using Points = std::vector<DataPoint>;

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A float drawn evenly from [low, high).
inline float uniform(QRandomGenerator &random, double low, double high)
{
    return float(low + (high - low) * random.generateDouble());
}

// Exact equality, except that NaN matches NaN. Infinities match only with the
// same sign, and no tolerance is allowed: the reader stores what it computes.
inline bool sameValue(float actual, float expected)
{
    if (qIsNaN(expected))
        return qIsNaN(actual);
    return actual == expected;
}

inline QString pointsText(const Points &points)
{
    QStringList parts;
    for (const DataPoint &point : points)
        parts << QStringLiteral("(%1, %2)").arg(double(point.x), 0, 'g', 9).arg(double(point.y), 0, 'g', 9);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Empty when the point sets agree value for value, otherwise both of them,
// after what tells how they were read.
inline QString pointsMismatch(const Points &actual, const Points &expected, const QString &how = QString())
{
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = sameValue(actual[i].x, expected[i].x) && sameValue(actual[i].y, expected[i].y);
    if (same)
        return QString();
    const QString text = QStringLiteral("got %1, expected %2").arg(pointsText(actual), pointsText(expected));
    return how.isEmpty() ? text : how + QStringLiteral(": ") + text;
}

#endif // TESTPOINTS_H
