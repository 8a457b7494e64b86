#pragma once
// The object runtime's hook built-ins: names that begin and end with two at
// signs, which compiled code and byte code call through the built-in table
// for what they have no instruction of their own.

// Registers the hooks that exist, in their fixed order; the service area's
// registration ends with it, so the hooks follow the service built-ins.
void InitJavaScriptFunctions();
