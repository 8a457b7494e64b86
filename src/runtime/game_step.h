#pragma once
// The game step: one step of the game world, run once per frame by the
// frame loop (and by single-stepping). It runs every stage of event
// processing in a fixed order, applies the pending instance changes after
// every stage, and stops early as soon as a room change is pending.
#include <cstdint>

class CRoom;

// The next step raises the resize event (set by Run_ResizeEvent).
extern bool g_DoResizeEvent;

// One step of the game (see game_step.cpp for the order of the stages).
void DoAStep();

// Applies the queued activation and object changes to the current room, so
// that the next stage sees every instance in its new place.
void UpdateActiveLists();
// Brings the current room's active and deactivated lists up to date and
// empties the activation queue.
void ProcessActivateDeactveLists();
// Applies the queued object changes and empties that queue.
void ChangeInstanceTypes();

// The event stages of the step. Each raises its event on the instances of
// the objects that have it (their own or inherited), in object order and
// then in the object's instance order; instances that are marked for
// destruction, deactivated, or created during the same pass are skipped.
// Step events: 0 step, 1 begin step, 2 end step.
void HandleStep(int number);
// The twelve alarms: a running alarm counts down and fires when it reaches
// 0; an alarm set to 0 by the game stops (-1) without firing.
void HandleAlarm();
// Time lines of the instances whose time line runs. The moments of a time
// line come with the time line table; until then no time line has any.
void HandleTimeLine();
// The events of the other type that depend on where an instance is:
// outside the room (once per exit), on the room's boundary, and, for each
// visible view of a room whose views are on, outside the view (every step)
// and on the view's boundary (instances with a sprite or mask only).
void HandleOther();
// The events that complete requests of other subsystems.
void HandleAsyncEvents();
// Joysticks raise no events of their own.
void HandleJoystick();
// The draw stage: raises the draw event (8/0) on the instances that have it.
void HandleDraw();

// Hands the network layer the code that runs the network event on the
// instances; the game's start calls it, before any creation event runs.
void GameStep_InstallNetworkEvent();

// Asks for the resize event in the next step (the size is not used).
void Run_ResizeEvent(int width, int height);

// Re-sorts the instances of the depth-change queue into the current room's
// active list (queue order among equal depths) and empties the queue.
void ChangeInstanceDepths();

// Takes the stamp of an event pass: instances whose creation stamp is above
// it were made during the pass and take no part in it.
int64_t GameStep_BeginPass();
