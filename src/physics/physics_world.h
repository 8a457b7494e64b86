#pragma once
// The physics world of a room. Worlds are not made yet; what exists is the
// debug switch that the command line and the options file turn on.

class CPhysicsWorld {
public:
    // Turns on the physics debug mode (debug drawing of every world).
    static void SetDebugMode();

    // True once the debug mode is on.
    static bool ms_debugMode;
};
