#pragma once
// The interaction area: the keyboard and mouse built-ins, with the dialog,
// splash, message and high-score names registered beside them.
#include <string>

void InitInteractionFunctions();
// Compiled game code calls these directly; keyboard_check's rule.
bool QXZVL_keyboard_check(int key);
bool QXZVL_keyboard_check_direct(int key);

// The splash settings the splash and show built-ins record (this platform
// shows no splash screen), with their values at start.
extern std::string splash_opt_caption;  // ""
extern bool splash_opt_fullscreen;      // false
extern int splash_opt_width;            // 640
extern int splash_opt_height;           // 480
extern bool splash_opt_adapt;           // true
extern bool splash_opt_showborder;      // true
extern bool splash_opt_ontop;           // true
extern int splash_opt_backcol;          // 0
extern bool splash_opt_inmain;          // true
extern double splash_opt_scale;         // -1.0
extern bool splash_opt_showcursor;      // true
extern bool splash_opt_modal;           // true
extern bool splash_opt_stop_key;        // true
extern bool splash_opt_stop_mouse;      // true
