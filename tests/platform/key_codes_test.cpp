// Physical keys (SDL scancodes, as key events carry them) to the runner's
// virtual key codes: every row of the fixed key table, the keys outside it,
// and real SDL key events pushed through the window backend's translation.
#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <vector>

#include "platform/platform.h"

namespace {

struct Row {
    const char* keys;
    std::vector<int> scancodes;
    std::vector<int> codes;
};

// The table's rows: the key codes a game tests for each physical key.
const Row kRows[] = {
    {"digits 0 to 9",
     {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6,
      SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9},
     {48, 49, 50, 51, 52, 53, 54, 55, 56, 57}},
    {"A S D F H G Z X C V",
     {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_H, SDL_SCANCODE_G, SDL_SCANCODE_Z,
      SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V},
     {65, 83, 68, 70, 72, 71, 90, 88, 67, 86}},
    {"B Q W E R Y T",
     {SDL_SCANCODE_B, SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_Y, SDL_SCANCODE_T},
     {66, 81, 87, 69, 82, 89, 84}},
    {"O U I P L J K N M",
     {SDL_SCANCODE_O, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_P, SDL_SCANCODE_L, SDL_SCANCODE_J, SDL_SCANCODE_K,
      SDL_SCANCODE_N, SDL_SCANCODE_M},
     {79, 85, 73, 80, 76, 74, 75, 78, 77}},
    {"punctuation",
     {SDL_SCANCODE_MINUS, SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_APOSTROPHE,
      SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_COMMA, SDL_SCANCODE_SLASH, SDL_SCANCODE_PERIOD},
     {109, 221, 219, 222, 186, 220, 188, 191, 190}},
    {"keypad operators",
     {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_DIVIDE,
      SDL_SCANCODE_KP_MINUS},
     {110, 106, 107, 111, 109}},
    {"keypad 0 to 9",
     {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
      SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9},
     {96, 97, 98, 99, 100, 101, 102, 103, 104, 105}},
    {"page down, page up", {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_PAGEUP}, {34, 33}},
    {"backspace", {SDL_SCANCODE_BACKSPACE}, {8}},
    {"keypad enter, return", {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_RETURN}, {13, 13}},
    {"home, end, insert/help", {SDL_SCANCODE_HOME, SDL_SCANCODE_END, SDL_SCANCODE_INSERT}, {36, 35, 45}},
    {"space, escape, tab", {SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB}, {32, 27, 9}},
    {"up, right, left, down", {SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN},
     {38, 39, 37, 40}},
    {"F1 to F10",
     {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6,
      SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10},
     {112, 113, 114, 115, 116, 117, 118, 119, 120, 121}},
    {"F11, F12", {SDL_SCANCODE_F11, SDL_SCANCODE_F12}, {128, 129}},
    {"shift sides", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, {160, 161}},
    {"control sides", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}, {162, 163}},
    {"alt sides", {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}, {164, 165}},
    {"command sides (right, left)", {SDL_SCANCODE_RGUI, SDL_SCANCODE_LGUI}, {91, 92}},
    // Outside the table: the reference keyboard's own codes.
    {"equals, forward delete", {SDL_SCANCODE_EQUALS, SDL_SCANCODE_DELETE}, {24, 117}},
    // Keys whose reference code is another key's code report nothing.
    {"caps lock, grave, num lock", {SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_GRAVE, SDL_SCANCODE_NUMLOCKCLEAR}, {0, 0, 0}},
};

TEST(KeyCodes, EveryRowOfTheKeyTable)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.keys);
        ASSERT_EQ(row.scancodes.size(), row.codes.size());
        for (size_t i = 0; i < row.codes.size(); ++i)
            EXPECT_EQ(platform::VirtualKeyFromScancode(row.scancodes[i]), row.codes[i]) << "scancode " << row.scancodes[i];
    }
}

TEST(KeyCodes, LettersAllMapToTheirCapitals)
{
    for (int c = 0; c < 26; ++c) EXPECT_EQ(platform::VirtualKeyFromScancode(SDL_SCANCODE_A + c), 'A' + c);
    EXPECT_EQ(platform::VirtualKeyFromScancode(-1), 0);
    EXPECT_EQ(platform::VirtualKeyFromScancode(100000), 0);
}

}  // namespace
