#ifndef BITWORDS_H
#define BITWORDS_H

#include <QtAlgorithms>
#include <QtGlobal>

#include <cstddef>

// Sets of whole numbers from 0 up as bits of 64-bit words: k is bit k % 64
// of word k / 64, so that the words of a row of cells or pixels read as
// the row does, lowest bit first.

inline bool bitOf(const quint64 *words, std::size_t k)
{
    return words[k / 64] >> (k % 64) & 1;
}

inline void setBit(quint64 *words, std::size_t k)
{
    words[k / 64] |= quint64(1) << (k % 64);
}

// Calls visit(k) for each bit k set in the word, lowest first, up to most
// of them (clearing the lowest set bit each step: word & (word - 1)), and
// returns the set bits it did not visit.
template <typename Visit>
quint64 visitSetBits(quint64 word, int most, Visit visit)
{
    for (int visited = 0; word != 0 && visited < most; word &= word - 1, ++visited)
        visit(int(qCountTrailingZeroBits(word)));
    return word;
}

// Calls visit(from, length) for each run of set bits of the word, lowest
// first: bits from .. from + length - 1 are set, and the bits either side
// of them are not.
template <typename Visit>
void visitSetRuns(quint64 word, Visit visit)
{
    while (word != 0) {
        const int from = int(qCountTrailingZeroBits(word));
        const quint64 rest = ~(word >> from);
        const int length = rest == 0 ? 64 - from : int(qCountTrailingZeroBits(rest));
        visit(from, length);
        word = from + length >= 64 ? 0 : word & (~quint64(0) << (from + length));
    }
}

#endif // BITWORDS_H
