#pragma once
// Touch actions: the recorded history of each finger, from the step in
// which it goes down until the step after it comes up. A finger is pointer
// device 0..9 with its left button held; its position is the device's raw
// window position. Every sample is also kept in inches (through the
// screen's dots per inch), so gesture thresholds are physical distances.
// Main thread only.
#include <cstdint>

#include "value/linked_list.h"

constexpr int kTouchDevices = 10;
constexpr int kTouchRecords = 64;

// One sample of a finger, taken once per step.
struct TouchRecord {
    int64_t time;  // step time in microseconds
    int32_t x, y;  // raw window position in pixels
    float xInches, yInches;
    float xVelocity, yVelocity;  // inches per second since the record before
};

class CTouchAction {
public:
    CTouchAction();

    // Appends a sample; when the ring is full the oldest one is dropped.
    void AddRecord(int64_t time, int32_t x, int32_t y);
    // The newest record, or null when there is none.
    const TouchRecord* Last() const;
    // The record before the one in `slot`, or null when it is not valid.
    const TouchRecord* Before(const TouchRecord* record) const;
    int ValidCount() const { return (m_head - m_tail + kTouchRecords) % kTouchRecords; }

    int32_t m_touch = -1;
    int32_t m_uid;
    TouchRecord m_start;
    TouchRecord m_records[kTouchRecords];
    int32_t m_head = 0;
    int32_t m_tail = 0;
    bool m_released = false;
    int64_t m_releaseTime = -1;
};

// The live touch actions, in the order their fingers went down; the list
// owns them.
extern SLinkedList<CTouchAction> g_TouchActions;
extern int32_t g_TouchUID;

// Once per step: records every held finger, marks the ones that came up,
// deletes the ones marked in an earlier step, and makes touch actions for
// new fingers.
void UpdateTouchActions(int64_t time);
// A touch action of device `touch` that is not released (uid must match
// too unless it is -1).
bool IsTouchDown(int32_t touch, int32_t uid);
// The first touch action of that device (and uid unless -1), released or
// not; null when there is none.
CTouchAction* GetTouchAction(int32_t touch, int32_t uid);
CTouchAction* GetTouchActionFromUID(int32_t uid);

// The screen's resolution in dots per inch: the display's own, or a fixed
// 96 where the display does not say (a virtual X server). Tests (and a
// platform without the query) pin it with Touch_SetDPI; 0, 0 unpins.
float GetDPIX();
float GetDPIY();
void Touch_SetDPI(float x, float y);
// The raw window position of pointer device 0..10 (0 for any other).
int GetRawMouseX(int device);
int GetRawMouseY(int device);
// A window position on the GUI layer through the screen-to-GUI matrix.
void ConvertRawToGUI(float wx, float wy, float* gx, float* gy);

float ConvertXDPI(float pixels);
float ConvertYDPI(float pixels);
// Length in inches of a pixel vector.
float CalcDistInches(int32_t dx, int32_t dy);
void CalcVelocity(float x0, float y0, float x1, float y1, float dt, float* vx, float* vy);
// A window position in room coordinates (truncated, through `view`, or
// the first view that holds it when view is -1) and on the GUI layer.
void ConvertRawPos(float x, float y, int32_t view, float* roomX, float* roomY, float* guiX, float* guiY);
