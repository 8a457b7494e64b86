#pragma once
// The gesture_* built-ins: the recognisers' settings.
// Registers them; the interaction area calls it last, for games of the
// newer data format only.
void AddGestureFunctions();
