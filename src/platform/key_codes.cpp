// The runner's virtual key codes for the keys of a physical keyboard. Game
// code was written against one fixed table of codes (digits and letters as
// their characters, the function keys 112 to 121 and then 128 and 129, the
// punctuation and keypad keys as below); keys the table does not name keep
// the code of their place on the reference keyboard, which a game may still
// test for. Keys are taken by position (SDL scancodes), so a game's key
// choices work whatever layout the user has.
#include <SDL2/SDL_scancode.h>

#include "platform/platform.h"

namespace platform {

int VirtualKeyFromScancode(int scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 97 + (scancode - SDL_SCANCODE_KP_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) return 112 + (scancode - SDL_SCANCODE_F1);
    switch (scancode) {
        case SDL_SCANCODE_0: return '0';
        // Punctuation (minus shares the keypad's subtract code).
        case SDL_SCANCODE_MINUS: return 109;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_APOSTROPHE: return 222;
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_BACKSLASH: return 220;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_PERIOD: return 190;
        // Keypad.
        case SDL_SCANCODE_KP_PERIOD: return 110;
        case SDL_SCANCODE_KP_MULTIPLY: return 106;
        case SDL_SCANCODE_KP_PLUS: return 107;
        case SDL_SCANCODE_KP_DIVIDE: return 111;
        case SDL_SCANCODE_KP_MINUS: return 109;
        case SDL_SCANCODE_KP_0: return 96;
        case SDL_SCANCODE_KP_ENTER: return 13;
        // Editing and movement.
        case SDL_SCANCODE_PAGEDOWN: return 34;
        case SDL_SCANCODE_PAGEUP: return 33;
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_RETURN: return 13;
        case SDL_SCANCODE_HOME: return 36;
        case SDL_SCANCODE_END: return 35;
        case SDL_SCANCODE_INSERT: return 45;
        case SDL_SCANCODE_HELP: return 45;
        case SDL_SCANCODE_SPACE: return 32;
        case SDL_SCANCODE_ESCAPE: return 27;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_UP: return 38;
        case SDL_SCANCODE_RIGHT: return 39;
        case SDL_SCANCODE_LEFT: return 37;
        case SDL_SCANCODE_DOWN: return 40;
        case SDL_SCANCODE_F11: return 128;
        case SDL_SCANCODE_F12: return 129;
        // Modifiers: the side codes; the generic shift, control and alt
        // codes are added by whoever tracks both sides.
        case SDL_SCANCODE_LSHIFT: return 160;
        case SDL_SCANCODE_RSHIFT: return 161;
        case SDL_SCANCODE_LCTRL: return 162;
        case SDL_SCANCODE_RCTRL: return 163;
        case SDL_SCANCODE_LALT: return 164;
        case SDL_SCANCODE_RALT: return 165;
        case SDL_SCANCODE_LGUI: return 92;
        case SDL_SCANCODE_RGUI: return 91;
        // Keys outside the table: the code of their place on the reference
        // keyboard. Keys whose reference code is a digit's, a letter's or a
        // keypad key's (grave, caps lock, num lock, keypad equals and the
        // print, scroll and pause keys) report nothing, so that pressing
        // them cannot read as a different key.
        case SDL_SCANCODE_EQUALS: return 24;
        case SDL_SCANCODE_NONUSBACKSLASH: return 10;
        case SDL_SCANCODE_DELETE: return 117;
        default: return 0;
    }
}

}  // namespace platform
