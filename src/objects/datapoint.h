#ifndef DATAPOINT_H
#define DATAPOINT_H

// One point of a point set, as read from its file.
struct DataPoint
{
    float x;
    float y;
};

// A rectangle of the plane, its edges included: the x from left to right and
// the y from bottom to top.
struct PointBox
{
    float left;
    float right;
    float bottom;
    float top;

    // A box with no point in it: left above right, bottom above top.
    static constexpr PointBox empty() { return {1.0f, 0.0f, 1.0f, 0.0f}; }

    bool contains(const DataPoint &p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
    bool contains(const PointBox &b) const
    {
        return b.left >= left && b.right <= right && b.bottom >= bottom && b.top <= top;
    }
    bool meets(const PointBox &b) const
    {
        return b.left <= right && b.right >= left && b.bottom <= top && b.top >= bottom;
    }
};

#endif // DATAPOINT_H
