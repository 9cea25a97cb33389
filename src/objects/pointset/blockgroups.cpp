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
    grid = CellGrid();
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
    std::vector<CellGrid> shares(static_cast<std::size_t>(parts));
    // The grids are made here rather than on the threads: memory a new
    // thread allocates comes fresh from an arena of its own, and made that
    // thread's share of the gathering a quarter slower.
    for (CellGrid &share : shares)
        share.allocate(columns, rows, wordsPerRow);
    const double lastColumn = double(columns);
    const double lastRow = double(rows);
    const bool gathered = runInSteps(count, parts, control, [&](int part, std::size_t first, std::size_t last) {
        CellGrid &share = shares[std::size_t(part)];
        for (std::size_t i = first; i < last; ++i) {
            const DataPoint &p = points[i];
            const double columnAt = gridColumn(p.x, view);
            const double rowAt = gridRow(p.y, view);
            // NaN and infinite coordinates fail these tests.
            if (!(columnAt >= 0.0 && columnAt < lastColumn && rowAt >= 0.0 && rowAt < lastRow))
                continue;
            share.add(std::size_t(columnAt), std::size_t(rowAt), p, wordsPerRow);
        }
    });
    if (!gathered) {
        clear();
        return;
    }
    for (std::size_t k = 1; k < shares.size(); ++k)
        shares.front().merge(shares[k]);
    grid = std::move(shares.front());
}

void BlockGroups::CellGrid::allocate(std::size_t columns, std::size_t rows, std::size_t wordsPerRow)
{
    occupied.assign(rows * wordsPerRow, 0);
    columnLeast.assign(columns, Infinity);
    columnGreatest.assign(columns, -Infinity);
    rowLeast.assign(rows, Infinity);
    rowGreatest.assign(rows, -Infinity);
}

void BlockGroups::CellGrid::merge(const CellGrid &other)
{
    for (std::size_t word = 0; word < occupied.size(); ++word)
        occupied[word] |= other.occupied[word];
    for (std::size_t column = 0; column < columnLeast.size(); ++column) {
        columnLeast[column] = std::min(columnLeast[column], other.columnLeast[column]);
        columnGreatest[column] = std::max(columnGreatest[column], other.columnGreatest[column]);
    }
    for (std::size_t row = 0; row < rowLeast.size(); ++row) {
        rowLeast[row] = std::min(rowLeast[row], other.rowLeast[row]);
        rowGreatest[row] = std::max(rowGreatest[row], other.rowGreatest[row]);
    }
}
