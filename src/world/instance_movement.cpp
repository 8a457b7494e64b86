#include <cmath>

#include "code/events.h"
#include "diag/profiler.h"
#include "room/room.h"
#include "value/degrees.h"
#include "world/instance.h"
#include "world/instance_physics_hooks.h"
#include "world/path.h"

namespace {

constexpr int kEndOfPathEvent = 8;

// The path of an instance while it can be followed: it exists and has a
// length.
CPath* FollowedPath(int index)
{
    CPath* path = Path_Data(index);
    return path != nullptr && path->GetPathLength() > 0 ? path : nullptr;
}

}  // namespace

void CInstance::Assign_Path(int path, float speed, float scale, float orientation, bool relative, int endAction)
{
    i_pathindex = path;
    if (path < 0) return;
    const CPath* p = FollowedPath(path);
    if (p == nullptr) {
        i_pathindex = -1;
        return;
    }
    i_pathspeed = speed;
    i_pathposition = speed < 0 ? 1.0f : 0.0f;
    i_pathpositionprevious = i_pathposition;
    i_pathscale = scale;
    if (scale < 0) {
        i_pathindex = -1;
        return;
    }
    i_pathorientation = orientation;
    i_pathend = endAction;
    if (relative) {
        i_pathxstart = i_x;
        i_pathystart = i_y;
        return;
    }
    const float at = speed < 0 ? 1.0f : 0.0f;
    SetPosition(p->XPosition(at), p->YPosition(at));
    i_pathxstart = p->XPosition(0);
    i_pathystart = p->YPosition(0);
}

bool CInstance::Adapt_Path()
{
    const CPath* path = FollowedPath(i_pathindex);
    if (path == nullptr) return false;
    const float length = path->GetPathLength();
    float e = i_pathposition + (path->Speed(i_pathposition) / (i_pathscale * 100.0f)) * i_pathspeed / length;
    i_pathposition = e;

    const float theta = i_pathorientation * kDegToRad;
    const float c = std::cos(theta), s = std::sin(theta);
    bool ended = false;
    if (e >= 1 || e <= 0 || std::isnan(e)) {
        ended = i_pathspeed != 0;
        // A position of exactly 0 counts as past the end; a non-number as
        // past the start.
        const bool pastEnd = e >= 0;
        switch (i_pathend) {
        case 0:
            if (i_pathspeed > 0) {
                i_pathposition = 1;
                i_pathindex = -1;
            } else if (i_pathspeed < 0) {
                i_pathposition = 0;
                i_pathindex = -1;
            }
            break;
        case 1:
            i_pathposition = pastEnd ? e - 1 : e + 1;
            break;
        case 2: {
            // Carry on from here: the path moves on by its own end-to-start
            // offset, turned and scaled as the instance follows it.
            const float px = path->XPosition(1) - path->XPosition(0);
            const float py = path->YPosition(1) - path->YPosition(0);
            const float dx = (s * py + c * px) * i_pathscale;
            const float dy = (c * py - s * px) * i_pathscale;
            if (pastEnd) {
                i_pathxstart += dx;
                i_pathystart += dy;
                i_pathposition = e - 1;
            } else {
                i_pathxstart -= dx;
                i_pathystart -= dy;
                i_pathposition = e + 1;
            }
            break;
        }
        case 3:
            if (pastEnd) {
                i_pathposition = 2 - e;
                i_pathspeed = -std::fabs(i_pathspeed);
            } else {
                i_pathposition = -e;
                i_pathspeed = std::fabs(i_pathspeed);
            }
            break;
        default:
            i_pathposition = 1;
            i_pathindex = -1;
            break;
        }
    }

    float x, y, speed;
    path->GetPosition(i_pathposition, &x, &y, &speed);
    const float px = x - path->XPosition(0);
    const float py = y - path->YPosition(0);
    const float tx = (s * py + c * px) * i_pathscale + i_pathxstart;
    const float ty = (c * py - s * px) * i_pathscale + i_pathystart;
    // The step towards the target gives the heading; the instance itself
    // carries no velocity while on the path.
    if (tx - i_x != i_hspeed) {
        i_hspeed = tx - i_x;
        Compute_Speed1();
    }
    if (ty - i_y != i_vspeed) {
        i_vspeed = ty - i_y;
        Compute_Speed1();
    }
    if (i_speed != 0) {
        i_speed = 0;
        i_hspeed = 0;
        i_vspeed = 0;
        MarkBoxDirty();
    }
    SetPosition(tx, ty);
    return ended;
}

bool HandleInstanceMovement(bool anyPath)
{
    if (g_InstancePhysicsHooks.stepRoomWorld != nullptr && g_InstancePhysicsHooks.stepRoomWorld(anyPath)) return true;
    if (g_bProfile) g_Profiler.Push(6, 5);
    // The pass stamp: instances created during this pass do not raise End
    // Of Path in it.
    const int64_t stamp = CInstance::ms_CurrentCreateCounter++;
    if (Run_Room != nullptr) {
        // The next link is read first: event code run from here may change
        // the list. Marked instances still in the list move too.
        CInstance* next = nullptr;
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr; instance = next) {
            next = instance->i_next;
            instance->Adapt_Speed();
            if (instance->i_pathindex >= 0 && instance->Adapt_Path() && instance->i_createcounter <= stamp)
                Perform_Event(instance, instance, EVENT_OTHER, kEndOfPathEvent);
            instance->SetPosition(instance->i_x + instance->i_hspeed, instance->i_y + instance->i_vspeed);
        }
    }
    if (g_bProfile) g_Profiler.Pop();
    return false;
}
