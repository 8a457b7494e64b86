#pragma once
// Conversions between window positions and room positions through the
// window views that room drawing defined for the last frame: through one
// view, through whichever view holds the position, and back from the room
// to the window; the mouse read and set through them. Layer-format games
// convert through the view's camera, older games through the view
// rectangle and its angle. Main thread only.

// Window (x, y) to room (x, y) through view v. The outputs keep their
// values when v is outside 0..31, undefined, or has a zero port.
void GR_Window_View_Convert(int v, int wx, int wy, int* rx, int* ry);
// Room (x, y) to window (x, y) through view v; the outputs are the room
// position rounded when the view cannot convert.
void GR_Window_View_Convert_World(int v, float rx, float ry, int* wx, int* wy);
// The highest-numbered on-screen view holding the window position, -1 for
// none or without a room.
int GR_Window_Views_Get_ID(int wx, int wy);
// Window to room through the view holding the position (the lowest on-screen
// view when none does), or through the room's stretch when no view is on
// screen.
void GR_Window_Views_Convert(int wx, int wy, int* rx, int* ry);
// Window to GUI coordinates.
void GR_Window_GUI_Convert(int wx, int wy, int* gx, int* gy);

// Device 0's window position.
int GR_Window_Mouse_Get_X();
int GR_Window_Mouse_Get_Y();
// Device 0 through one view; the window position itself when the view
// cannot convert it (the outputs start from it).
int GR_Window_View_Mouse_Get_X(int view);
int GR_Window_View_Mouse_Get_Y(int view);
// A device (0..9) in room coordinates; 0 outside 0..9.
int GR_Window_Views_Mouse_Get_X(int device);
int GR_Window_Views_Mouse_Get_Y(int device);
void GR_Window_Views_Mouse_Get_XY(int* x, int* y, int device);
