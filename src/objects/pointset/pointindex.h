#ifndef POINTINDEX_H
#define POINTINDEX_H

#include "base/floatkey.h"
#include "base/hugepages.h"
#include "base/platform.h"
#include "objects/datapoint.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

class WorkControl;

// The finite points of a point set by where they lie, so that those in a
// rectangle are found at a cost that follows how many lie there, not how many
// the set holds, whatever order the set is in. Points with a coordinate that
// is NaN or infinite land on no raster and are left out.
//
// A grid over the bounding box of the points sorts their positions in the set
// cell by cell, and a cell that holds many more than the grid meant it to
// (where the points crowd together) has a grid of its own over its points.
// A rectangle is answered from the cells whose columns and rows its edges
// fall in: the cells between those edges hold only points inside it, and
// the points of the cells on the edges are tested one by one.
//
// A point read through its position is a read from anywhere in the set, a
// wait for memory each once the set is far larger than the caches. So where
// it can, a cell holds its points themselves instead, in the same four bytes
// as a position: a float's bits, read as an integer that rises with the
// float, tell it apart from every float below it, and the floats a cell's
// column spans are often few enough (where the points lie far from an axis
// compared with the width of a cell) that the offset of each from the lowest
// fits in 16 bits. Such a packed point is the float it was to the bit.
class PointIndex
{
public:
    // Indexes points [0, count), which must stay as they are while the index
    // is used. Sets of 2^32 points or more are not indexed: they are walked,
    // as are those the memory for an index is refused to. A build tells its
    // control of each point of each of its Passes, and one that the control
    // stops ends soon after with no index.
    void build(const DataPoint *points, std::size_t count, WorkControl *control = nullptr);
    // The passes over the points a build makes: the box, the buckets'
    // counts, the buckets, the cells.
    static constexpr int Passes = 4;
    // Drops the index and its memory.
    void clear();
    // Whether build() made an index.
    bool built() const { return !grids.empty(); }
    // Whether the last build() made none because the memory for it was
    // refused; never after clear().
    bool refused() const { return memoryRefused; }
    // The bounding box of the indexed points, empty (left above right) when
    // there are none.
    PointBox bounds() const { return extent; }
    // The number of finite points indexed.
    std::size_t size() const { return order.size(); }

    // Calls visit(point) for every indexed point in the box, in no particular
    // order, with the point or a copy of it; points is the array the index
    // was built for.
    template <typename Visit>
    void visitPoints(const DataPoint *points, const PointBox &box, Visit visit) const;

private:
    // What a cell that has no grid of its own holds from begin to end.
    static constexpr qint32 Positions = -1;
    static constexpr qint32 Packed = -2;
    struct Cell
    {
        quint32 begin;
        quint32 end;
        // The grid of a crowded cell, or Positions or Packed.
        qint32 grid;
    };
    // A columns x rows grid over a box, its cells in row order from firstCell.
    // A point's column and row rise with its x and its y, so a point in a
    // column right of the one that a box's left edge falls in lies right of
    // that edge, and so on: the cells strictly between the columns and rows
    // of a box's edges lie wholly inside it.
    struct Grid
    {
        // The box of the points the grid is over.
        PointBox box;
        double columnsPerUnit;
        double rowsPerUnit;
        int columns;
        int rows;
        std::size_t firstCell;
        // Where the grid's bases begin in bases: one for each column, then
        // one for each row.
        std::size_t firstBase;

        int column(float x) const { return clampedCell((double(x) - double(box.left)) * columnsPerUnit, columns); }
        int row(float y) const { return clampedCell((double(y) - double(box.bottom)) * rowsPerUnit, rows); }
        static int clampedCell(double at, int count)
        {
            // Monotone in the coordinate. (An infinite edge of a box over a
            // grid of no width gives NaN, which takes the first cell, the one
            // every point of that grid is in.)
            return !(at > 0.0) ? 0 : at >= double(count - 1) ? count - 1 : int(at);
        }
    };

    // A point as the offsets of its keys from its column's and its row's
    // base; it packs where both fit 16 bits, x in the low ones and y in the
    // high ones.
    static constexpr quint32 MostOffset = 0xFFFF;
    struct Offsets
    {
        quint32 x;
        quint32 y;
        bool fit() const { return x <= MostOffset && y <= MostOffset; }
        quint32 packed() const { return x | y << 16; }
    };
    static Offsets offsetsOf(const DataPoint &p, quint32 xBase, quint32 yBase)
    {
        return {floatKey(p.x) - xBase, floatKey(p.y) - yBase};
    }
    static DataPoint unpacked(quint32 entry, quint32 xBase, quint32 yBase)
    {
        return {floatOfKey(xBase + (entry & MostOffset)), floatOfKey(yBase + (entry >> 16))};
    }
    // The bases of a grid's column and row.
    quint32 xBase(const Grid &grid, int column) const { return bases[grid.firstBase + std::size_t(column)]; }
    quint32 yBase(const Grid &grid, int row) const
    {
        return bases[grid.firstBase + std::size_t(grid.columns) + std::size_t(row)];
    }

    // How many points ahead the reads are asked for.
    static constexpr std::size_t ReadAhead = 32;
    // Positions gathered from the cells before their points are read, so
    // that the reads are asked for ahead across the ends of cells.
    static constexpr std::size_t BatchSize = 512;

    // The positions of points to visit: those of cells wholly inside the
    // box apart from those that must be tested.
    struct Batches
    {
        quint32 inside[BatchSize];
        quint32 tested[BatchSize];
        std::size_t insideCount = 0;
        std::size_t testedCount = 0;
    };

    void buildIndex(const DataPoint *points, std::size_t count, WorkControl *control);

    // The steps of a build. Each pass over the points runs over every
    // part's share of them, and is false when the control stopped it.
    using Counts = std::vector<quint32>;
    // Where a point goes in a grid: its cell, and its offsets from the
    // bases of the cell's column and row.
    struct Place
    {
        std::size_t cell;
        Offsets offsets;
    };
    Place placeIn(const Grid &grid, const DataPoint &p) const;
    static std::size_t cellOf(const Grid &grid, const DataPoint &p)
    {
        return std::size_t(grid.row(p.y)) * std::size_t(grid.columns) + std::size_t(grid.column(p.x));
    }
    // The bounding box of the finite points and their number.
    static bool boundPoints(const DataPoint *points, std::size_t count, int parts, WorkControl *control,
                            PointBox *box, std::size_t *finite);
    // Counts each part's points bucket by bucket: a bucket is the run of
    // 2^bucketShift cells of the root grid from a multiple of that.
    bool countBuckets(const DataPoint *points, std::size_t count, int parts, const Grid &root, int bucketShift,
                      WorkControl *control, std::vector<Counts> *counts) const;
    // Lays the buckets out one after another, each part's run of a bucket
    // after the part before it, and turns the counts into each part's next
    // free slot in each bucket; the end of each bucket.
    static std::vector<quint32> layOutBuckets(std::vector<Counts> *counts);
    // Stores the positions of each part's points in its slots.
    bool scatterPositions(const DataPoint *points, std::size_t count, int parts, const Grid &root, int bucketShift,
                          WorkControl *control, std::vector<Counts> *slots);
    // Sorts every bucket's positions into its cells, with the cells' points
    // packed where they fit, and lays out the root grid's cells.
    bool sortBuckets(const DataPoint *points, int parts, const Grid &root, int bucketShift,
                     const std::vector<quint32> &bucketEnds, WorkControl *control);
    // The room a part sorts a bucket in, kept from one bucket to the next.
    struct BucketRoom
    {
        // For each point of the bucket, in the bucket's order: its cell
        // among the bucket's, and the point packed for that cell.
        std::vector<quint32> cellOfPoint;
        std::vector<quint32> packed;
        // The bucket's entries, cell by cell.
        std::vector<quint32> sorted;
        // For each cell of the bucket: its count of points, then the next
        // free place in sorted; whether it keeps positions.
        std::vector<quint32> next;
        std::vector<bool> keepPositions;
    };
    // Sorts the positions [begin, end) of the bucket whose cellsIn cells
    // start at firstCell into those cells, keeping the order of the set
    // within each cell, in the room.
    void sortBucket(const DataPoint *points, const Grid &root, std::size_t firstCell, std::size_t cellsIn,
                    quint32 begin, quint32 end, BucketRoom *room);
    // The same for a bucket too large for room of its own, in place.
    void sortBucketInPlace(const DataPoint *points, const Grid &root, std::size_t firstCell, std::size_t cellsIn,
                           quint32 begin, quint32 end);
    static Grid gridOver(const PointBox &box, std::size_t points, std::size_t maximumCells, std::size_t firstCell);
    // Gives the grid the bases of its columns and rows.
    void addBases(Grid *grid);
    // Stops, with cells left unsorted, once the control asks it to.
    void refine(const DataPoint *points, std::size_t cell, const WorkControl *control);
    // Sorts the positions of a cell into the cells of its new grid, in
    // place; the end of each new cell in the order.
    std::vector<quint32> sortIntoCells(const DataPoint *points, const Cell &cell, const Grid &grid);
    // Sorts the positions [begin, end) into cellCount cells by cellOf(position),
    // in place; the end of each cell in the order.
    template <typename CellOf>
    std::vector<quint32> sortInPlace(quint32 begin, quint32 end, std::size_t cellCount, CellOf cellOf);
    // Adds the cells of a new grid whose positions begin at begin, packing
    // each cell whose points fit, and notes the crowded ones as pending.
    void addInnerCells(const DataPoint *points, quint32 begin, const Grid &grid, const std::vector<quint32> &ends,
                       std::vector<std::size_t> *pending);
    // Packs the points of cell c of the grid, which holds positions, in
    // place and marks it packed, if every one fits the bases of its column
    // and row.
    void packIfFits(const DataPoint *points, const Grid &grid, std::size_t c, Cell *cell);

    // Visits the points of the grid in the box, or all of them when the
    // grid lies wholly inside it.
    template <typename Visit>
    void visitGrid(const DataPoint *points, const Grid &grid, const PointBox &box, bool whole, Batches &batches,
                   Visit &visit) const;
    // Visits the packed points of a cell, all of them (inside the box) or
    // those in the box.
    template <typename Visit>
    void visitPacked(const Cell &cell, quint32 cellXBase, quint32 cellYBase, const PointBox &box, bool inside,
                     Visit &visit) const;
    // Adds the positions of a cell to a batch, visiting the batch's points,
    // all of them or those in the box, each time it fills.
    template <bool All, typename Visit>
    void batchPositions(const DataPoint *points, const Cell &cell, const PointBox &box, quint32 *batch,
                        std::size_t *count, Visit &visit) const;
    // Visits the points at the positions, all of them or those in the box.
    template <bool All, typename Visit>
    static void visitBatch(const DataPoint *points, const quint32 *positions, std::size_t count,
                           const PointBox &box, Visit &visit);

    // Cell by cell, positions in the set or packed points.
    std::vector<quint32, HugePageAllocator<quint32>> order;
    PointBox extent = PointBox::empty();
    std::vector<Grid> grids;
    std::vector<Cell, HugePageAllocator<Cell>> cells;
    // The keys that packed points are offsets from: for each column and
    // each row of a grid, a key at or a little below the least that a point
    // of that column or row should have (a cell with a point below it, or
    // too far above it, holds positions).
    std::vector<quint32> bases;
    bool memoryRefused = false;
};

template <typename Visit>
void PointIndex::visitPoints(const DataPoint *points, const PointBox &box, Visit visit) const
{
    if (!built() || !(box.left <= box.right && box.bottom <= box.top))
        return;
    Batches batches;
    visitGrid(points, grids.front(), box, false, batches, visit);
    visitBatch<true>(points, batches.inside, batches.insideCount, box, visit);
    visitBatch<false>(points, batches.tested, batches.testedCount, box, visit);
}

template <typename Visit>
void PointIndex::visitGrid(const DataPoint *points, const Grid &grid, const PointBox &box, bool whole,
                           Batches &batches, Visit &visit) const
{
    if (!whole && !box.meets(grid.box))
        return;
    const int firstColumn = whole ? 0 : grid.column(box.left);
    const int lastColumn = whole ? grid.columns - 1 : grid.column(box.right);
    const int firstRow = whole ? 0 : grid.row(box.bottom);
    const int lastRow = whole ? grid.rows - 1 : grid.row(box.top);
    for (int row = firstRow; row <= lastRow; ++row) {
        const Cell *cell = cells.data() + grid.firstCell + std::size_t(row) * std::size_t(grid.columns);
        const bool edgeRow = row == firstRow || row == lastRow;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const Cell &c = cell[column];
            if (c.begin == c.end)
                continue;
            const bool inside = whole || (!edgeRow && column != firstColumn && column != lastColumn);
            if (c.grid >= 0) {
                visitGrid(points, grids[std::size_t(c.grid)], box, inside, batches, visit);
                continue;
            }
            if (c.grid == Packed)
                visitPacked(c, xBase(grid, column), yBase(grid, row), box, inside, visit);
            else if (inside)
                batchPositions<true>(points, c, box, batches.inside, &batches.insideCount, visit);
            else
                batchPositions<false>(points, c, box, batches.tested, &batches.testedCount, visit);
        }
    }
}

template <typename Visit>
void PointIndex::visitPacked(const Cell &cell, quint32 cellXBase, quint32 cellYBase, const PointBox &box,
                             bool inside, Visit &visit) const
{
    for (quint32 k = cell.begin; k != cell.end; ++k) {
        const DataPoint p = unpacked(order[k], cellXBase, cellYBase);
        if (inside || box.contains(p))
            visit(p);
    }
}

template <bool All, typename Visit>
void PointIndex::batchPositions(const DataPoint *points, const Cell &cell, const PointBox &box, quint32 *batch,
                                std::size_t *count, Visit &visit) const
{
    for (quint32 k = cell.begin; k != cell.end;) {
        const std::size_t n = std::min<std::size_t>(cell.end - k, BatchSize - *count);
        std::copy(order.data() + k, order.data() + k + n, batch + *count);
        k += quint32(n);
        *count += n;
        if (*count == BatchSize) {
            visitBatch<All>(points, batch, *count, box, visit);
            *count = 0;
        }
    }
}

template <bool All, typename Visit>
void PointIndex::visitBatch(const DataPoint *points, const quint32 *positions, std::size_t count,
                            const PointBox &box, Visit &visit)
{
    // The points lie all over the set: their reads are asked for well
    // ahead, so that they wait for memory together.
    for (std::size_t k = 0; k < std::min(count, ReadAhead); ++k)
        prefetch(points + positions[k]);
    for (std::size_t k = 0; k != count; ++k) {
        if (k + ReadAhead < count)
            prefetch(points + positions[k + ReadAhead]);
        const DataPoint &p = points[positions[k]];
        if (All || box.contains(p))
            visit(p);
    }
}

#endif // POINTINDEX_H
