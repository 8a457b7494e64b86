/*
 * Latches a raised pause in two flags, so one update publishes it for a step and the following
 * update withdraws it unless raised again.
 */
#include "input/input_pause.h"

#include "value/console.h"

bool g_OSPauseEvent = false;
bool g_OSPauseEventRaised = false;

void RaiseOSPauseEvent()
{
    g_OSPauseEventRaised = true;
}

void UpdateOSEvents()
{
    if (g_OSPauseEventRaised) {
        dbg_csol->Output("%s", "Pause event has been registered for this frame\n");
        g_OSPauseEvent = true;
        g_OSPauseEventRaised = false;
    } else if (g_OSPauseEvent) {
        dbg_csol->Output("%s", "Pause event has been unregistered\n");
        g_OSPauseEvent = false;
    }
}
