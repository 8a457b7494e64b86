#pragma once
// The workshop and achievements service. Its client library is not present
// on this platform, so the service is never initialised.

// Shuts the service down at the end of a game.
void Steam_Shutdown();
