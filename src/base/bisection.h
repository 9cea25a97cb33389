#ifndef BISECTION_H
#define BISECTION_H

#include <QtGlobal>

// The first whole number in [low, past) where the predicate, false before
// and true from there on, holds; past when it holds nowhere there. A
// bisection: about log2(past - low) calls, for a span as wide as all of
// qint64.
template <typename Predicate>
qint64 firstWhere(qint64 low, qint64 past, Predicate holds)
{
    while (low < past) {
        const qint64 middle = low + qint64((quint64(past) - quint64(low)) / 2);
        if (holds(middle))
            past = middle;
        else
            low = middle + 1;
    }
    return low;
}

#endif // BISECTION_H
