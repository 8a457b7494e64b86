#include "ashen/api.h"

#include "value/builtins_random_math.h"
#include "value/conversion.h"

using namespace ashen;

namespace {

// The value truncated to a whole number and put on the grid of size: the
// multiple of size at or below it (size is a power of two).
QXRValue Snap(const QXRValue& value, const QXRValue& size)
{
    const int64_t whole = INT64_RValue(&value);
    const int64_t mask = static_cast<int64_t>(~zvl::Int(size - 1));
    return QXRValue(static_cast<int64_t>(whole & mask));
}

// A probe list along one edge: a point every `spacing` pixels from `start`
// while the index stays below `count`, then `last`.
QXRValue EdgePoints(CInstance* self, CInstance* other, double count, const QXRValue& fixed, const QXRValue& start,
                    const QXRValue& spacing, bool alongX, const QXRValue& lastX, const QXRValue& lastY)
{
    QXRValue list = Array(self, other);
    for (int i = 0; zvl::Less(i, count); ++i) {
        const QXRValue moving = start + i * spacing;
        ElemRef(list, i) = alongX ? Array(self, other, {moving, fixed}) : Array(self, other, {fixed, moving});
    }
    const int end = I(Call(self, other, fn::array_length_1d, {list}));
    ElemRef(list, end) = Array(self, other, {lastX, lastY});
    return list;
}

}  // namespace

// Whether any point of a list lies on a solid cell of a tilemap. Every point
// is visited in order, but once one is solid the tilemap is not read again.
void zvl_Script_tile_collide_at_points(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_tile_collide_at_points");
    zvl::BeginScript(result);
    frame.Line(1);
    const QXRValue tilemap = zvl::Arg(argc, args, 0);
    QXRValue points = zvl::Arg(argc, args, 1);
    QXRValue collided = 0;
    for (int i = 0; zvl::Less(i, Call(self, other, fn::array_length_1d, {points})); ++i) {
        QXRValue point = Elem(points, i);
        if (I(collided) > 0) {
            collided = 1;
        } else {
            const QXRValue cell = Call(self, other, fn::tilemap_get_at_pixel, {tilemap, Elem(point, 0), Elem(point, 1)});
            collided = R(cell) > 0.5 ? 1 : 0;
        }
    }
    zvl::Return(result, collided);
}

// Moves self by the velocity one axis at a time, horizontal first, and
// snaps the box flush against the tile grid where the leading edge lands in
// a solid cell; a blocked component of the caller's velocity array becomes 0.
void zvl_Script_move_and_contact_tiles(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_move_and_contact_tiles");
    zvl::BeginScript(result);
    frame.Line(1);
    const QXRValue tilemap = zvl::Arg(argc, args, 0);
    const QXRValue size = zvl::Arg(argc, args, 1);
    QXRValue velocity = zvl::Arg(argc, args, 2);
    const double epsilon = g_ZVLMathEpsilon;
    auto box = [self](const SLLVMVar& edge) { return Get(self, edge); };

    Set(self, bv::x, Get(self, bv::x) + Elem(velocity, 0));
    // Edge length over size - 1: a box of a whole tile gets one more probe.
    const double rows = QXZVL_abs(R(box(bv::bbox_top)) - R(box(bv::bbox_bottom)) - 1) / (R(size) - 1);
    if (R(Elem(velocity, 0)) > epsilon) {
        const QXRValue edge = box(bv::bbox_right) - 1;
        const QXRValue points = EdgePoints(self, other, rows, edge, box(bv::bbox_top), size, false, edge,
                                           box(bv::bbox_bottom) - 1);
        if (R(Script(zvl_Script_tile_collide_at_points, self, other, {tilemap, points})) > 0.5) {
            Set(self, bv::x, Snap(box(bv::bbox_right), size));
            const QXRValue x = Get(self, bv::x);
            Set(self, bv::x, x - (box(bv::bbox_right) - x));
            Call(self, other, fn::array_set, {velocity, 0, 0});
        }
    } else {
        const QXRValue edge = box(bv::bbox_left);
        const QXRValue points = EdgePoints(self, other, rows, edge, box(bv::bbox_top), size, false, edge,
                                           box(bv::bbox_bottom) - 1);
        if (R(Script(zvl_Script_tile_collide_at_points, self, other, {tilemap, points})) > 0.5) {
            Set(self, bv::x, Snap(box(bv::bbox_left), size));
            const QXRValue x = Get(self, bv::x);
            Set(self, bv::x, x + (size + x - box(bv::bbox_left)));
            Call(self, other, fn::array_set, {velocity, 0, 0});
        }
    }

    Set(self, bv::y, Get(self, bv::y) + Elem(velocity, 1));
    const double columns = QXZVL_abs(R(box(bv::bbox_left)) - R(box(bv::bbox_right)) - 1) / (R(size) - 1);
    if (R(Elem(velocity, 1)) > epsilon) {
        const QXRValue edge = box(bv::bbox_bottom) - 1;
        const QXRValue points = EdgePoints(self, other, columns, edge, box(bv::bbox_left), size, true,
                                           box(bv::bbox_right) - 1, edge);
        if (R(Script(zvl_Script_tile_collide_at_points, self, other, {tilemap, points})) > 0.5) {
            Set(self, bv::y, Snap(box(bv::bbox_bottom), size));
            const QXRValue y = Get(self, bv::y);
            Set(self, bv::y, y - (box(bv::bbox_bottom) - y));
            Call(self, other, fn::array_set, {velocity, 1, 0});
        }
    } else {
        const QXRValue edge = box(bv::bbox_top);
        const QXRValue points = EdgePoints(self, other, columns, edge, box(bv::bbox_left), size, true,
                                           box(bv::bbox_right) - 1, edge);
        if (R(Script(zvl_Script_tile_collide_at_points, self, other, {tilemap, points})) > 0.5) {
            Set(self, bv::y, Snap(box(bv::bbox_top), size));
            const QXRValue y = Get(self, bv::y);
            Set(self, bv::y, y + (size + y - box(bv::bbox_top)));
            Call(self, other, fn::array_set, {velocity, 1, 0});
        }
    }
}
