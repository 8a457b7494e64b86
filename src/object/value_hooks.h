#pragma once
// The object runtime's side of value/object_hooks.h.

// Installs the object runtime's hooks into the value core: the write
// barrier, the callable test, ToNumber and an object's text. It runs by
// itself as the program starts. Every program that links the engine names
// it on its link line (src/object/CMakeLists.txt), so the file that holds
// it is always linked and the hooks are never left at their defaults
// while objects exist.
extern "C" void InstallObjectValueHooks();
