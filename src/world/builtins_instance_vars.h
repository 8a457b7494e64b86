#pragma once
// Built-in variables of the instance block: the properties of the instance
// a variable is read or written through (position, motion, alarms, flags,
// sprite and image, path, timeline, layer) and a few global values read
// through that block.
#include <cstdint>

#include "code/builtin_variables.h"

// The ds_map of the event being dispatched that event_data returns (the
// skeleton animation event and the gesture events), -1 otherwise.
extern int32_t g_Generic_EventData;

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// The instance block up to timeline_loop: position, motion, identity,
// alarms, drawing, paths and timelines.
void InitInstanceVariables();
// event_data, after async_load (net/builtins_net_vars.h).
void InitEventDataVariable();
// The end of the instance block: display_aa, delta_time, webgl_enabled and
// layer.
void InitInstanceDisplayVariables();
