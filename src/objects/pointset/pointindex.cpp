#include "objects/pointset/pointindex.h"

#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

namespace {

// The points a grid means each cell to hold.
constexpr std::size_t PointsPerCell = 16;
// The most cells of the grid over the whole set, and of the grid of a
// crowded cell.
constexpr std::size_t MostRootCells = std::size_t(1) << 23;
constexpr std::size_t MostInnerCells = 4096;
// A cell with more points than this gets a grid of its own.
constexpr std::size_t CrowdedCell = 16 * PointsPerCell;
// The most buckets the cells of the grid over the whole set are sorted
// into first. A bucket is sorted into its cells in room of its own, twelve
// bytes a point, where it holds at most MostRoomedBucket points or a
// RoomedShare-th of the set, whichever is more, and in place else: where
// the points crowd into a few buckets, the room stays small beside them.
constexpr std::size_t MostBuckets = 2048;
constexpr std::size_t MostRoomedBucket = std::size_t(1) << 18;
constexpr std::size_t RoomedShare = 256;

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr PointBox NoBox = {Infinity, -Infinity, Infinity, -Infinity};

inline bool isFinite(const DataPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

inline void extend(PointBox *box, const DataPoint &p)
{
    box->left = std::min(box->left, p.x);
    box->right = std::max(box->right, p.x);
    box->bottom = std::min(box->bottom, p.y);
    box->top = std::max(box->top, p.y);
}

inline void extend(PointBox *box, const PointBox &other)
{
    box->left = std::min(box->left, other.left);
    box->right = std::max(box->right, other.right);
    box->bottom = std::min(box->bottom, other.bottom);
    box->top = std::max(box->top, other.top);
}

} // namespace

void PointIndex::clear()
{
    decltype(order)().swap(order);
    decltype(grids)().swap(grids);
    decltype(cells)().swap(cells);
    decltype(bases)().swap(bases);
    extent = PointBox::empty();
    memoryRefused = false;
}

PointIndex::Grid PointIndex::gridOver(const PointBox &box, std::size_t points, std::size_t maximumCells,
                                      std::size_t firstCell)
{
    const auto wanted = int(std::clamp<std::size_t>(points / PointsPerCell, 1, maximumCells));
    const double width = double(box.right) - double(box.left);
    const double height = double(box.top) - double(box.bottom);
    // Square cells, as the pixels of every view are square; a box with no
    // width or no height is cut along its length only.
    int columns = 1;
    int rows = 1;
    if (width > 0.0 && height > 0.0) {
        columns = int(std::clamp(std::sqrt(double(wanted) * (width / height)), 1.0, double(wanted)));
        rows = std::max(1, wanted / columns);
    } else if (width > 0.0) {
        columns = wanted;
    } else if (height > 0.0) {
        rows = wanted;
    }
    return {box, width > 0.0 ? columns / width : 0.0, height > 0.0 ? rows / height : 0.0, columns, rows, firstCell, 0};
}

void PointIndex::addBases(Grid *grid)
{
    grid->firstBase = bases.size();
    // The first column and row begin at the box's edge. Each other begins
    // near its edge's float, and a point in it lies at most a rounding of
    // the cell arithmetic below that float; one that does not fit its
    // base's offsets is found where the cells are counted, and its cell
    // holds positions.
    constexpr quint32 Margin = 2;
    const auto add = [this](int count, float low, float high, double perUnit) {
        bases.push_back(floatKey(low));
        for (int k = 1; k < count; ++k)
            bases.push_back(floatKey(float(std::min(double(low) + k / perUnit, double(high)))) - Margin);
    };
    add(grid->columns, grid->box.left, grid->box.right, grid->columnsPerUnit);
    add(grid->rows, grid->box.bottom, grid->box.top, grid->rowsPerUnit);
}

void PointIndex::build(const DataPoint *points, std::size_t count, WorkControl *control)
{
    try {
        buildIndex(points, count, control);
    } catch (const std::bad_alloc &) {
        // Without the memory for an index the points are walked, exactly.
        clear();
        memoryRefused = true;
    }
}

void PointIndex::buildIndex(const DataPoint *points, std::size_t count, WorkControl *control)
{
    clear();
    if (count > std::numeric_limits<quint32>::max())
        return;
    const int parts = partsFor(count);
    PointBox box = NoBox;
    std::size_t finite = 0;
    if (!boundPoints(points, count, parts, control, &box, &finite))
        return;
    if (finite == 0)
        box = {0.0f, 0.0f, 0.0f, 0.0f};
    extent = finite == 0 ? PointBox::empty() : box;

    // The points go into the cells in two counting sorts. The first sorts
    // their positions into buckets, each a run of neighbouring cells: each
    // part counts its points bucket by bucket, which gives every part its
    // own run of each bucket, and then stores their positions side by side.
    // A part's buckets are few enough that the line each is being written
    // in stays in the caches, so the positions go out a whole line at a
    // time. The second sorts each bucket into its cells on its own, in
    // room that stays in the caches as well; a point is read once, from
    // anywhere in the set, and the reads are asked for ahead.
    //
    // The grid over the whole set has a cell for every eight points of a
    // part, at most: its cells' memory stays small beside the points'.
    const std::size_t mostCells = std::clamp<std::size_t>(finite / (8 * std::size_t(parts)), 1, MostRootCells);
    Grid root = gridOver(box, finite, mostCells, 0);
    addBases(&root);
    const std::size_t cellCount = std::size_t(root.columns) * std::size_t(root.rows);
    int bucketShift = 0;
    while ((cellCount - 1) >> bucketShift >= MostBuckets)
        ++bucketShift;
    const std::size_t bucketCount = ((cellCount - 1) >> bucketShift) + 1;
    std::vector<Counts> slots(std::size_t(parts), Counts(bucketCount, 0));
    if (!countBuckets(points, count, parts, root, bucketShift, control, &slots)) {
        clear();
        return;
    }
    const std::vector<quint32> bucketEnds = layOutBuckets(&slots);
    // The entries are read all over as views move: huge pages also spare
    // the address translations.
    order.resize(finite);
    cells.resize(cellCount);
    const bool placed = scatterPositions(points, count, parts, root, bucketShift, control, &slots) &&
                        sortBuckets(points, parts, root, bucketShift, bucketEnds, control);
    if (!placed) {
        clear();
        return;
    }
    if (control)
        control->addDone(count - finite);
    grids.push_back(root);

    for (std::size_t c = 0; c < cellCount; ++c) {
        if (cells[c].end - cells[c].begin > CrowdedCell)
            refine(points, c, control);
        if (stopRequested(control)) {
            clear();
            return;
        }
    }
}

PointIndex::Place PointIndex::placeIn(const Grid &grid, const DataPoint &p) const
{
    const int column = grid.column(p.x);
    const int row = grid.row(p.y);
    return {std::size_t(row) * std::size_t(grid.columns) + std::size_t(column),
            offsetsOf(p, xBase(grid, column), yBase(grid, row))};
}

bool PointIndex::boundPoints(const DataPoint *points, std::size_t count, int parts, WorkControl *control,
                             PointBox *box, std::size_t *finite)
{
    std::vector<PointBox> partBoxes(std::size_t(parts), NoBox);
    std::vector<std::size_t> partFinite(std::size_t(parts), 0);
    const bool boxed = runInSteps(count, parts, control, [&](int part, std::size_t first, std::size_t last) {
        // Kept here, and added to the part's once a step: the parts' boxes
        // share cache lines.
        PointBox stepBox = NoBox;
        std::size_t stepFinite = 0;
        for (std::size_t i = first; i < last; ++i) {
            if (isFinite(points[i])) {
                extend(&stepBox, points[i]);
                ++stepFinite;
            }
        }
        extend(&partBoxes[std::size_t(part)], stepBox);
        partFinite[std::size_t(part)] += stepFinite;
    });
    if (!boxed)
        return false;
    for (int part = 0; part < parts; ++part) {
        extend(box, partBoxes[std::size_t(part)]);
        *finite += partFinite[std::size_t(part)];
    }
    return true;
}

bool PointIndex::countBuckets(const DataPoint *points, std::size_t count, int parts, const Grid &root,
                              int bucketShift, WorkControl *control, std::vector<Counts> *counts) const
{
    return runInSteps(count, parts, control, [&](int part, std::size_t first, std::size_t last) {
        quint32 *partCounts = (*counts)[std::size_t(part)].data();
        for (std::size_t i = first; i < last; ++i) {
            if (isFinite(points[i]))
                ++partCounts[cellOf(root, points[i]) >> bucketShift];
        }
    });
}

std::vector<quint32> PointIndex::layOutBuckets(std::vector<Counts> *counts)
{
    const std::size_t bucketCount = counts->front().size();
    std::vector<quint32> ends(bucketCount);
    quint32 start = 0;
    for (std::size_t b = 0; b < bucketCount; ++b) {
        for (Counts &partCounts : *counts) {
            const quint32 n = partCounts[b];
            partCounts[b] = start;
            start += n;
        }
        ends[b] = start;
    }
    return ends;
}

bool PointIndex::scatterPositions(const DataPoint *points, std::size_t count, int parts, const Grid &root,
                                  int bucketShift, WorkControl *control, std::vector<Counts> *slots)
{
    return runInSteps(count, parts, control, [&](int part, std::size_t first, std::size_t last) {
        quint32 *slot = (*slots)[std::size_t(part)].data();
        for (std::size_t i = first; i < last; ++i) {
            if (isFinite(points[i]))
                order[slot[cellOf(root, points[i]) >> bucketShift]++] = quint32(i);
        }
    });
}

bool PointIndex::sortBuckets(const DataPoint *points, int parts, const Grid &root, int bucketShift,
                             const std::vector<quint32> &bucketEnds, WorkControl *control)
{
    // Buckets differ in size as much as the points' density does: each part
    // takes the next bucket left until none is.
    std::atomic<std::size_t> nextBucket{0};
    const std::size_t mostRoomed = std::max(MostRoomedBucket, order.size() / RoomedShare);
    runInParts(parts, [&](int) {
        BucketRoom room;
        for (std::size_t b = nextBucket++; b < bucketEnds.size(); b = nextBucket++) {
            if (stopRequested(control))
                return;
            const std::size_t firstCell = b << bucketShift;
            const std::size_t cellsIn = std::min(cells.size() - firstCell, std::size_t(1) << bucketShift);
            const quint32 begin = b == 0 ? 0 : bucketEnds[b - 1];
            if (bucketEnds[b] - begin <= mostRoomed)
                sortBucket(points, root, firstCell, cellsIn, begin, bucketEnds[b], &room);
            else
                sortBucketInPlace(points, root, firstCell, cellsIn, begin, bucketEnds[b]);
            if (control)
                control->addDone(bucketEnds[b] - begin);
        }
    });
    return !stopRequested(control);
}

void PointIndex::sortBucket(const DataPoint *points, const Grid &root, std::size_t firstCell, std::size_t cellsIn,
                            quint32 begin, quint32 end, BucketRoom *room)
{
    const std::size_t n = end - begin;
    const quint32 *positions = order.data() + begin;
    room->cellOfPoint.resize(n);
    room->packed.resize(n);
    room->sorted.resize(n);
    room->next.assign(cellsIn, 0);
    room->keepPositions.assign(cellsIn, false);
    // Each point's cell, its packed form and its cell's count, with the
    // points' reads asked for ahead.
    for (std::size_t k = 0; k < std::min(n, ReadAhead); ++k)
        prefetch(points + positions[k]);
    for (std::size_t k = 0; k < n; ++k) {
        if (k + ReadAhead < n)
            prefetch(points + positions[k + ReadAhead]);
        const Place place = placeIn(root, points[positions[k]]);
        const std::size_t cell = place.cell - firstCell;
        room->cellOfPoint[k] = quint32(cell);
        room->packed[k] = place.offsets.packed();
        if (!place.offsets.fit())
            room->keepPositions[cell] = true;
        ++room->next[cell];
    }
    // A cell so crowded that it gets a grid of its own keeps positions too,
    // which that grid sorts; the others are packed.
    quint32 start = begin;
    for (std::size_t c = 0; c < cellsIn; ++c) {
        const quint32 cellEnd = start + room->next[c];
        if (cellEnd - start > CrowdedCell)
            room->keepPositions[c] = true;
        cells[firstCell + c] = {start, cellEnd, room->keepPositions[c] ? Positions : Packed};
        room->next[c] = start - begin;
        start = cellEnd;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const quint32 cell = room->cellOfPoint[k];
        room->sorted[room->next[cell]++] = room->keepPositions[cell] ? positions[k] : room->packed[k];
    }
    std::copy(room->sorted.begin(), room->sorted.end(), order.begin() + begin);
}

void PointIndex::sortBucketInPlace(const DataPoint *points, const Grid &root, std::size_t firstCell,
                                   std::size_t cellsIn, quint32 begin, quint32 end)
{
    const std::vector<quint32> ends = sortInPlace(begin, end, cellsIn, [&](quint32 i) {
        return cellOf(root, points[i]) - firstCell;
    });
    for (std::size_t c = 0; c < cellsIn; ++c) {
        Cell cell = {c == 0 ? begin : ends[c - 1], ends[c], Positions};
        if (cell.end - cell.begin <= CrowdedCell)
            packIfFits(points, root, firstCell + c, &cell);
        cells[firstCell + c] = cell;
    }
}

// Gives a crowded cell a grid over its points, and so on down while cells
// stay crowded.
void PointIndex::refine(const DataPoint *points, std::size_t crowded, const WorkControl *control)
{
    std::vector<std::size_t> pending{crowded};
    while (!pending.empty() && !stopRequested(control)) {
        const std::size_t parent = pending.back();
        pending.pop_back();
        const Cell cell = cells[parent];
        PointBox bounds = NoBox;
        for (quint32 k = cell.begin; k != cell.end; ++k)
            extend(&bounds, points[order[k]]);
        Grid grid = gridOver(bounds, cell.end - cell.begin, MostInnerCells, cells.size());
        // Points that all lie in one place cannot be told apart.
        if (std::size_t(grid.columns) * std::size_t(grid.rows) < 2)
            continue;
        addBases(&grid);
        const std::vector<quint32> ends = sortIntoCells(points, cell, grid);
        cells[parent].grid = qint32(grids.size());
        grids.push_back(grid);
        addInnerCells(points, cell.begin, grid, ends, &pending);
    }
}

std::vector<quint32> PointIndex::sortIntoCells(const DataPoint *points, const Cell &cell, const Grid &grid)
{
    return sortInPlace(cell.begin, cell.end, std::size_t(grid.columns) * std::size_t(grid.rows),
                       [&grid, points](quint32 i) { return cellOf(grid, points[i]); });
}

template <typename CellOf>
std::vector<quint32> PointIndex::sortInPlace(quint32 begin, quint32 end, std::size_t cellCount, CellOf cellOf)
{
    // A counting sort in place: the cells are counted, laid out one after
    // another, and each position is swapped straight into the next free
    // place of its cell, taking out the one there, until a position of this
    // cell comes back (a cycle-leader permutation).
    std::vector<quint32> ends(cellCount, 0);
    for (quint32 k = begin; k != end; ++k)
        ++ends[cellOf(order[k])];
    std::vector<quint32> next(cellCount);
    quint32 start = begin;
    for (std::size_t c = 0; c < cellCount; ++c) {
        next[c] = start;
        start += ends[c];
        ends[c] = start;
    }
    for (std::size_t c = 0; c < cellCount; ++c) {
        while (next[c] != ends[c]) {
            quint32 position = order[next[c]];
            for (std::size_t home = cellOf(position); home != c; home = cellOf(position))
                std::swap(position, order[next[home]++]);
            order[next[c]++] = position;
        }
    }
    return ends;
}

void PointIndex::addInnerCells(const DataPoint *points, quint32 begin, const Grid &grid,
                               const std::vector<quint32> &ends, std::vector<std::size_t> *pending)
{
    for (std::size_t c = 0; c < ends.size(); ++c) {
        Cell inner = {begin, ends[c], Positions};
        if (inner.end - inner.begin > CrowdedCell)
            pending->push_back(cells.size());
        else
            packIfFits(points, grid, c, &inner);
        cells.push_back(inner);
        begin = ends[c];
    }
}

void PointIndex::packIfFits(const DataPoint *points, const Grid &grid, std::size_t c, Cell *cell)
{
    const quint32 cellXBase = xBase(grid, int(c % std::size_t(grid.columns)));
    const quint32 cellYBase = yBase(grid, int(c / std::size_t(grid.columns)));
    for (quint32 k = cell->begin; k != cell->end; ++k) {
        if (!offsetsOf(points[order[k]], cellXBase, cellYBase).fit())
            return;
    }
    for (quint32 k = cell->begin; k != cell->end; ++k)
        order[k] = offsetsOf(points[order[k]], cellXBase, cellYBase).packed();
    cell->grid = Packed;
}
