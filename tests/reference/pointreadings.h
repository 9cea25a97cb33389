#ifndef POINTREADINGS_H
#define POINTREADINGS_H

// The ways the program and its tests read a CSV point file from bytes, for
// tests and fuzzers that check they all give the same points.

#include "objects/pointdata.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <vector>

namespace PointReadings {

// A sequential device over the bytes that hands out at most pieceSize bytes
// a read, as a pipe may.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice(const QByteArray &bytes, qint64 pieceSize);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray bytes;
    const qint64 pieceSize;
    qint64 position = 0;
};

// The byte path, from a buffer holding all the bytes.
std::vector<DataPoint> readBytes(const QByteArray &bytes);
// The byte path, from a sequential device that hands out at most pieceSize
// bytes a read, as a pipe may: lines and sequences run across reads.
std::vector<DataPoint> readTrickle(const QByteArray &bytes, qint64 pieceSize);
// The reader's text-stream path.
std::vector<DataPoint> readStream(const QByteArray &bytes);
// The straightforward reader.
std::vector<DataPoint> readReference(const QByteArray &bytes);

// Bit for bit, so that -0 differs from 0 and a NaN matches only the same NaN.
bool sameBits(float a, float b);
// The first point where the two differ, or their counts; empty when they agree.
QString firstDifference(const std::vector<DataPoint> &got, const std::vector<DataPoint> &expected);

} // namespace PointReadings

#endif // POINTREADINGS_H
