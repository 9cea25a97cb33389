#ifndef POINTDATA_H
#define POINTDATA_H

#include "objects/datapoint.h"
#include "objects/displayobject.h"
#include "objects/pointset/blockgroups.h"
#include "objects/pointset/pointindex.h"

#include <vector>

class WorkControl;
struct ViewSnapshot;

// A set of points read from a CSV point file, plotted in white.
class PointData : public DisplayObject
{
public:
    PointData();
    ~PointData() override;

    // Plots every point that lands on the raster, whatever the order of the
    // points. The first frame indexes the points by place, so that a frame
    // costs what is in view rather than what is loaded. Frames at a zoom
    // also gather them by block, where that pays, and then plot a block
    // once, a word of blocks at a time.
    void render(Display *display) override;

    // Does ahead, on the thread it is called on, what the first frame at the
    // view's zoom would do: indexes the points and gathers them at that
    // zoom, so that no frame has to. A loader calls it before the set joins
    // the scene, while nothing else reads it. Once the control asks it to
    // stop, it ends soon after with the points unindexed, for the first
    // frame to index. The control is told the work's size and progress,
    // which reaches that size when the work ends, whatever part of it the
    // points needed.
    void prepare(const ViewSnapshot &view, int resolution, WorkControl *control);

    // Whether the memory for the points' index was refused, so that they
    // are drawn one by one. The index is not asked for again, frame after
    // frame, until memory may have come free: until a point set has been
    // destroyed since, or the points have moved or doubled.
    bool indexRefused() const { return refusedSize > 0; }

    // Filled by the loader; points are only ever appended.
    std::vector<DataPoint> points;

private:
    // Indexes the points again when they have moved or doubled since they
    // were indexed, or refused an index (then also once a set has been
    // destroyed since); points appended since are drawn one by one.
    void refreshIndex(WorkControl *control = nullptr);
    // Gathers the indexed points at the view's zoom, unless they are
    // already; for a frame, only where that pays in the frame.
    void gather(const ViewSnapshot &view, int resolution, bool forFrame, WorkControl *control = nullptr);

    PointIndex index;
    BlockGroups groups;
    // The zoom of the last frame that put off gathering sparse points.
    BlockGroups::Zoom sparseZoom = {0, 0, 0};
    // The boxes of the points a frame draws from the index, one by one.
    std::vector<PointBox> splitBoxes;
    // The points as they were when indexed.
    const DataPoint *indexedData = nullptr;
    std::size_t indexedSize = 0;
    // The number of points refused an index, none when it was not, and the
    // count of sets destroyed by then.
    std::size_t refusedSize = 0;
    std::size_t refusedAfter = 0;
};

#endif // POINTDATA_H
