#ifndef VIEWMAPPING_H
#define VIEWMAPPING_H

// The view as the world-to-pixel rule reads it, each field widened to double.
struct ViewSnapshot
{
    double power; // 10^resolution
    double scale;
    double xOffset;
    double yOffset;
    double width;
    double height;
};

// The world-to-pixel rule: the raster column and row, before truncation, of
// the top-left pixel of the block that world point (x, y) is drawn as. The
// operations run in exactly the order of the parentheses, the order of the
// straightforward mapping that every drawn pixel is compared with; that order
// is kept rather than proven harmless to change. (+ (-1.0) is the same as
// - 1.0 in floating point.) With a scale of 1 the product by the scale is
// exact, so ScaleOne leaves it out: the one-pixel path, which plots most
// points, then costs a multiplication less a coordinate. The coordinate
// times the power of ten and the scale, the product both mappings begin
// with, is the block grid's own coordinate: anchors lie a whole offset from
// it.
template <bool ScaleOne = false>
inline double scaledCoordinate(double v, const ViewSnapshot &view)
{
    return ScaleOne ? v * view.power : (v * view.power) * view.scale;
}

template <bool ScaleOne = false>
inline double anchorColumn(double x, const ViewSnapshot &view)
{
    return scaledCoordinate<ScaleOne>(x, view) - view.xOffset;
}

template <bool ScaleOne = false>
inline double anchorRow(double y, const ViewSnapshot &view)
{
    return (view.height + (view.yOffset - scaledCoordinate<ScaleOne>(y, view))) + (-1.0);
}

#endif // VIEWMAPPING_H
