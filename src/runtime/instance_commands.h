#pragma once
// Commands on instances that game code and the actions share.
class CInstance;

// Destroys an instance: once only, it runs the destroy and clean-up events
// and marks the instance; the room deletes marked instances at its next
// removal point. Null does nothing.
void Command_Destroy(CInstance* instance);

// Changes an instance into another object (instance_change). An object
// that does not exist is reported (not fatal) and nothing changes; the
// instance's own object changes nothing. With performEvents the old
// object's destroy (unless already destroyed) and clean-up events run
// before the change and the new object's pre-create and create events
// after it. The move between the objects' instance lists waits for the
// step (CInstance::ChangeObjectIndex).
void Command_Change(CInstance* instance, int object, bool performEvents);
