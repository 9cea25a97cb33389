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

#endif // BITWORDS_H
