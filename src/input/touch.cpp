#include "input/touch.h"

#include <cmath>

#include "input/input.h"
#include "platform/platform.h"
#include "room/room_draw.h"
#include "room/view_convert.h"

SLinkedList<CTouchAction> g_TouchActions;
int32_t g_TouchUID = 0;

namespace {

// X's own assumption for a screen that reports no size.
constexpr float kFallbackDPI = 96.0f;
float g_pinnedDPIX = 0.0f;
float g_pinnedDPIY = 0.0f;

bool Held(int device) { return IO_Button_Down(1, device); }

}  // namespace

// ---------------------------------------------------------------------------
// Screen services.

float GetDPIX()
{
    if (g_pinnedDPIX > 0.0f) return g_pinnedDPIX;
    float x = 0.0f, y = 0.0f;
    return platform::GetDisplayDpi(&x, &y) && x > 0.0f ? x : kFallbackDPI;
}

float GetDPIY()
{
    if (g_pinnedDPIY > 0.0f) return g_pinnedDPIY;
    float x = 0.0f, y = 0.0f;
    return platform::GetDisplayDpi(&x, &y) && y > 0.0f ? y : kFallbackDPI;
}

void Touch_SetDPI(float x, float y)
{
    g_pinnedDPIX = x;
    g_pinnedDPIY = y;
}

int GetRawMouseX(int device) { return device >= 0 && device < kIODevices ? g_MousePosX[device] : 0; }
int GetRawMouseY(int device) { return device >= 0 && device < kIODevices ? g_MousePosY[device] : 0; }

void ConvertRawToGUI(float wx, float wy, float* gx, float* gy)
{
    const float* m = g_ScreenToGUITransform.m;
    *gx = m[0] * wx + m[4] * wy + m[12];
    *gy = m[1] * wx + m[5] * wy + m[13];
}

float ConvertXDPI(float pixels) { return pixels / GetDPIX(); }
float ConvertYDPI(float pixels) { return pixels / GetDPIY(); }

float CalcDistInches(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return 0.0f;
    const float x = ConvertXDPI(static_cast<float>(dx));
    const float y = ConvertYDPI(static_cast<float>(dy));
    return std::sqrt(x * x + y * y);
}

void CalcVelocity(float x0, float y0, float x1, float y1, float dt, float* vx, float* vy)
{
    if (dt == 0.0f) {
        *vx = 0.0f;
        *vy = 0.0f;
        return;
    }
    *vx = (x1 - x0) / dt;
    *vy = (y1 - y0) / dt;
}

void ConvertRawPos(float x, float y, int32_t view, float* roomX, float* roomY, float* guiX, float* guiY)
{
    int rx = 0, ry = 0;
    const int wx = static_cast<int>(x);
    const int wy = static_cast<int>(y);
    if (view == -1)
        GR_Window_Views_Convert(wx, wy, &rx, &ry);
    else
        GR_Window_View_Convert(view, wx, wy, &rx, &ry);
    *roomX = static_cast<float>(rx);
    *roomY = static_cast<float>(ry);
    ConvertRawToGUI(x, y, guiX, guiY);
}

// ---------------------------------------------------------------------------
// Touch actions.

CTouchAction::CTouchAction() : m_uid(g_TouchUID++), m_start{-1, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}, m_records{} {}

void CTouchAction::AddRecord(int64_t time, int32_t x, int32_t y)
{
    TouchRecord& r = m_records[m_head];
    r.time = time;
    r.x = x;
    r.y = y;
    r.xInches = static_cast<float>(x) / GetDPIX();
    r.yInches = static_cast<float>(y) / GetDPIY();
    m_head = (m_head + 1) % kTouchRecords;
    if (m_head == m_tail) m_tail = (m_head + 1) % kTouchRecords;
    r.xVelocity = 0.0f;
    r.yVelocity = 0.0f;
    if (const TouchRecord* before = Before(&r)) {
        const float dt = static_cast<float>(time - before->time) * 1e-6f;
        CalcVelocity(before->xInches, before->yInches, r.xInches, r.yInches, dt, &r.xVelocity, &r.yVelocity);
    }
}

const TouchRecord* CTouchAction::Last() const
{
    if (m_head == m_tail) return nullptr;
    return &m_records[(m_head - 1 + kTouchRecords) % kTouchRecords];
}

const TouchRecord* CTouchAction::Before(const TouchRecord* record) const
{
    const int slot = static_cast<int>(record - m_records);
    const int prev = (slot - 1 + kTouchRecords) % kTouchRecords;
    // Valid slots run from the tail up to the head; the one before the
    // tail is not among them.
    if (slot == m_tail) return nullptr;
    const int fromTail = (prev - m_tail + kTouchRecords) % kTouchRecords;
    return fromTail < ValidCount() ? &m_records[prev] : nullptr;
}

void UpdateTouchActions(int64_t time)
{
    g_TouchActions.ForEach([&](CTouchAction* action) {
        if (action->m_released) {
            // Released in an earlier step: the recognisers have seen it.
            g_TouchActions.Remove(action);
            delete action;
            return;
        }
        if (Held(action->m_touch)) {
            action->AddRecord(time, GetRawMouseX(action->m_touch), GetRawMouseY(action->m_touch));
        } else {
            action->m_released = true;
            action->m_releaseTime = time;
        }
    });
    for (int i = 0; i < kTouchDevices; ++i) {
        if (!Held(i) || GetTouchAction(i, -1) != nullptr) continue;
        auto* action = new CTouchAction();
        action->m_touch = i;
        action->AddRecord(time, GetRawMouseX(i), GetRawMouseY(i));
        action->m_start = *action->Last();
        g_TouchActions.Add(action);
    }
}

bool IsTouchDown(int32_t touch, int32_t uid)
{
    for (auto* n = g_TouchActions.First(); n != nullptr; n = n->m_pNext) {
        const CTouchAction* a = n->m_pObj;
        if (a->m_touch == touch && !a->m_released && (uid == -1 || a->m_uid == uid)) return true;
    }
    return false;
}

CTouchAction* GetTouchAction(int32_t touch, int32_t uid)
{
    for (auto* n = g_TouchActions.First(); n != nullptr; n = n->m_pNext) {
        CTouchAction* a = n->m_pObj;
        if (a->m_touch == touch && (uid == -1 || a->m_uid == uid)) return a;
    }
    return nullptr;
}

CTouchAction* GetTouchActionFromUID(int32_t uid)
{
    for (auto* n = g_TouchActions.First(); n != nullptr; n = n->m_pNext)
        if (n->m_pObj->m_uid == uid) return n->m_pObj;
    return nullptr;
}
