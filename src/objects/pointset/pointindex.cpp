#include "objects/pointset/pointindex.h"

#include "base/bitwords.h"
#include "base/parallel.h"

#include <algorithm>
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
// The points whose cells are counted together.
constexpr std::size_t CountBlock = 64;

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

    // The points go into the cells by a counting sort: each part counts its
    // points cell by cell, which gives every part its own run of each cell,
    // so that the parts can then store their points side by side. Every
    // part holds a count for each cell while the points are placed: the
    // counts of all parts together are kept to half a byte a point, as the
    // points take eight and the index four.
    const std::size_t mostCells = std::clamp<std::size_t>(finite / (8 * std::size_t(parts)), 1, MostRootCells);
    Grid root = gridOver(box, finite, mostCells, 0);
    addBases(&root);
    const std::size_t cellCount = std::size_t(root.columns) * std::size_t(root.rows);
    std::vector<Counts> counts(std::size_t(parts), Counts(cellCount, 0));
    std::vector<CellBits> unpackable(std::size_t(parts), CellBits((cellCount + 63) / 64, 0));
    if (!countCells(points, count, parts, root, control, &counts, &unpackable)) {
        clear();
        return;
    }
    // A cell keeps positions where a point of any part marked it.
    CellBits keepPositions = std::move(unpackable.front());
    for (std::size_t part = 1; part < unpackable.size(); ++part) {
        for (std::size_t w = 0; w < keepPositions.size(); ++w)
            keepPositions[w] |= unpackable[part][w];
    }
    unpackable.clear();
    layOutCells(&counts, &keepPositions);
    // The entries are read all over as views move: huge pages also spare
    // the address translations.
    order.resize(finite);
    const bool placed = placePoints(points, count, parts, root, control, &counts, keepPositions);
    counts.clear();
    if (!placed) {
        clear();
        return;
    }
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

template <typename Visit, typename Done>
void PointIndex::inBlocks(const DataPoint *points, const Grid &grid, std::size_t first, std::size_t last,
                          Visit visit, Done done) const
{
    for (std::size_t start = first; start < last; start += CountBlock) {
        const std::size_t end = std::min(start + CountBlock, last);
        std::size_t found = 0;
        for (std::size_t i = start; i < end; ++i) {
            if (isFinite(points[i]))
                visit(i, placeIn(grid, points[i]), found++);
        }
        done(found);
    }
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

bool PointIndex::countCells(const DataPoint *points, std::size_t count, int parts, const Grid &root,
                            WorkControl *control, std::vector<Counts> *counts, std::vector<CellBits> *unpackable) const
{
    return runInSteps(count, parts, control, [&](int part, std::size_t first, std::size_t last) {
        quint32 *partCounts = (*counts)[std::size_t(part)].data();
        quint64 *marks = (*unpackable)[std::size_t(part)].data();
        // The counts of a large grid lie far beyond the caches, and a point's
        // count is anywhere among them: the cells of a block of points are
        // found first, with their counts' reads asked for, so that the
        // increments then wait for memory together.
        quint32 blockCells[CountBlock];
        inBlocks(
            points, root, first, last,
            [&](std::size_t, const Place &place, std::size_t k) {
                if (!place.offsets.fit())
                    setBit(marks, place.cell);
                prefetch(partCounts + place.cell);
                blockCells[k] = quint32(place.cell);
            },
            [&](std::size_t found) {
                for (std::size_t k = 0; k < found; ++k)
                    ++partCounts[blockCells[k]];
            });
    });
}

void PointIndex::layOutCells(std::vector<Counts> *counts, CellBits *keepPositions)
{
    // A cell so crowded that it gets a grid of its own keeps positions too,
    // which that grid sorts; the others are packed.
    const std::size_t cellCount = counts->front().size();
    cells.resize(cellCount);
    quint32 start = 0;
    for (std::size_t c = 0; c < cellCount; ++c) {
        Cell &cell = cells[c];
        cell.begin = start;
        for (Counts &partCounts : *counts) {
            const quint32 n = partCounts[c];
            partCounts[c] = start;
            start += n;
        }
        cell.end = start;
        if (cell.end - cell.begin > CrowdedCell)
            setBit(keepPositions->data(), c);
        cell.grid = bitOf(keepPositions->data(), c) ? Positions : Packed;
    }
}

bool PointIndex::placePoints(const DataPoint *points, std::size_t count, int parts, const Grid &root,
                             WorkControl *control, std::vector<Counts> *slots, const CellBits &keepPositions)
{
    return runInSteps(count, parts, control, [&](int part, std::size_t first, std::size_t last) {
        quint32 *slot = (*slots)[std::size_t(part)].data();
        // As with the counts, a block at a time, in three steps: the cells,
        // with their slots' reads asked for; the places in the entries, with
        // their writes asked for; the entries.
        quint32 blockCells[CountBlock];
        quint32 blockEntries[CountBlock];
        inBlocks(
            points, root, first, last,
            [&](std::size_t i, const Place &place, std::size_t k) {
                prefetch(slot + place.cell);
                blockCells[k] = quint32(place.cell);
                blockEntries[k] = bitOf(keepPositions.data(), place.cell) ? quint32(i) : place.offsets.packed();
            },
            [&](std::size_t found) {
                for (std::size_t k = 0; k < found; ++k) {
                    blockCells[k] = slot[blockCells[k]]++;
                    prefetch(order.data() + blockCells[k]);
                }
                for (std::size_t k = 0; k < found; ++k)
                    order[blockCells[k]] = blockEntries[k];
            });
    });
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
    const std::size_t cellCount = std::size_t(grid.columns) * std::size_t(grid.rows);
    const auto cellOf = [&grid, points](quint32 i) {
        const DataPoint &p = points[i];
        return std::size_t(grid.row(p.y)) * std::size_t(grid.columns) + std::size_t(grid.column(p.x));
    };
    // A counting sort in place: the cells are counted, laid out one after
    // another, and each position is swapped straight into the next free
    // place of its cell, taking out the one there, until a position of this
    // cell comes back (a cycle-leader permutation).
    std::vector<quint32> ends(cellCount, 0);
    for (quint32 k = cell.begin; k != cell.end; ++k)
        ++ends[cellOf(order[k])];
    std::vector<quint32> next(cellCount);
    quint32 start = cell.begin;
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
        const auto column = int(c % std::size_t(grid.columns));
        const auto row = int(c / std::size_t(grid.columns));
        if (inner.end - inner.begin > CrowdedCell)
            pending->push_back(cells.size());
        else if (pack(points, inner, xBase(grid, column), yBase(grid, row)))
            inner.grid = Packed;
        cells.push_back(inner);
        begin = ends[c];
    }
}

bool PointIndex::pack(const DataPoint *points, const Cell &cell, quint32 cellXBase, quint32 cellYBase)
{
    for (quint32 k = cell.begin; k != cell.end; ++k) {
        if (!offsetsOf(points[order[k]], cellXBase, cellYBase).fit())
            return false;
    }
    for (quint32 k = cell.begin; k != cell.end; ++k)
        order[k] = offsetsOf(points[order[k]], cellXBase, cellYBase).packed();
    return true;
}
