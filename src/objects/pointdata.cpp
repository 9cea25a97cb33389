#include "objects/pointdata.h"

#include "base/parallel.h"
#include "view/display.h"

#include <algorithm>
#include <atomic>

namespace {

// The point sets destroyed so far: each gives back the memory of its points
// and its index, which a set refused an index may then have.
std::atomic<std::size_t> setsDestroyed{0};

// Sets smaller than this are walked point by point: an index would not pay.
constexpr std::size_t SmallestIndexedSet = 4096;

// The cells of a grid over which the points crowd four or more to a cell.
std::size_t crowdedCells(std::size_t points)
{
    return points / 4;
}

// The most cells of the block grid of a zoom. A frame reads only the words
// of the grid in view, a word for 64 cells, and then stores a pixel for each
// cell that holds a point: gathering pays where the grid holds a point for
// every 32 cells or so, up to a few screens' worth of cells, and wherever the
// points crowd four or more to a cell. The grid takes a bit a cell and two
// floats a column and a row.
std::size_t mostCellsFor(std::size_t points)
{
    constexpr std::size_t FewScreens = std::size_t(1) << 24;
    return std::min(std::max(crowdedCells(points), std::min(points * 32, FewScreens)), std::size_t(256) << 20);
}

PointBox intersection(const PointBox &a, const PointBox &b)
{
    return {std::max(a.left, b.left), std::min(a.right, b.right), std::max(a.bottom, b.bottom),
            std::min(a.top, b.top)};
}

} // namespace

PointData::PointData()
{
    name += QStringLiteral("PointData");
}

PointData::~PointData()
{
    setsDestroyed.fetch_add(1, std::memory_order_relaxed);
}

void PointData::refreshIndex(WorkControl *control)
{
    // A set refused the memory for its index is left as it was, at the
    // cost of its frames alone, until that memory may be had: asked again
    // at every frame, it would keep the frames waiting for a build that
    // fails as before.
    const std::size_t destroyed = setsDestroyed.load(std::memory_order_relaxed);
    const std::size_t since = refusedSize > 0 ? refusedSize : indexedSize;
    const bool moved = points.data() != indexedData || points.size() < since;
    const bool freed = refusedSize > 0 && destroyed != refusedAfter;
    if (!moved && !freed && points.size() < std::max(2 * since, SmallestIndexedSet))
        return;
    indexedData = points.data();
    indexedSize = points.size() >= SmallestIndexedSet ? points.size() : 0;
    refusedSize = 0;
    groups.clear();
    if (indexedSize > 0)
        index.build(points.data(), indexedSize, control);
    else
        index.clear();
    if (stopRequested(control)) {
        // Stopped, with no index: the first frame indexes the points.
        indexedData = nullptr;
        indexedSize = 0;
        return;
    }
    if (index.refused()) {
        refusedSize = indexedSize;
        refusedAfter = destroyed;
    }
    // A set too large to index, or refused the memory, is walked whole.
    if (!index.built())
        indexedSize = 0;
}

void PointData::prepare(const ViewSnapshot &view, int resolution, WorkControl *control)
{
    // A set that is gathered is passed over once more than the index does.
    if (control)
        control->setTotal(points.size() * std::size_t(PointIndex::Passes + 1));
    refreshIndex(control);
    if (indexedSize > 0 && !stopRequested(control))
        gather(view, resolution, false, control);
    // What a set does not need is done as well: the index of a set too
    // small or too large for one, or refused the memory, and the gathering
    // of a set with no index or a zoom whose grid would be too large. The
    // count then ends at the total when the work does.
    if (control && !stopRequested(control) && control->done() < control->total())
        control->addDone(control->total() - control->done());
}

void PointData::gather(const ViewSnapshot &view, int resolution, bool forFrame, WorkControl *control)
{
    const BlockGroups::Zoom zoom = {resolution, int(view.scale), indexedSize};
    if (groups.isFor(zoom))
        return;
    // Points that crowd four or more to a cell are gathered at once: the
    // first frame at their zoom would cost more without. A sparser grid
    // pays for itself only over the frames that follow at the zoom, so the
    // first of them is drawn point by point, at the cost it always had, and
    // the one after it gathers.
    const bool crowded = BlockGroups::cellsAt(index.bounds(), view) <= double(crowdedCells(index.size()));
    if (forFrame && !crowded && !(sparseZoom == zoom)) {
        sparseZoom = zoom;
        groups.clear();
        return;
    }
    groups.build(points.data(), indexedSize, index.bounds(), view, resolution, mostCellsFor(index.size()), control);
}

void PointData::render(Display *display)
{
    PointBox visible;
    if (!display->visibleXRange(&visible.left, &visible.right)
        || !display->visibleYRange(&visible.bottom, &visible.top))
        return;
    refreshIndex();
    const DataPoint *const data = points.data();
    const std::size_t indexed = indexedSize;
    const std::size_t size = points.size();
    const ViewSnapshot view = display->snapshot();
    if (indexed > 0)
        gather(view, display->resolution, true);
    // Every point is the same opaque white, so the order they are plotted in
    // changes no pixel: the runs of gathered cells first, then the points of
    // what the groups leave to be drawn one by one.
    splitBoxes.clear();
    if (groups.any()) {
        display->setBlockWords([&](auto word) {
            groups.draw(view, visible, word,
                        [&](const PointBox &box) { splitBoxes.push_back(intersection(box, visible)); });
        });
    } else if (indexed > 0) {
        splitBoxes.push_back(visible);
    }
    display->setPoints([&](auto plot) {
        const auto plotPoint = [&plot](const DataPoint &p) { plot(p.x, p.y); };
        for (const PointBox &box : splitBoxes)
            index.visitPoints(data, box, plotPoint);
        for (std::size_t i = indexed; i < size; ++i) {
            if (visible.contains(data[i]))
                plotPoint(data[i]);
        }
    });
}
