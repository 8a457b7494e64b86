#include "net/networking.h"

// Sockets are not written yet, so none can be open.
void QuitNetworkingFunctions() {}
