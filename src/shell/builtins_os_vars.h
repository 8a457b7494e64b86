#pragma once
// The service variables of the platform layer: os_type, os_device,
// os_version, os_browser, browser_width and browser_height (read-only).
class CInstance;
struct RValue;

// Registers the six service variables; the built-in table calls it last.
void InitQuixBuiltInVariables();

bool GET_Quix_GetPlatform(CInstance* self, int arrayIndex, RValue* value);
bool GET_Quix_GetDevice(CInstance* self, int arrayIndex, RValue* value);
bool GET_Quix_GetOSVersion(CInstance* self, int arrayIndex, RValue* value);
bool GET_Quix_GetOSBrowser(CInstance* self, int arrayIndex, RValue* value);
bool GET_Quix_GetBrowserWidth(CInstance* self, int arrayIndex, RValue* value);
bool GET_Quix_GetBrowserHeight(CInstance* self, int arrayIndex, RValue* value);
