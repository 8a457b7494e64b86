#include "runtime/game_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "code/events.h"
#include "code/timeline.h"
#include "config/frame_clock.h"
#include "data/timing.h"
#include "diag/graphics_perf.h"
#include "draw/particles.h"
#include "draw/sprite.h"
#include "diag/profiler.h"
#include "net/async_queue.h"
#include "net/networking.h"
#include "object/gc_collect.h"
#include "render/render_states.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_order.h"
#include "config/services.h"
#include "world/collision_stage.h"
#include "code/game_data.h"
#include "input/input.h"
#include "input/input_dispatch.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "runtime/main_loop.h"
#include "world/object.h"
#include "config/room_change.h"
#include "runtime/run_state.h"
#include "config/run_status.h"
#include "runtime/saved_game.h"
#include "value/array_class.h"

bool g_DoResizeEvent = false;


namespace {

constexpr int kDrawEventResize = 65;
constexpr int kOtherOutsideRoom = 0;
constexpr int kOtherBoundary = 1;
constexpr int kOtherOutsideView0 = 40;  // + the view number
constexpr int kOtherBoundaryView0 = 50;

// True when an instance takes part in a pass stamped `stamp`.
bool TakesPart(const CInstance* instance, int64_t stamp)
{
    return !instance->i_marked && !instance->i_deactivated && instance->i_createcounter <= stamp;
}

// Calls fn(instance) for every instance of every object listed for the
// event (type, number), in list order and then in each object's instance
// order, skipping those that take no part in the pass stamped `stamp`. The
// next node is taken before fn runs, so fn may make instances (they go to
// the end of their object's list and the stamp skips them).
template <typename Fn>
void ForInstancesWithEvent(int type, int number, int64_t stamp, Fn&& fn)
{
    const int count = obj_numb_event[type][number];
    const int32_t* objects = obj_has_event[type][number].objects;
    for (int k = 0; k < count; ++k) {
        CObjectZV* object = Object_Data(objects[k]);
        if (object == nullptr) continue;
        for (auto* node = object->m_instances.m_pFirst; node != nullptr;) {
            auto* next = node->m_pNext;
            CInstance* instance = node->m_pObj;
            if (instance != nullptr && TakesPart(instance, stamp)) fn(instance);
            node = next;
        }
    }
}

// The same as one pass of its own.
template <typename Fn>
void ForInstancesWithEvent(int type, int number, Fn&& fn)
{
    ForInstancesWithEvent(type, number, GameStep_BeginPass(), std::forward<Fn>(fn));
}

// True when the step must stop: a room change is pending.
bool RoomChangePending()
{
    return New_Room != -1;
}

// Whether the instance is tested by its box (it has a sprite or a mask)
// rather than by its point.
bool HasBox(CInstance* instance)
{
    return instance->i_spriteindex >= 0 || instance->i_maskindex >= 0;
}

const CInstanceBox& Box(CInstance* instance)
{
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(true);
    return instance->i_bbox;
}

bool OutsideRoom(CInstance* instance, const CRoom* room)
{
    if (HasBox(instance)) {
        const CInstanceBox& b = Box(instance);
        return b.right < 0 || b.left > room->m_Width || b.bottom < 0 || b.top > room->m_Height;
    }
    return instance->i_x < 0 || instance->i_x > room->m_Width || instance->i_y < 0 ||
           instance->i_y > room->m_Height;
}

bool OnBoundary(CInstance* instance, const CRoom* room)
{
    if (HasBox(instance)) {
        const CInstanceBox& b = Box(instance);
        const bool inside = b.left >= 0 && b.right <= room->m_Width && b.top >= 0 && b.bottom <= room->m_Height;
        return !inside;
    }
    return OutsideRoom(instance, room);
}

// What the view events test against, worked out once per step for each
// view: the view's rectangle and, for a turned view, its four corners
// (bottom-left, bottom-right, top-right, top-left on screen) and the edges
// between them. `rotated` is 0 for an axis-aligned view.
struct ViewArea {
    bool active = false;  // the room's views are on and this one is visible
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    float px[4] = {}, py[4] = {};
    float ex[4] = {}, ey[4] = {};
    float rotated = 0.0f;
};

void SetCorners(ViewArea& area, const float (&xs)[4], const float (&ys)[4])
{
    for (int k = 0; k < 4; ++k) {
        area.px[k] = xs[k];
        area.py[k] = ys[k];
    }
    for (int k = 0; k < 4; ++k) {
        area.ex[k] = area.px[(k + 1) % 4] - area.px[k];
        area.ey[k] = area.py[(k + 1) % 4] - area.py[k];
    }
}

ViewArea LegacyViewArea(const CViewZV& view)
{
    ViewArea area;
    area.active = true;
    const float x = view.m_xview, y = view.m_yview, w = view.m_wview, h = view.m_hview;
    // The test is signed: a view turned the other way counts as not turned.
    if (view.m_angle <= 0.0001f) {
        area.left = static_cast<int32_t>(std::lrint(x));
        area.top = static_cast<int32_t>(std::lrint(y));
        area.right = static_cast<int32_t>(std::lrint(x + w));
        area.bottom = static_cast<int32_t>(std::lrint(y + h));
        const float l = static_cast<float>(area.left), t = static_cast<float>(area.top);
        const float r = static_cast<float>(area.right), b = static_cast<float>(area.bottom);
        SetCorners(area, {l, r, r, l}, {b, b, t, t});
        return area;
    }
    // The view shows the room turned by its angle, so the part of the room
    // it sees is its rectangle turned the other way about its centre.
    const float radians = view.m_angle * (-3.14159265f / 180.0f);
    const float s = std::sin(radians), c = std::cos(radians);
    const float cx = x + w / 2.0f, cy = y + h / 2.0f;
    const float hw = w / 2.0f, hh = h / 2.0f;
    const float xs[4] = {cx + (-hw * c + hh * s), cx + (hw * c + hh * s), cx + (hw * c - hh * s),
                         cx + (-hw * c - hh * s)};
    const float ys[4] = {cy + (hw * s + hh * c), cy + (-hw * s + hh * c), cy + (-hw * s - hh * c),
                         cy + (hw * s - hh * c)};
    SetCorners(area, xs, ys);
    area.left = static_cast<int32_t>(std::min({xs[0], xs[1], xs[2], xs[3]}));
    area.right = static_cast<int32_t>(std::max({xs[0], xs[1], xs[2], xs[3]}));
    area.top = static_cast<int32_t>(std::min({ys[0], ys[1], ys[2], ys[3]}));
    area.bottom = static_cast<int32_t>(std::max({ys[0], ys[1], ys[2], ys[3]}));
    area.rotated = view.m_angle;
    return area;
}

// The areas of the current room's views; none is active unless the room's
// views are on.
std::array<ViewArea, CRoom::kSlots> ViewAreas(const CRoom* room)
{
    std::array<ViewArea, CRoom::kSlots> areas{};
    if (!room->m_EnableViews) return areas;
    for (int v = 0; v < CRoom::kSlots; ++v) {
        const CViewZV& view = room->m_Views[v];
        if (!view.m_visible) continue;
        if (g_isOrvex) {
            // A layer-based game's view looks through its camera. The camera
            // manager makes no cameras yet, so every camera id names a
            // missing camera: the empty rectangle at the origin.
            areas[v].active = true;
        } else {
            areas[v] = LegacyViewArea(view);
        }
    }
    return areas;
}

// The cross product of edge k with the point: above 0 when the point lies
// outside that edge.
float EdgeSide(const ViewArea& area, int k, float x, float y)
{
    return area.ex[k] * (y - area.py[k]) - area.ey[k] * (x - area.px[k]);
}

void BoxCorners(const CInstanceBox& b, float (&xs)[4], float (&ys)[4])
{
    const float l = static_cast<float>(b.left), t = static_cast<float>(b.top);
    const float r = static_cast<float>(b.right), bo = static_cast<float>(b.bottom);
    xs[0] = l, ys[0] = t;
    xs[1] = r, ys[1] = t;
    xs[2] = r, ys[2] = bo;
    xs[3] = l, ys[3] = bo;
}

bool BoxBeyondRectangle(const CInstanceBox& b, const ViewArea& area)
{
    return b.right < area.left || b.left > area.right || b.bottom < area.top || b.top > area.bottom;
}

// True when all four corners lie on the outer side of one edge.
bool BoxBeyondAnEdge(const CInstanceBox& b, const ViewArea& area)
{
    float xs[4], ys[4];
    BoxCorners(b, xs, ys);
    for (int k = 0; k < 4; ++k) {
        bool all = true;
        for (int i = 0; i < 4 && all; ++i) all = EdgeSide(area, k, xs[i], ys[i]) >= 0.0f;
        if (all) return true;
    }
    return false;
}

bool OutsideView(CInstance* instance, const ViewArea& area)
{
    if (HasBox(instance)) {
        const CInstanceBox& b = Box(instance);
        return BoxBeyondRectangle(b, area) || (area.rotated != 0.0f && BoxBeyondAnEdge(b, area));
    }
    const float x = instance->i_x, y = instance->i_y;
    if (x < area.left || x > area.right || y < area.top || y > area.bottom) return true;
    if (area.rotated == 0.0f) return false;
    for (int k = 0; k < 4; ++k)
        if (EdgeSide(area, k, x, y) > 0.0f) return true;
    return false;
}

// Only a box can lie on a view's boundary: partly inside and partly out.
bool OnViewBoundary(CInstance* instance, const ViewArea& area)
{
    if (!HasBox(instance)) return false;
    const CInstanceBox& b = Box(instance);
    if (BoxBeyondRectangle(b, area)) return false;
    if (area.rotated == 0.0f) {
        const bool inside = b.right < area.right && b.left > area.left && b.bottom < area.bottom && b.top > area.top;
        return !inside;
    }
    if (BoxBeyondAnEdge(b, area)) return false;
    float xs[4], ys[4];
    BoxCorners(b, xs, ys);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            if (EdgeSide(area, k, xs[i], ys[i]) > 0.0f) return true;
    return false;
}

}  // namespace

int64_t GameStep_BeginPass()
{
    return CInstance::ms_CurrentCreateCounter++;
}

void Run_ResizeEvent(int /*width*/, int /*height*/)
{
    g_DoResizeEvent = true;
}

void ProcessActivateDeactveLists()
{
    if (Run_Room != nullptr) Run_Room->UpdateActive();
    g_InstanceActivateDeactive.setLength(0);
}

void ChangeInstanceTypes()
{
    // RelinkObjectTypes never queues an object change itself, so the count
    // read once is the whole queue.
    const int count = g_InstanceChangeArray.Count();
    for (int i = 0; i < count; ++i) {
        CInstance* instance = g_InstanceChangeArray[i];
        if (instance != nullptr) instance->RelinkObjectTypes();
    }
    g_InstanceChangeArray.setLength(0);
}

void ChangeInstanceDepths()
{
    CRoom* room = Run_Room;
    const int count = g_InstanceChangeDepth.Count();
    if (room != nullptr) {
        // Unlink every queued instance first, then insert them again in
        // queue order, so equal depths end up in queue order.
        for (int i = 0; i < count; ++i) {
            CInstance* instance = g_InstanceChangeDepth[i];
            if (instance != nullptr && !instance->i_deactivated) room->m_Active.Remove(instance);
        }
        for (int i = 0; i < count; ++i) {
            CInstance* instance = g_InstanceChangeDepth[i];
            if (instance != nullptr && !instance->i_deactivated) room->InsertInstance(instance);
        }
    }
    g_InstanceChangeDepth.setLength(0);
}

void UpdateActiveLists()
{
    if (g_bProfile) g_Profiler.Push(6, 7);
    if (g_InstanceActivateDeactive.Count() != 0) ProcessActivateDeactveLists();
    if (g_InstanceChangeArray.Count() != 0) ChangeInstanceTypes();
    if (g_InstanceChangeDepth.Count() != 0) ChangeInstanceDepths();
    if (g_bProfile) g_Profiler.Pop();
}

void HandleStep(int number)
{
    if (number < 0 || number >= kObjectEventNumbers) return;
    if (g_bProfile) g_Profiler.Push(6, 4);
    ForInstancesWithEvent(EVENT_STEP, number, [number](CInstance* instance) { Perform_Event(instance, instance, EVENT_STEP, number); });
    if (g_bProfile) g_Profiler.Pop();
}

void HandleAlarm()
{
    if (g_bProfile) g_Profiler.Push(6, 8);
    for (int alarm = 0; alarm < CInstance::kAlarmCount; ++alarm) {
        ForInstancesWithEvent(EVENT_ALARM, alarm, [alarm](CInstance* instance) {
            int value = instance->GetTimer(alarm);
            if (value < 0) return;
            instance->SetTimer(alarm, --value);
            if (value == 0) Perform_Event(instance, instance, EVENT_ALARM, alarm);
        });
    }
    if (g_bProfile) g_Profiler.Pop();
}

void HandleTimeLine()
{
    if (Run_Room == nullptr) return;
    // The next link is taken first: a moment may destroy or create instances.
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr;) {
        CInstance* next = instance->i_next;
        if (!instance->i_marked && !instance->i_deactivated) TimeLine_StepInstance(instance);
        instance = next;
    }
}

void HandleOther()
{
    if (g_bProfile) g_Profiler.Push(6, 10);
    CRoom* room = Run_Room;
    if (room != nullptr) {
        ForInstancesWithEvent(EVENT_OTHER, kOtherOutsideRoom, [room](CInstance* instance) {
            const bool outside = OutsideRoom(instance, room);
            // Once per exit: the flag keeps the state seen last.
            if (outside && !instance->i_outsideroom) {
                instance->i_outsideroom = 1;
                Perform_Event(instance, instance, EVENT_OTHER, kOtherOutsideRoom);
            } else {
                instance->i_outsideroom = outside ? 1 : 0;
            }
        });
        ForInstancesWithEvent(EVENT_OTHER, kOtherBoundary, [room](CInstance* instance) {
            if (OnBoundary(instance, room)) Perform_Event(instance, instance, EVENT_OTHER, kOtherBoundary);
        });

        // The view events: each of the two is one pass over all views.
        const std::array<ViewArea, CRoom::kSlots> areas = ViewAreas(room);
        const int64_t outsideStamp = GameStep_BeginPass();
        for (int v = 0; v < CRoom::kSlots; ++v) {
            if (!areas[v].active) continue;
            const int number = kOtherOutsideView0 + v;
            ForInstancesWithEvent(EVENT_OTHER, number, outsideStamp, [&areas, v, number](CInstance* instance) {
                if (OutsideView(instance, areas[v])) Perform_Event(instance, instance, EVENT_OTHER, number);
            });
        }
        const int64_t boundaryStamp = GameStep_BeginPass();
        for (int v = 0; v < CRoom::kSlots; ++v) {
            if (!areas[v].active) continue;
            const int number = kOtherBoundaryView0 + v;
            ForInstancesWithEvent(EVENT_OTHER, number, boundaryStamp, [&areas, v, number](CInstance* instance) {
                if (OnViewBoundary(instance, areas[v])) Perform_Event(instance, instance, EVENT_OTHER, number);
            });
        }
    }
    if (g_bProfile) g_Profiler.Pop();
}

namespace {

// Raises the asynchronous "other" event `number` on every instance whose
// object handles it; numbers outside 60 .. 75, and 65, 66 and 68, raise
// nothing.
void HandleWebEvent(int number)
{
    if (number < 60 || number > 75 || number == 65 || number == 66 || number == 68) return;
    ForInstancesWithEvent(EVENT_OTHER, number, [number](CInstance* instance) {
        Perform_Event_Object_ASync(instance, instance, instance->i_objindex, EVENT_OTHER, number);
    });
}

}  // namespace

namespace {

// The network event runs at once, inside the poll, on every instance whose
// object handles other event 68; data events skip the event gate.
void HandleNetworkEvent(bool asynchronous)
{
    ForInstancesWithEvent(EVENT_OTHER, kNetworkEventNumber, [asynchronous](CInstance* instance) {
        if (asynchronous) Perform_Event_Object_ASync(instance, instance, instance->i_objindex, EVENT_OTHER, kNetworkEventNumber);
        else Perform_Event(instance, instance, EVENT_OTHER, kNetworkEventNumber);
    });
}

}  // namespace

void GameStep_InstallNetworkEvent()
{
    SetNetworkEventRaise(HandleNetworkEvent);
}

// Completed asynchronous requests become their events, in list order.
void HandleAsyncEvents()
{
    AsyncQueue_Deliver(HandleWebEvent);
}

void HandleJoystick() {}

void HandleDraw()
{
    Draw_Room();
}

// The order of the stages is fixed: after each stage the queued instance
// changes are applied, and a pending room change ends the step (the frame
// acts on it afterwards).
void DoAStep()
{
    const int64_t now = Timing_Time();
    g_ZVL_DeltaTime = now - g_ZVL_LastTime;
    g_ZVL_LastTime = now;

    // The generational collector; it does nothing unless the game turned
    // the collector on.
    GraphicsPerf::Push(0xFF808080u, "Garbage Collector");
    DoGenerationalGC();
    GraphicsPerf::Pop();

    // Whatever changed OpenGL behind the state cache since the last step is
    // put back to the cached states before any event draws.
    g_States.Force();
    // A saved game asked for during the last step replaces the world now,
    // while no stage walks the instance lists.
    Check_LoadGameState();

    GraphicsPerf::Push(0xFF00FF00u, "IO&Quix");
    IO_Start_Step();  // this step's keyboard and mouse states
    Services_StepUpkeep();
    GraphicsPerf::Pop();

    GraphicsPerf::Push(0xFF0000FFu, "Update");
    auto check = [] {
        UpdateActiveLists();
        if (!RoomChangePending()) return false;
        GraphicsPerf::Pop();
        return true;
    };

    if (g_DoResizeEvent) {
        g_DoResizeEvent = false;
        if (Run_Room != nullptr) Run_Room->RemoveMarked();
        Perform_Event_All(EVENT_DRAW, kDrawEventResize);
        if (Run_Room != nullptr) Run_Room->RemoveMarked();
    }

    // Previous positions and image animation; note what later stages need.
    bool anyTimeline = false;
    bool anyPath = false;
    if (Run_Room != nullptr) {
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr;) {
            CInstance* next = instance->i_next;
            instance->i_xprevious = instance->i_x;
            instance->i_yprevious = instance->i_y;
            instance->i_pathpositionprevious = instance->i_pathposition;
            Instance_Animate(instance);
            if (instance->i_timelinerunning) anyTimeline = true;
            if (instance->i_pathindex >= 0) anyPath = true;
            instance = next;
        }
        Run_Room->UpdateLayers();
    }

    HandleStep(1);
    if (check()) return;
    ProcessNetworking(HandleNetworkEvent);
    if (check()) return;
    if (anyTimeline) HandleTimeLine();
    if (check()) return;
    HandleAlarm();
    if (check()) return;
    HandleKeyboard();
    if (check()) return;
    HandleJoystick();
    if (check()) return;
    HandleMouse();
    if (check()) return;
    HandleStep(0);
    if (check()) return;
    const bool physicsStepped = HandleInstanceMovement(anyPath);
    if (check()) return;
    HandleOther();
    if (check()) return;
    HandleAsyncEvents();
    if (check()) return;
    if (!physicsStepped) HandleCollision();
    if (check()) return;
    HandleStep(2);
    if (check()) return;
    ParticleSystem_UpdateAll();
    GraphicsPerf::Pop();

    GraphicsPerf::Push(0xFF00FFFFu, "Draw");
    if (Run_Room != nullptr) Run_Room->RemoveMarked();
    if (Draw_Automatic) {
        HandleDraw();
        UpdateActiveLists();
    }
    GraphicsPerf::Pop();

    GraphicsPerf::Push(0xFF008080u, "Scroll");
    if (Run_Room != nullptr) Run_Room->ScrollBackground();
    UpdateActiveLists();
    ++Cursor_Subimage;
    GraphicsPerf::Pop();
}
