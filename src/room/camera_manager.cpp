#include "room/camera_manager.h"

CCameraManager g_CM;

// The camera built-ins are not written yet: there is nothing to register.
void CCameraManager::SetupZVLFunctions() {}

// No camera is ever made yet, so there is none to destroy.
void CCameraManager::Clean() {}
