#ifndef BLOCKGROUPS_H
#define BLOCKGROUPS_H

#include "base/bitwords.h"
#include "base/saturate.h"
#include "objects/datapoint.h"
#include "view/display.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

class WorkControl;

// The points of a set gathered by the block each lands in at one zoom, one
// scale and resolution: where many points share each block, one plot then
// stands for all the points of a block.
//
// The display maps x to the anchor column u - xOffset, with u the product
// x * 10^resolution * scale, and y to an anchor row that falls as the
// product v = y * 10^resolution * scale grows. The points are gathered in a
// grid: a column for each whole step of u from the floor of the least u, a
// row for each whole step of v down from one above the floor of the
// greatest v (the anchor row's own steps), and a bit for each cell that
// holds a point. Each is the truncation of a difference that is never
// negative, one instruction a coordinate. The offsets are whole, so at every
// offset all the points of a grid column land in one anchor column, but for
// the rare ones where rounding splits them; and likewise for the rows. The
// mapping is monotone in x and in y, so whether it splits a grid column is
// told by its least and its greatest x, and a frame tells it once for every
// grid column and row in view. Where neither splits, every point of a cell
// lands in the block of the column's least x and the row's least y, and one
// block draws the cell exactly; the cells of a row go to the display a word
// of 64 side by side at a time. A grid column or row that is split is drawn point
// by point.
class BlockGroups
{
public:
    // What groups are gathered for: a zoom and the number of points.
    struct Zoom
    {
        int resolution;
        int scale;
        std::size_t count;
        bool operator==(const Zoom &other) const
        {
            return resolution == other.resolution && scale == other.scale && count == other.count;
        }
    };
    // Whether the groups were gathered (or found too many to gather) for the
    // zoom; never after clear().
    bool isFor(const Zoom &zoom) const { return zoom == gatheredFor; }
    // Whether there are groups to draw.
    bool any() const { return columns > 0; }
    // Gathers the finite points among points [0, count), which lie in bounds,
    // at the zoom of the view, when the grid would have at most mostCells
    // cells and its columns and rows together an eighth of that, and the
    // memory for it can be had; else holds none. Where it gathers, it tells
    // the control of each point, once; stopped by the control, it holds none
    // and is for no zoom.
    void build(const DataPoint *points, std::size_t count, const PointBox &bounds, const ViewSnapshot &view,
               int resolution, std::size_t mostCells, WorkControl *control = nullptr);
    // Drops the groups and their memory.
    void clear();
    // The cells of the grid that points within bounds are gathered in at the
    // zoom of the view; infinite where no grid spans them.
    static double cellsAt(const PointBox &bounds, const ViewSnapshot &view);

    // Draws the groups that may have a point in the box, at the view (of
    // the zoom they were gathered at): cellWord(row, first, bits) for each
    // word of cells side by side in a row that are drawn as the blocks
    // anchored in raster row `row` at column first + k for each bit k set,
    // pointsIn(box) for the bounding box of the points of each grid column
    // or row that is drawn point by point.
    template <typename CellWord, typename PointsIn>
    void draw(const ViewSnapshot &view, const PointBox &box, CellWord cellWord, PointsIn pointsIn);

private:
    // The grid over a box at a zoom: its origins, as originU and originV below,
    // and its columns and rows, infinite where there is none.
    struct Span
    {
        double originU;
        double originV;
        double width;
        double height;
    };
    static Span spanOf(const PointBox &bounds, const ViewSnapshot &view);
    void gather(const DataPoint *points, std::size_t count, const PointBox &bounds, const ViewSnapshot &view,
                int resolution, std::size_t mostCells, WorkControl *control);

    // A point's grid column and row before truncation: the distances of its
    // scaled coordinates, the display's own products in the same order,
    // from the grid's edges. Both move monotonically with the coordinate, as
    // rounding keeps the order.
    double gridColumn(float x, const ViewSnapshot &view) const { return scaledCoordinate(double(x), view) - originU; }
    double gridRow(float y, const ViewSnapshot &view) const { return originV - scaledCoordinate(double(y), view); }

    // The steps of a draw: the grid columns in view that no point of the
    // frame's splits, with pointsIn for the others, then the whole cells of
    // each row that no point splits, a word of the grid at a time, with
    // pointsIn for the rows that are split.
    template <typename PointsIn>
    void markWholeColumns(const ViewSnapshot &view, const PointBox &box, std::size_t firstColumn,
                          std::size_t lastColumn, PointsIn &pointsIn);
    template <typename CellWord, typename PointsIn>
    void drawWholeCells(const ViewSnapshot &view, const PointBox &box, std::size_t firstColumn,
                        std::size_t lastColumn, std::size_t firstRow, std::size_t lastRow, CellWord &cellWord,
                        PointsIn &pointsIn) const;
    // Whether two anchors, before truncation, fall in different blocks.
    static bool splits(double a, double b);
    // A grid column is drawn by runs where its points share one anchor
    // column, the one it would have were the products truncated exactly:
    // its own number plus the shift. (Near anchor 0, where truncation and
    // floor part, and where rounding splits a column, it is not.) For the
    // columns in view the grid's origin is a whole number well inside
    // double, so the shift is exact.
    double columnShift(const ViewSnapshot &view) const { return originU - view.xOffset; }

    // A count of no set: groups for no zoom.
    static constexpr Zoom NoZoom = {0, 0, std::numeric_limits<std::size_t>::max()};
    Zoom gatheredFor = NoZoom;
    // The grid's origins in u and v: the floor of the least u, the first
    // grid column's, and one above the floor of the greatest v, above the
    // first row's.
    double originU = 0.0;
    double originV = 0.0;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t wordsPerRow = 0;
    // The cells that hold a point, and the ranges of the points of each
    // grid column and row.
    struct CellGrid
    {
        // A bit for each cell that holds a point, row by row.
        std::vector<quint64> occupied;
        // The least and the greatest coordinate of the points of each grid
        // column and row; the least above the greatest where there are none.
        std::vector<float> columnLeast;
        std::vector<float> columnGreatest;
        std::vector<float> rowLeast;
        std::vector<float> rowGreatest;

        // A grid of the size with no point in it.
        void allocate(std::size_t columns, std::size_t rows, std::size_t wordsPerRow);
        void add(std::size_t column, std::size_t row, const DataPoint &p, std::size_t wordsPerRow)
        {
            setBit(occupied.data() + row * wordsPerRow, column);
            columnLeast[column] = std::min(columnLeast[column], p.x);
            columnGreatest[column] = std::max(columnGreatest[column], p.x);
            rowLeast[row] = std::min(rowLeast[row], p.y);
            rowGreatest[row] = std::max(rowGreatest[row], p.y);
        }
        // Adds the points of another grid of the same size.
        void merge(const CellGrid &other);
    };
    CellGrid grid;
    // The grid columns in view that no frame splits, as bits, for one frame.
    std::vector<quint64> wholeColumns;
};

template <typename CellWord, typename PointsIn>
void BlockGroups::draw(const ViewSnapshot &view, const PointBox &box, CellWord cellWord, PointsIn pointsIn)
{
    if (columns == 0 || !(box.left <= box.right && box.bottom <= box.top))
        return;
    // The grid columns and rows that the box's products fall in; NaN
    // products (a power beyond double) meet none.
    const double leftAt = gridColumn(box.left, view);
    const double rightAt = gridColumn(box.right, view);
    const double topAt = gridRow(box.top, view);
    const double bottomAt = gridRow(box.bottom, view);
    if (!(rightAt >= 0.0 && leftAt < double(columns) && bottomAt >= 0.0 && topAt < double(rows)))
        return;
    const auto firstColumn = std::size_t(std::max(leftAt, 0.0));
    const auto lastColumn = std::size_t(std::min(rightAt, double(columns - 1)));
    const auto firstRow = std::size_t(std::max(topAt, 0.0));
    const auto lastRow = std::size_t(std::min(bottomAt, double(rows - 1)));
    markWholeColumns(view, box, firstColumn, lastColumn, pointsIn);
    drawWholeCells(view, box, firstColumn, lastColumn, firstRow, lastRow, cellWord, pointsIn);
}

inline bool BlockGroups::splits(double a, double b)
{
    return !(std::trunc(a) == std::trunc(b));
}

template <typename PointsIn>
void BlockGroups::markWholeColumns(const ViewSnapshot &view, const PointBox &box, std::size_t firstColumn,
                                   std::size_t lastColumn, PointsIn &pointsIn)
{
    const double shift = columnShift(view);
    wholeColumns.assign(wordsPerRow, 0);
    for (std::size_t column = firstColumn; column <= lastColumn; ++column) {
        const float least = grid.columnLeast[column];
        const float greatest = grid.columnGreatest[column];
        if (!(least <= greatest))
            continue;
        const double anchor = std::trunc(anchorColumn(double(least), view));
        if (anchor == double(column) + shift && !splits(anchor, anchorColumn(double(greatest), view)))
            setBit(wholeColumns.data(), column);
        else
            pointsIn(PointBox{least, greatest, box.bottom, box.top});
    }
}

template <typename CellWord, typename PointsIn>
void BlockGroups::drawWholeCells(const ViewSnapshot &view, const PointBox &box, std::size_t firstColumn,
                                 std::size_t lastColumn, std::size_t firstRow, std::size_t lastRow,
                                 CellWord &cellWord, PointsIn &pointsIn) const
{
    // The columns of a word are side by side, and so are their anchors; a
    // word with a whole column in view lies within a word of the raster.
    // (A word's first anchor may lie a word beyond the int range.)
    const double shift = columnShift(view);
    for (std::size_t row = firstRow; row <= lastRow; ++row) {
        const float least = grid.rowLeast[row];
        const float greatest = grid.rowGreatest[row];
        if (!(least <= greatest))
            continue;
        const double anchor = anchorRow(double(least), view);
        int top;
        if (splits(anchor, anchorRow(double(greatest), view)) || !truncateToInt(anchor, &top)) {
            pointsIn(PointBox{box.left, box.right, least, greatest});
            continue;
        }
        const quint64 *cells = grid.occupied.data() + row * wordsPerRow;
        for (std::size_t word = firstColumn / 64; word <= lastColumn / 64; ++word) {
            if (const quint64 bits = cells[word] & wholeColumns[word])
                cellWord(top, qint64(double(word * 64) + shift), bits);
        }
    }
}

#endif // BLOCKGROUPS_H
