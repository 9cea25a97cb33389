/*
 * Turns the same bytes into points by four routes, three through CsvReader and one through
 * Reference::readCsv, and puts the first disagreement between two results into words. The routes
 * that read from a buffer share readBuffer, which opens it and passes it to a callable; the
 * trickle route reads from its own sequential device instead.
 */
#include "pointreadings.h"

#include "objects/csv/csvreader.h"
#include "reference.h"

#include <QBuffer>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace {

// The points one way of reading takes from the bytes held in a buffer.
template <typename Read>
std::vector<DataPoint> readBuffer(const QByteArray &bytes, Read read)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PointData data;
    read(&buffer, &data);
    return data.points;
}

} // namespace

namespace PointReadings {

TrickleDevice::TrickleDevice(const QByteArray &bytes, qint64 pieceSize)
    : bytes(bytes)
    , pieceSize(pieceSize)
{
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, which would hide
    // where the pieces are cut.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TrickleDevice::bytesAvailable() const
{
    // The base adds what QIODevice itself holds, such as bytes put back, which position has
    // already passed.
    return bytes.size() - position + QIODevice::bytesAvailable();
}

qint64 TrickleDevice::readData(char *data, qint64 maxSize)
{
    // Given room for more, ten bytes in pieces of four come as 4, 4 and 2, then -1; on a
    // sequential device 0 would mean nothing yet, not the end.
    const qint64 n = std::min({maxSize, pieceSize, qint64(bytes.size()) - position});
    if (n <= 0)
        return -1;
    std::memcpy(data, bytes.constData() + position, size_t(n));
    position += n;
    return n;
}

std::vector<DataPoint> readBytes(const QByteArray &bytes)
{
    return readBuffer(bytes, [](QIODevice *device, PointData *data) { CsvReader::read(device, &data->points); });
}

std::vector<DataPoint> readTrickle(const QByteArray &bytes, qint64 pieceSize)
{
    TrickleDevice device(bytes, pieceSize);
    std::vector<DataPoint> data;
    CsvReader::read(&device, &data);
    return data;
}

std::vector<DataPoint> readStream(const QByteArray &bytes)
{
    return readBuffer(bytes, [](QIODevice *device, PointData *data) {
        QTextStream stream(device);
        CsvReader::read(&stream, &data->points);
    });
}

std::vector<DataPoint> readReference(const QByteArray &bytes)
{
    return readBuffer(bytes, Reference::readCsv);
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString firstDifference(const std::vector<DataPoint> &got, const std::vector<DataPoint> &expected)
{
    // Equal counts also keep the index below within expected.
    if (got.size() != expected.size())
        return QStringLiteral("%1 points, expected %2").arg(got.size()).arg(expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!sameBits(got[i].x, expected[i].x) || !sameBits(got[i].y, expected[i].y))
            return QStringLiteral("point %1 is (%2, %3), expected (%4, %5)")
                .arg(i).arg(double(got[i].x)).arg(double(got[i].y))
                .arg(double(expected[i].x)).arg(double(expected[i].y));
    }
    return QString();
}

} // namespace PointReadings
