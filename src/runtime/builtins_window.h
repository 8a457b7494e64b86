#pragma once
// The display and window built-ins of the graphics area, registered in
// their places in the area's order by its registration routine.
void InitDisplayFunctions();  // display_get_width ... display_get_sleep_margin
void InitWindowFunctions();   // window_set_visible ... window_views_mouse_set
