#pragma once
// The platform-service built-ins: device and system information, the
// display and GUI layer, device input, the application surface, and the
// names of services and other platforms this runner answers for without
// having them.
class CInstance;
struct RValue;

// Registers every service name in its fixed order.
void InitQuixFunctions();
// The services' per-step upkeep, right after the step's input is sampled.
void UpdateQuixFunctions();
// The body behind every built-in of another platform: -1, silently.
void F_Platform_Function_Not_Supported(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
