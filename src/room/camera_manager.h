#pragma once
// The camera manager: the cameras of the running room and the camera
// built-ins. Cameras are not made yet (they come with the room views); what
// exists is the manager itself, so start-up and loading can call it.

class CCameraManager {
public:
    // Registers the camera built-ins. None is written yet, so nothing is
    // registered; start-up calls it at its fixed place after the modules.
    static void SetupZVLFunctions();
    // Destroys every camera. There are none yet.
    void Clean();
};

// The one camera manager.
extern CCameraManager g_CM;
