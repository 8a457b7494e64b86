#pragma once
// The runner's own message window: a message with up to three buttons,
// drawn with the runner's drawing functions inside the game's view rather
// than as a system alert, optionally over a background image and with a
// button sprite. Showing it blocks the caller (a built-in inside the game
// step) and pauses the game until a button is clicked; meanwhile a loop
// pumps the window's events and redraws the window.
//
// The window, its events and its frames belong to the shell, which installs
// them as hooks (MessageWindow_SetHooks). Without them (-headless, no
// window) nobody could click, so the message is answered at once with 0.
// Main thread only.
#include <cstdint>
#include <string>

struct MessageWindowButton {
    // The mouse was down (anywhere) when this button was last drawn.
    bool bMouseWasDownOver = false;
    // An empty text means no button.
    std::string text;
};

struct MessageWindowState {
    bool bIsInMessageMode = false;
    // 0: the message with buttons (the only mode entered).
    int32_t messageMode = 0;
    // The window rectangle; 0 stands for the default of that value.
    int32_t positionX = 0;
    int32_t positionY = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The background and button sprite by resource id (-1: none), looked up
    // at every draw, so a resource deleted since it was set draws as none.
    int32_t background = -1;
    std::string message;
    // Empty in the message mode.
    std::string getStringText;
    int32_t buttonSprite = -1;
    MessageWindowButton button[3];
    // The number (1 to 3) of the button that closed the window, 0 while
    // none has.
    int32_t nButtonHit = 0;
};

extern MessageWindowState windowMessage;

// What the window needs of the shell.
struct MessageWindowHooks {
    // True when there is a window the player can click in.
    bool (*available)();
    // The frame bracket around one redraw of the window.
    void (*beginFrame)();
    void (*endFrame)();
    // Hands the window's pending events to the input latches (g_MouseX,
    // g_MouseY, g_DoMouseButton); a request to quit clears Run_Running.
    void (*pumpEvents)();
    // The view's render size in pixels.
    void (*renderSize)(int* width, int* height);
    // The pause between two redraws.
    void (*sleep)(int64_t microseconds);
};

// Installs the hooks; nullptr puts back the ones without a window.
void MessageWindow_SetHooks(const MessageWindowHooks* hooks);

// Shows the message with buttons 1 to 3 (an empty or null text: no such
// button) and returns once one is clicked: the number of the button
// clicked. 0 when nothing was shown (no window; the game is quitting) or
// the game was asked to quit while the window was up.
int Message_ShowMessage(const char* text, const char* button1, const char* button2, const char* button3);
// The background image by id (-1: none) and the button sprite by id; both
// stay set for later messages.
void Message_SetBackground(int background);
void Message_SetButtonSprite(int sprite);

// One redraw of the window inside the hooks' frame bracket, with its hit
// test; leaves the window mode when a button was clicked.
void MessageWindow_PerformStep();

struct MessageWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The window rectangle in the view's render size.
MessageWindowRect MessageWindow_Rect();
