/*
 * Sorts points into a grid with one bounding box per group, so that drawing can later replace a
 * whole group by one plot. The grid's origin and size come from the bounds at the given zoom, and
 * the boxes are then filled in parallel.
 */
#include "objects/blockgroups.h"

#include "objects/parallel.h"

#include <algorithm>
#include <limits>

void BlockGroups::clear()
{
    // Swapping with a temporary releases the memory, where groups.clear() would keep the capacity.
    std::vector<PointBox>().swap(groups);
    columns = 0;
    rows = 0;
}

void BlockGroups::build(const DataPoint *points, std::size_t count, const PointBox &bounds,
                        const ViewSnapshot &view, int resolution, std::size_t mostGroups)
{
    clear();
    // Recorded before the early returns, so isFor() also holds for a zoom that got no grid.
    groupResolution = resolution;
    groupScale = int(view.scale);
    groupedCount = count;
    if (!(bounds.left <= bounds.right && bounds.bottom <= bounds.top))
        return;
    // Products from 2.3 to 5.7 have floors 2 and 5, which makes left 2 and width 4.
    left = std::floor(columnProduct(bounds.left, view));
    bottom = std::ceil(rowProduct(bounds.bottom, view));
    const double width = std::floor(columnProduct(bounds.right, view)) - left + 1.0;
    const double height = std::ceil(rowProduct(bounds.top, view)) - bottom + 1.0;
    // Products beyond double (a resolution past its range) span no grid.
    if (!(width >= 1.0 && height >= 1.0 && width * height <= double(mostGroups)))
        return;
    columns = std::size_t(width);
    rows = std::size_t(height);
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    // Inverted infinite boxes let the first point set all four sides through min and max.
    groups.assign(columns * rows, PointBox{Infinity, -Infinity, Infinity, -Infinity});

    // Each part gathers the groups of its own rows, reading every point.
    const int parts = partsFor(count, std::size_t(1) << 22);
    // The row ranges do not overlap, so no two parts write the same box and no lock is needed.
    runInParts(parts, [&](int part) {
        const double firstRowOfPart = double(partStart(rows, parts, part));
        const double endRowOfPart = double(partStart(rows, parts, part + 1));
        for (std::size_t i = 0; i < count; ++i) {
            const DataPoint &p = points[i];
            // NaN and infinite coordinates fail these tests.
            const double row = firstRow(p.y, view);
            if (!(row >= firstRowOfPart && row < endRowOfPart) || !std::isfinite(p.x))
                continue;
            const double column = firstColumn(p.x, view);
            PointBox &group = groups[std::size_t(row) * columns + std::size_t(column)];
            group.left = std::min(group.left, p.x);
            group.right = std::max(group.right, p.x);
            group.bottom = std::min(group.bottom, p.y);
            group.top = std::max(group.top, p.y);
        }
    });
}
