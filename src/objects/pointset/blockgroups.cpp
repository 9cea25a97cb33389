#include "objects/pointset/blockgroups.h"

#include "base/parallel.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();

} // namespace

void BlockGroups::clear()
{
    gatheredFor = NoZoom;
    std::vector<quint64>().swap(occupied);
    std::vector<float>().swap(columnLeast);
    std::vector<float>().swap(columnGreatest);
    std::vector<float>().swap(rowLeast);
    std::vector<float>().swap(rowGreatest);
    std::vector<quint64>().swap(wholeColumns);
    columns = 0;
    rows = 0;
    wordsPerRow = 0;
}

BlockGroups::Span BlockGroups::spanOf(const PointBox &bounds, const ViewSnapshot &view)
{
    constexpr Span None = {0.0, 0.0, Infinity, Infinity};
    if (!(bounds.left <= bounds.right && bounds.bottom <= bounds.top))
        return None;
    Span span;
    span.originU = std::floor(scaledCoordinate(double(bounds.left), view));
    span.originV = std::floor(scaledCoordinate(double(bounds.top), view)) + 1.0;
    span.width = std::trunc(scaledCoordinate(double(bounds.right), view) - span.originU) + 1.0;
    span.height = std::trunc(span.originV - scaledCoordinate(double(bounds.bottom), view)) + 1.0;
    // Products beyond double (a resolution past its range) span no grid.
    return span.width >= 1.0 && span.height >= 1.0 ? span : None;
}

double BlockGroups::cellsAt(const PointBox &bounds, const ViewSnapshot &view)
{
    const Span span = spanOf(bounds, view);
    return span.width * span.height;
}

void BlockGroups::build(const DataPoint *points, std::size_t count, const PointBox &bounds,
                        const ViewSnapshot &view, int resolution, std::size_t mostCells, WorkControl *control)
{
    try {
        gather(points, count, bounds, view, resolution, mostCells, control);
    } catch (const std::bad_alloc &) {
        // Without the memory for the grid the points are drawn one by one,
        // exactly; the zoom is not tried again.
        clear();
        gatheredFor = {resolution, int(view.scale), count};
    }
}

void BlockGroups::gather(const DataPoint *points, std::size_t count, const PointBox &bounds,
                         const ViewSnapshot &view, int resolution, std::size_t mostCells, WorkControl *control)
{
    clear();
    gatheredFor = {resolution, int(view.scale), count};
    const Span span = spanOf(bounds, view);
    // The columns and rows are bounded too, as each part keeps its own
    // ranges of the columns.
    if (!(span.width * span.height <= double(mostCells) && span.width + span.height <= double(mostCells) / 8.0))
        return;
    originU = span.originU;
    originV = span.originV;
    columns = std::size_t(span.width);
    rows = std::size_t(span.height);
    wordsPerRow = (columns + 63) / 64;

    // Each part gathers the cells of its own share of the points in a grid
    // of its own; the grids are then merged. The first frame at a zoom waits
    // for the gathering, so even a set of a few hundred thousand points is
    // split.
    const int parts = partsFor(count, std::size_t(1) << 17);
    struct Part
    {
        std::vector<quint64> occupied;
        std::vector<float> columnLeast;
        std::vector<float> columnGreatest;
        std::vector<float> rowLeast;
        std::vector<float> rowGreatest;
    };
    const auto partCount = std::size_t(parts);
    std::vector<Part> shares(partCount);
    // The grids are made here rather than on the threads: memory a new
    // thread allocates comes fresh from an arena of its own, and made that
    // thread's share of the gathering a quarter slower.
    for (Part &share : shares) {
        share.occupied.assign(rows * wordsPerRow, 0);
        share.columnLeast.assign(columns, Infinity);
        share.columnGreatest.assign(columns, -Infinity);
        share.rowLeast.assign(rows, Infinity);
        share.rowGreatest.assign(rows, -Infinity);
    }
    const double lastColumn = double(columns);
    const double lastRow = double(rows);
    const bool gathered = runInSteps(count, parts, control, [&](int part, std::size_t first, std::size_t last) {
        Part &share = shares[std::size_t(part)];
        for (std::size_t i = first; i < last; ++i) {
            const DataPoint &p = points[i];
            const double columnAt = gridColumn(p.x, view);
            const double rowAt = gridRow(p.y, view);
            // NaN and infinite coordinates fail these tests.
            if (!(columnAt >= 0.0 && columnAt < lastColumn && rowAt >= 0.0 && rowAt < lastRow))
                continue;
            const auto column = std::size_t(columnAt);
            const auto row = std::size_t(rowAt);
            setBit(share.occupied.data() + row * wordsPerRow, column);
            share.columnLeast[column] = std::min(share.columnLeast[column], p.x);
            share.columnGreatest[column] = std::max(share.columnGreatest[column], p.x);
            share.rowLeast[row] = std::min(share.rowLeast[row], p.y);
            share.rowGreatest[row] = std::max(share.rowGreatest[row], p.y);
        }
    });
    if (!gathered) {
        clear();
        return;
    }
    Part &first = shares.front();
    for (std::size_t k = 1; k < shares.size(); ++k) {
        const Part &share = shares[k];
        for (std::size_t word = 0; word < first.occupied.size(); ++word)
            first.occupied[word] |= share.occupied[word];
        for (std::size_t column = 0; column < columns; ++column) {
            first.columnLeast[column] = std::min(first.columnLeast[column], share.columnLeast[column]);
            first.columnGreatest[column] = std::max(first.columnGreatest[column], share.columnGreatest[column]);
        }
        for (std::size_t row = 0; row < rows; ++row) {
            first.rowLeast[row] = std::min(first.rowLeast[row], share.rowLeast[row]);
            first.rowGreatest[row] = std::max(first.rowGreatest[row], share.rowGreatest[row]);
        }
    }
    occupied = std::move(first.occupied);
    columnLeast = std::move(first.columnLeast);
    columnGreatest = std::move(first.columnGreatest);
    rowLeast = std::move(first.rowLeast);
    rowGreatest = std::move(first.rowGreatest);
}
