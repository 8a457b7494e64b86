#pragma once
// The local motion planners: a linear one that steps straight at a goal and
// stops when blocked, and a potential-field one that also tries directions
// ever further to either side within a limit on turning per step. Both can
// run ahead on the instance's own state to write the whole route into a
// path, leaving the instance where it was. Directions are degrees, 0 right,
// growing counter-clockwise on screen. Obstacles: object -3 means every
// instance (solid ones only unless all is set); any other value an object
// or instance id. Main thread only.
class CInstance;
class CPath;

// The potential-field settings, shared by every instance for the whole run.
namespace Motion_Potential {
extern float Pot_Maxrot;  // largest turn per step, degrees
extern float Pot_Step;    // between two tried directions on one side, degrees
extern float Pot_Ahead;   // step lengths ahead that must also be free
extern bool Pot_OnSpot;   // turn on the spot when no direction is free
}  // namespace Motion_Potential

// Is the instance free at (x, y) with respect to the obstacles?
bool TestFree(CInstance* instance, float x, float y, int object, bool all);
// The direction from (x1, y1) to (x2, y2).
float ComputeDir(float x1, float y1, float x2, float y2);
// The absolute difference of two directions, 0 .. 180.
float DiffDir(float a, float b);

// One step; true when the goal is reached (or lay within the step).
bool Motion_Linear_Step(CInstance* instance, float xg, float yg, float step, int object, bool all);
bool Motion_Potential_Step(CInstance* instance, float xg, float yg, float step, int object, bool all);
// One potential-field step in a given direction; true when it moved.
bool TryDir(float dir, CInstance* instance, float step, int object, bool all);
// Each number is raised to 1 when smaller.
void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot);

// The routes: true when the goal was reached; the path holds the route.
bool Motion_Linear_Path(CInstance* instance, CPath* path, float xg, float yg, float step, int object, bool all);
bool Motion_Potential_Path(CInstance* instance, CPath* path, float xg, float yg, float step, float factor,
                           int object, bool all);
