#ifndef FUZZBYTES_H
#define FUZZBYTES_H

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// The bytes of a fuzzer's input, read front to back; past the end every byte is 0.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size)
        : data(data)
        , size(size)
    {
    }

    bool atEnd() const { return position >= size; }
    unsigned next() { return position < size ? data[position++] : 0; }
    unsigned next16() { return next() | next() << 8; }
    quint32 next32() { return next16() | quint32(next16()) << 16; }

private:
    const uint8_t *data;
    size_t size;
    size_t position = 0;
};

#endif // FUZZBYTES_H
