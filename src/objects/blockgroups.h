#ifndef BLOCKGROUPS_H
#define BLOCKGROUPS_H

#include "objects/datapoint.h"
#include "view/display.h"

#include <cmath>
#include <cstddef>
#include <vector>

// The points of a set gathered by the block each lands in at one zoom, one
// scale and resolution: where many points share each block, one plot then
// stands for all the points of a block.
//
// The display maps x to the anchor column u - xOffset, with u the product
// x * 10^resolution * scale, and y to an anchor row that falls as the
// product v = y * 10^resolution * scale grows. The points whose u have the
// same floor and whose v have the same ceiling form a group: the offsets are
// whole, so the points of a group share a block at every offset but for the
// rare ones where rounding splits them. Each group therefore keeps the
// bounding box of its points. The mapping is monotone in x and in y, so when
// the corners of a box land in one block every point inside does, and one
// plot draws the group exactly; a group that fails this test is drawn point
// by point.
class BlockGroups
{
public:
    // Whether the groups were gathered (or found too many to gather) for this
    // zoom and this many points.
    bool isFor(int resolution, int scale, std::size_t count) const
    {
        return resolution == groupResolution && scale == groupScale && count == groupedCount;
    }
    // Whether there are groups to draw.
    bool any() const { return !groups.empty(); }
    // Gathers the finite points among points [0, count), which lie in bounds,
    // at the zoom of the view, when their groups would number at most
    // mostGroups; else holds none.
    void build(const DataPoint *points, std::size_t count, const PointBox &bounds, const ViewSnapshot &view,
               int resolution, std::size_t mostGroups);
    // Drops the groups and their memory.
    void clear();

    // For every group that may have a point in the box, at the view's zoom:
    // plot(x, y) with a point of the block when all its points land in one,
    // else split(group), with the bounding box of the group.
    template <typename Plot, typename Split>
    void visitGroups(const ViewSnapshot &view, const PointBox &box, Plot plot, Split split) const;

private:
    // The products whose floor (for x) and ceiling (for y) number the groups;
    // they are those of the display's own mapping, in the same order.
    static double columnProduct(float x, const ViewSnapshot &view) { return (double(x) * view.power) * view.scale; }
    static double rowProduct(float y, const ViewSnapshot &view) { return (double(y) * view.power) * view.scale; }
    double firstColumn(float x, const ViewSnapshot &view) const { return std::floor(columnProduct(x, view)) - left; }
    double firstRow(float y, const ViewSnapshot &view) const { return std::ceil(rowProduct(y, view)) - bottom; }

    int groupResolution = 0;
    int groupScale = 0;
    std::size_t groupedCount = 0;
    // The floor of u and the ceiling of v of the first group.
    double left = 0.0;
    double bottom = 0.0;
    std::size_t columns = 0;
    std::size_t rows = 0;
    // Row by row; an empty box (left above right) marks a group without points.
    std::vector<PointBox> groups;
};

template <typename Plot, typename Split>
void BlockGroups::visitGroups(const ViewSnapshot &view, const PointBox &box, Plot plot, Split split) const
{
    if (groups.empty() || !(box.left <= box.right && box.bottom <= box.top))
        return;
    // The groups that the box's products fall in, as offsets into the grid.
    const auto clamp = [](double at, std::size_t count) {
        return at <= 0.0 ? std::size_t(0) : at >= double(count - 1) ? count - 1 : std::size_t(at);
    };
    const double fromColumn = firstColumn(box.left, view);
    const double toColumn = firstColumn(box.right, view);
    const double fromRow = firstRow(box.bottom, view);
    const double toRow = firstRow(box.top, view);
    if (toColumn < 0.0 || fromColumn > double(columns - 1) || toRow < 0.0 || fromRow > double(rows - 1))
        return;
    const std::size_t lastColumn = clamp(toColumn, columns);
    const std::size_t lastRow = clamp(toRow, rows);
    for (std::size_t row = clamp(fromRow, rows); row <= lastRow; ++row) {
        const PointBox *line = groups.data() + row * columns;
        for (std::size_t column = clamp(fromColumn, columns); column <= lastColumn; ++column) {
            const PointBox &group = line[column];
            if (!(group.left <= group.right))
                continue;
            if (std::trunc(anchorColumn(double(group.left), view)) == std::trunc(anchorColumn(double(group.right), view))
                && std::trunc(anchorRow(double(group.bottom), view)) == std::trunc(anchorRow(double(group.top), view)))
                plot(group.left, group.bottom);
            else
                split(group);
        }
    }
}

#endif // BLOCKGROUPS_H
