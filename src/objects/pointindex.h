#ifndef POINTINDEX_H
#define POINTINDEX_H

#include "objects/datapoint.h"
#include "objects/platformbits.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

// The finite points of a point set by where they lie, so that those in a
// rectangle are found at a cost that follows how many lie there, not how many
// the set holds, whatever order the set is in. Points with a coordinate that
// is NaN or infinite land on no raster and are left out.
//
// A grid over the bounding box of the points sorts their positions in the set
// cell by cell; each cell knows the bounding box of its own points, and a
// cell that holds many more than the grid meant it to (where the points
// crowd together) has a grid of its own over its points. A rectangle is
// answered from the cells it meets: all points of a cell inside it, the
// points of the other cells one by one.
class PointIndex
{
public:
    // Indexes points [0, count), which must stay as they are while the index
    // is used. Sets of 2^32 points or more are not indexed: they are walked.
    void build(const DataPoint *points, std::size_t count);
    // Drops the index and its memory.
    void clear();
    // Whether build() made an index.
    bool built() const { return !grids.empty(); }
    // The bounding box of the indexed points, empty (left above right) when
    // there are none.
    PointBox bounds() const { return extent; }
    // The number of finite points indexed.
    std::size_t size() const { return order.size(); }

    // Calls visit(point) for every indexed point in the box, in no particular
    // order; points is the array the index was built for.
    template <typename Visit>
    void visitPoints(const DataPoint *points, const PointBox &box, Visit visit) const;

private:
    struct Cell
    {
        PointBox bounds;
        quint32 begin;
        quint32 end;
        // The grid of a crowded cell, or -1.
        qint32 grid;
    };
    // A columns x rows grid over a box, its cells in row order from firstCell.
    struct Grid
    {
        double left;
        double bottom;
        double columnsPerUnit;
        double rowsPerUnit;
        int columns;
        int rows;
        std::size_t firstCell;

        int column(float x) const { return clampedCell((double(x) - left) * columnsPerUnit, columns); }
        int row(float y) const { return clampedCell((double(y) - bottom) * rowsPerUnit, rows); }
        static int clampedCell(double at, int count)
        {
            // Monotone in the coordinate, so a range of coordinates is a range of cells.
            return !(at > 0.0) ? 0 : at >= double(count - 1) ? count - 1 : int(at);
        }
    };

    // How many points ahead a cell's reads are asked for.
    static constexpr std::size_t ReadAhead = 16;

    static Grid gridOver(const PointBox &box, std::size_t points, std::size_t maximumCells, std::size_t firstCell);
    void refine(const DataPoint *points, std::size_t cell);

    template <typename Visit>
    void visitGrid(const DataPoint *points, const Grid &grid, const PointBox &box, Visit &visit) const;

    // Positions in the set, cell by cell.
    std::vector<quint32> order;
    PointBox extent = {1.0f, 0.0f, 1.0f, 0.0f};
    std::vector<Grid> grids;
    std::vector<Cell> cells;
};

template <typename Visit>
void PointIndex::visitPoints(const DataPoint *points, const PointBox &box, Visit visit) const
{
    if (built() && box.left <= box.right && box.bottom <= box.top)
        visitGrid(points, grids.front(), box, visit);
}

template <typename Visit>
void PointIndex::visitGrid(const DataPoint *points, const Grid &grid, const PointBox &box, Visit &visit) const
{
    const int firstColumn = grid.column(box.left);
    const int lastColumn = grid.column(box.right);
    const int lastRow = grid.row(box.top);
    for (int row = grid.row(box.bottom); row <= lastRow; ++row) {
        const Cell *cell = cells.data() + grid.firstCell + std::size_t(row) * std::size_t(grid.columns);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const Cell &c = cell[column];
            if (c.begin == c.end || !box.meets(c.bounds))
                continue;
            if (c.grid >= 0 && !box.contains(c.bounds)) {
                visitGrid(points, grids[std::size_t(c.grid)], box, visit);
                continue;
            }
            // The points of a cell lie all over the set: their reads are
            // asked for well ahead, so that they wait for memory together.
            const std::size_t end = c.end;
            for (std::size_t k = c.begin; k < std::min(end, std::size_t(c.begin) + ReadAhead); ++k)
                prefetch(points + order[k]);
            const bool all = box.contains(c.bounds);
            for (std::size_t k = c.begin; k != end; ++k) {
                if (k + ReadAhead < end)
                    prefetch(points + order[k + ReadAhead]);
                const DataPoint &p = points[order[k]];
                if (all || box.contains(p))
                    visit(p);
            }
        }
    }
}

#endif // POINTINDEX_H
