#include "objects/csvreader.h"

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

void CsvReader::read(QIODevice *device, PointData *data)
{
    QTextStream stream(device);
    read(&stream, data);
}

void CsvReader::read(QTextStream *stream, PointData *data)
{
    DataPoint point;
    while (!stream->atEnd()) {
        if (parseLine(stream->readLine(), &point))
            data->points.push_back(point);
    }
}

bool CsvReader::parseLine(const QString &line, DataPoint *point)
{
    // Only the very first character makes a comment.
    if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char(',')))
        return false;
    const QStringList fields = line.split(QLatin1Char(','), Qt::KeepEmptyParts);
    point->x = fieldValue(fields.at(0));
    point->y = fieldValue(fields.at(1));
    return true;
}

float CsvReader::fieldValue(const QString &field)
{
    // toFloat gives 0 for text that is not a number. A fraction divides its
    // first piece by its last; a zero denominator gives infinity, or NaN for 0/0.
    if (!field.contains(QLatin1Char('/')))
        return field.toFloat();
    const QStringList pieces = field.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return pieces.first().toFloat() / pieces.last().toFloat();
}
