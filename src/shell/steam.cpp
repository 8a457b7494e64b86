#include "shell/steam.h"

// The service is never initialised here, so there is nothing to shut down.
void Steam_Shutdown() {}
