// The interaction area's registration and the keyboard and mouse
// built-ins, with the dialog, splash, picker and high-score table's
// built-ins.
#include "input/builtins_input.h"

#include <cstdio>
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "draw/text_layout.h"
#include "input/builtins_gesture.h"
#include "input/builtins_message.h"
#include "input/input.h"
#include "net/debug_output.h"
#include "net/input_query.h"
#include "data/hash_newlines.h"
#include "runtime/highscore.h"
#include "data/load_save.h"
#include "runtime/score.h"
#include "config/game_header.h"
#include "runtime/startup.h"
#include "runtime/window_control.h"
#include "platform/log.h"
#include "value/memory_manager.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/rvalue.h"

std::string splash_opt_caption;
bool splash_opt_fullscreen = false;
int splash_opt_width = 640;
int splash_opt_height = 480;
bool splash_opt_adapt = true;
bool splash_opt_showborder = true;
bool splash_opt_ontop = true;
int splash_opt_backcol = 0;
bool splash_opt_inmain = true;
double splash_opt_scale = -1.0;
bool splash_opt_showcursor = true;
bool splash_opt_modal = true;
bool splash_opt_stop_key = true;
bool splash_opt_stop_mouse = true;

namespace {

// The splash setters only record their settings: this platform shows no
// splash screen.
void F_SplashSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* caption = QXGetString(args, 0);
    splash_opt_caption = caption != nullptr ? caption : "";
}

void F_SplashSetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_fullscreen = QXGetBool(args, 0); }
void F_SplashSetBorder(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_showborder = QXGetBool(args, 0); }

void F_SplashSetSize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    splash_opt_width = QXGetInt32(args, 0);
    splash_opt_height = QXGetInt32(args, 1);
}

void F_SplashSetAdapt(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_adapt = QXGetBool(args, 0); }
void F_SplashSetTop(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_ontop = QXGetBool(args, 0); }
void F_SplashSetColor(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_backcol = QXGetInt32(args, 0); }
void F_SplashSetMain(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_inmain = QXGetBool(args, 0); }
void F_SplashSetScale(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_scale = QXGetReal(args, 0); }
void F_SplashSetCursor(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_showcursor = QXGetBool(args, 0); }
void F_SplashSetInterrupt(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_modal = QXGetBool(args, 0); }
void F_SplashSetStopKey(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_stop_key = QXGetBool(args, 0); }
void F_SplashSetStopMouse(RValue&, CInstance*, CInstance*, int, RValue* args) { splash_opt_stop_mouse = QXGetBool(args, 0); }

// The splash operations show nothing here and report success; a failure
// would be a non-fatal error.
void SplashVideo(RValue* args)
{
    const char* file = QXGetString(args, 0);
    if (!Splash_Show_Movie(file, QXGetBool(args, 1))) Error_Show_Action("Video file not found (or name too long).", false);
    IO_Clear();
}

void SplashImage(RValue* args, int delayArg)
{
    const char* file = QXGetString(args, 0);
    if (!Splash_Show_Image(file, QXGetInt32(args, delayArg))) Error_Show_Action("Image file not found.", false);
    IO_Clear();
}

void SplashText(RValue* args, int delayArg)
{
    const char* file = QXGetString(args, 0);
    if (!Splash_Show_Text(file, QXGetInt32(args, delayArg))) Error_Show_Action("Text file not found.", false);
    IO_Clear();
}

void F_SplashShowVideo(RValue&, CInstance*, CInstance*, int, RValue* args) { SplashVideo(args); }
void F_SplashShowImage(RValue&, CInstance*, CInstance*, int, RValue* args) { SplashImage(args, 1); }
void F_SplashShowText(RValue&, CInstance*, CInstance*, int, RValue* args) { SplashText(args, 1); }

// The show forms take full screen from their second argument, and show in
// the main window exactly when not full screen.
void SetShowScreen(RValue* args)
{
    splash_opt_fullscreen = QXGetBool(args, 1);
    splash_opt_inmain = !splash_opt_fullscreen;
}

void F_ShowImage(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetShowScreen(args);
    SplashImage(args, 2);
}

// show_video(file, full screen, loop): the loop flag is the third argument.
void F_ShowVideo(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetShowScreen(args);
    const char* file = QXGetString(args, 0);
    if (!Splash_Show_Movie(file, QXGetBool(args, 2))) Error_Show_Action("Video file not found (or name too long).", false);
    IO_Clear();
}

void F_ShowText(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetShowScreen(args);
    splash_opt_backcol = QXGetInt32(args, 2);
    SplashText(args, 3);
}

void F_ShowError(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Error_Show_Action(QXGetString(args, 0), QXGetBool(args, 1));
    if (g_isOrvex && g_DebugBuild == 0) Debug_AddTag(1, "Show error");
}

void F_ShowInfo(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("show_info(str) not supported\n");
    IO_Clear();
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("load_info(str) not supported\n");
    Builtin_SetReal(&result, 0);
}
// The dialogs that ask the player. The shown text is argument i turned into
// text whatever its kind, with the older format's "#" line breaks.
std::string DialogText(RValue* args, int i)
{
    int capacity = 256;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, &args[i]);
    String_Replace_Hash(buffer);
    std::string text = buffer;
    MemoryManager::Free(buffer);
    return text;
}

const char* DialogCaption()
{
    const char* caption = Window_Get_Caption();
    return caption != nullptr ? caption : "";
}

void F_ShowMessage(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const std::string text = DialogText(args, 0);
    platform::Log(platform::LogChannel::Debug, "Zelvane: %s\n", text.c_str());
    InputQuery_ShowMessage(DialogCaption(), text.c_str());
    IO_Clear();
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, InputQuery_Question(DialogCaption(), DialogText(args, 0).c_str()));
    IO_Clear();
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, InputQuery_ShowMessageAsync(DialogCaption(), DialogText(args, 0).c_str()));
    IO_Clear();
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, InputQuery_QuestionAsync(DialogCaption(), DialogText(args, 0).c_str()));
    IO_Clear();
}

std::string Prompt(RValue* args)
{
    const char* prompt = QXGetString(args, 0);
    return prompt != nullptr ? prompt : "";
}

void F_GetString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string answer = InputQuery_Input(DialogCaption(), Prompt(args).c_str(), DialogText(args, 1).c_str());
    Builtin_SetString(&result, answer.c_str());
    IO_Clear();
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string answer = InputQuery_Input(DialogCaption(), Prompt(args).c_str(), DialogText(args, 1).c_str());
    Builtin_SetReal(&result, InputQuery_LeadingNumber(answer));
    IO_Clear();
}

void F_GetStringAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, InputQuery_InputAsync(DialogCaption(), Prompt(args).c_str(), DialogText(args, 1).c_str()));
}

// The integer form asks the same way; the game reads "value".
void F_GetIntegerAsync(RValue& result, CInstance* self, CInstance* other, int count, RValue* args)
{
    F_GetStringAsync(result, self, other, count, args);
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* user = QXGetString(args, 0);
    const char* password = QXGetString(args, 1);
    Builtin_SetReal(&result, InputQuery_LoginAsync(user != nullptr ? user : "", password != nullptr ? password : ""));
}

// The file windows: a chosen path is put on the load or save whitelist so
// the file functions may use it.
void FileName(RValue& result, RValue* args, bool save, bool ext)
{
    const char* folder = ext ? QXGetString(args, 2) : nullptr;
    const char* title = ext ? QXGetString(args, 3) : nullptr;
    const std::string path = InputQuery_FileName(save, QXGetString(args, 0), QXGetString(args, 1), folder, title);
    if (!path.empty()) AddToWhiteList(save ? &g_pSaveWhitelist : &g_pLoadWhitelist, path.c_str(), false);
    Builtin_SetString(&result, path.c_str());
    IO_Clear();
}

void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int, RValue* args) { FileName(result, args, false, false); }
void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int, RValue* args) { FileName(result, args, true, false); }
void F_GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args) { FileName(result, args, false, true); }
void F_GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args) { FileName(result, args, true, true); }

// The high-score table's built-ins. Showing the table is left to the game
// on this platform; the settings are kept for it.
void F_HighscoreShow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Show(QXGetInt32(args, 0));
    IO_Clear();
}

void F_HighscoreSetBackground(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Background = QXGetInt32(args, 0);
}

void F_HighscoreSetBorder(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Border = QXGetBool(args, 0);
}

void F_HighscoreSetFont(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = QXGetString(args, 0);
    if (name == nullptr) return;
    HighScore_SetFontName(name);
    HighScore_Fontsize = QXGetInt32(args, 1);
}

void F_HighscoreSetStrings(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_SetStrings(QXGetString(args, 0), QXGetString(args, 1), QXGetString(args, 2));
}

void F_HighscoreSetColors(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_BackColor = QXGetInt32(args, 0);
    HighScore_Color1 = QXGetInt32(args, 1);
    HighScore_Color2 = QXGetInt32(args, 2);
}

void F_HighscoreShowExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Background = QXGetInt32(args, 1);
    HighScore_Border = QXGetBool(args, 2);
    HighScore_Color1 = QXGetInt32(args, 3);
    HighScore_Color2 = QXGetInt32(args, 4);
    HighScore_SetFontName(QXGetString(args, 5));
    HighScore_Fontsize = QXGetInt32(args, 6);
    HighScore_Show(QXGetInt32(args, 0));
    IO_Clear();
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    HighScore_Clear();
}

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Add(QXGetString(args, 0), QXGetInt32(args, 1));
}

void F_HighscoreAddCurrent(RValue&, CInstance*, CInstance*, int, RValue*)
{
    HighScore_Add("DEFAULT", Score);
    IO_Clear();
}

void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, HighScore_Value(QXGetInt32(args, 0)));
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = nullptr;
    HighScore_Name(name, QXGetInt32(args, 0));
    Builtin_SetString(&result, name);
}

// Names left-aligned at x1, scores right-aligned at x2, ten rows from y1
// in whole steps of a tenth of the height.
void F_DrawHighscore(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int x1 = QXGetInt32(args, 0);
    const int y1 = QXGetInt32(args, 1);
    const int x2 = QXGetInt32(args, 2);
    const int y2 = QXGetInt32(args, 3);
    const int step = static_cast<int>((static_cast<int64_t>(y2) - y1) / 10);
    int64_t y = y1;
    for (int place = 1; place <= kHighScoreCount; ++place, y += step) {
        const char* name = nullptr;
        HighScore_Name(name, place);
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_Value(place));
        const float fy = static_cast<float>(y);
        GR_Text_Draw(static_cast<float>(x1), fy, name != nullptr ? name : "", -1, -1);
        GR_Text_Draw(static_cast<float>(x2 - GR_Text_Width(score, -1, -1)), fy, score, -1, -1);
    }
}

// The menu, colour and directory pickers do not exist on this platform:
// each says so and answers with its nothing value.
void NotImplemented(RValue& result, const char* line, bool text)
{
    rel_csol->Output("%s", line);
    if (text)
        Builtin_SetString(&result, "");
    else
        Builtin_SetReal(&result, 0);
    IO_Clear();
}

void F_ShowMenu(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "show_menu(str,default) not implemented.\n", false);
}

void F_ShowMenuPos(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "show_menu_pos(X,Y,str,default) not implemented.\n", false);
}

void F_GetColor(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "get_color(def) is not implemented\n", false);
}

void F_GetDirectory(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "get_directory(dname) not implemented.\n", true);
}

void F_GetDirectoryAlt(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "get_directory_alt(capt,root) not implemented.\n", true);
}

using KeyArray = bool (*)(int);

// The key rule: 0 no key, 1 any key, 2..255 that key, anything else false.
bool CheckKey(int key, KeyArray test)
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 0; k < kIOKeys && !any; ++k) any = test(k);
        return key == 1 ? any : !any;
    }
    return key >= 2 && key < kIOKeys && test(key);
}

using ButtonTest = bool (*)(int, int);

// The button rule: 0 no button, 1..3 that button, -1 any button, anything
// else false. A device outside 0..9 has no button.
bool CheckButton(int button, int device, ButtonTest test)
{
    bool any = false;
    for (int b = 1; b <= kIOButtons; ++b) any = any || test(b, device);
    if (button == 0) return !any;
    if (button == -1) return any;
    return button >= 1 && button <= kIOButtons && test(button, device);
}

// An empty built-in: the caller's default result stands.
void F_Empty(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    FakeKeyDown(QXGetInt32(args, 0));
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    FakeKeyUp(QXGetInt32(args, 0));
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IO_Keymap_Set(QXGetInt32(args, 0), QXGetInt32(args, 1));
}

void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, IO_Keymap_Get(QXGetInt32(args, 0)));
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*)
{
    IO_Keymap_Clear();
}

void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckKey(QXGetInt32(args, 0), IO_Key_Down));
}

void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckKey(QXGetInt32(args, 0), IO_Key_Pressed));
}

void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckKey(QXGetInt32(args, 0), IO_Key_Released));
}

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckButton(QXGetInt32(args, 0), 0, IO_Button_Down));
}

void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckButton(QXGetInt32(args, 0), 0, IO_Button_Pressed));
}

void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckButton(QXGetInt32(args, 0), 0, IO_Button_Released));
}

void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, IO_Wheel_Up(0));
}

void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, IO_Wheel_Down(0));
}

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ProcessMessages();
    IO_Key_Clear(QXGetInt32(args, 0));
}

void F_MouseClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ProcessMessages();
    const int button = QXGetInt32(args, 0);
    if (button == -1) {
        for (int b = 1; b <= kIOButtons; ++b) IO_Button_Clear(b, 0);
    } else {
        IO_Button_Clear(button, 0);
    }
}

void F_IoClear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ProcessMessages();
    IO_Clear();
}

void F_IoHandle(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ProcessMessages();
}

void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_fDoubleClickAsMbRight = QXGetBool(args, 0);
}

}  // namespace

bool QXZVL_keyboard_check(int key)
{
    return CheckKey(key, IO_Key_Down);
}

bool QXZVL_keyboard_check_direct(int key)
{
    return CheckKey(key, IO_Key_Down);
}

void InitInteractionFunctions()
{
    Window_Set_Caption(g_pGameDisplayName);
    Function_Add("splash_set_caption", F_SplashSetCaption, 1, true);
    Function_Add("splash_set_fullscreen", F_SplashSetFullscreen, 1, true);
    Function_Add("splash_set_border", F_SplashSetBorder, 1, true);
    Function_Add("splash_set_size", F_SplashSetSize, 2, true);
    Function_Add("splash_set_adapt", F_SplashSetAdapt, 1, true);
    Function_Add("splash_set_top", F_SplashSetTop, 1, true);
    Function_Add("splash_set_color", F_SplashSetColor, 1, true);
    Function_Add("splash_set_main", F_SplashSetMain, 1, true);
    Function_Add("splash_set_scale", F_SplashSetScale, 1, true);
    Function_Add("splash_set_cursor", F_SplashSetCursor, 1, true);
    Function_Add("splash_set_interrupt", F_SplashSetInterrupt, 1, true);
    Function_Add("splash_set_stop_key", F_SplashSetStopKey, 1, true);
    Function_Add("splash_set_stop_mouse", F_SplashSetStopMouse, 1, true);
    Function_Add("splash_show_video", F_SplashShowVideo, 2, true);
    Function_Add("splash_show_image", F_SplashShowImage, 2, true);
    Function_Add("splash_show_text", F_SplashShowText, 2, true);
    Function_Add("show_image", F_ShowImage, 3, true);
    Function_Add("show_video", F_ShowVideo, 3, true);
    Function_Add("show_text", F_ShowText, 4, true);
    Function_Add("show_message", F_ShowMessage, 1, false);
    Function_Add("show_question", F_ShowQuestion, 1, false);
    Function_Add("show_message_async", F_ShowMessageAsync, 1, false);
    Function_Add("show_question_async", F_ShowQuestionAsync, 1, false);
    Function_Add("show_error", F_ShowError, 2, false);
    Function_Add("show_info", F_ShowInfo, 0, false);
    Function_Add("load_info", F_LoadInfo, 1, false);
    Function_Add("highscore_show", F_HighscoreShow, 1, false);
    Function_Add("highscore_set_background", F_HighscoreSetBackground, 1, false);
    Function_Add("highscore_set_border", F_HighscoreSetBorder, 1, false);
    Function_Add("highscore_set_font", F_HighscoreSetFont, 3, false);
    Function_Add("highscore_set_strings", F_HighscoreSetStrings, 3, false);
    Function_Add("highscore_set_colors", F_HighscoreSetColors, 3, false);
    Function_Add("highscore_show_ext", F_HighscoreShowExt, 7, false);
    Function_Add("highscore_clear", F_HighscoreClear, 0, false);
    Function_Add("highscore_add", F_HighscoreAdd, 2, false);
    Function_Add("highscore_add_current", F_HighscoreAddCurrent, 0, false);
    Function_Add("highscore_value", F_HighscoreValue, 1, false);
    Function_Add("highscore_name", F_HighscoreName, 1, false);
    Function_Add("draw_highscore", F_DrawHighscore, 4, false);
    Function_Add("show_message_ext", F_ShowMessageExt, 4, false);
    Function_Add("message_background", F_MessageBackground, 1, false);
    Function_Add("message_button", F_MessageButton, 1, false);
    Function_Add("message_alpha", F_MessageAlpha, 1, false);
    Function_Add("message_text_font", F_MessageTextFont, 4, false);
    Function_Add("message_button_font", F_MessageButtonFont, 4, false);
    Function_Add("message_input_font", F_MessageInputFont, 4, false);
    Function_Add("message_mouse_color", F_MessageMouseColor, 1, false);
    Function_Add("message_input_color", F_MessageInputColor, 1, false);
    Function_Add("message_position", F_MessagePosition, 2, false);
    Function_Add("message_size", F_MessageSize, 2, false);
    Function_Add("message_caption", F_MessageCaption, 2, false);
    Function_Add("show_menu", F_ShowMenu, 2, false);
    Function_Add("show_menu_pos", F_ShowMenuPos, 4, false);
    Function_Add("get_integer", F_GetInteger, 2, false);
    Function_Add("get_integer_async", F_GetIntegerAsync, 2, false);
    Function_Add("get_string", F_GetString, 2, false);
    Function_Add("get_string_async", F_GetStringAsync, 2, false);
    Function_Add("get_login_async", F_GetLoginAsync, 2, false);
    Function_Add("get_color", F_GetColor, 1, false);
    Function_Add("get_open_filename", F_GetOpenFilename, 2, false);
    Function_Add("get_save_filename", F_GetSaveFilename, 2, false);
    Function_Add("get_open_filename_ext", F_GetOpenFilenameExt, 4, false);
    Function_Add("get_save_filename_ext", F_GetSaveFilenameExt, 4, false);
    Function_Add("get_directory", F_GetDirectory, 1, false);
    Function_Add("get_directory_alt", F_GetDirectoryAlt, 2, false);
    Function_Add("keyboard_get_numlock", F_Empty, 0, false);
    Function_Add("keyboard_set_numlock", F_Empty, 1, false);
    Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, false);
    Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, false);
    Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, false);
    Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, false);
    Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, false);
    Function_Add("keyboard_check", F_KeyboardCheck, 1, false);
    Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, false);
    Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, false);
    // Through the table the direct check is empty; compiled code calls
    // QXZVL_keyboard_check_direct.
    Function_Add("keyboard_check_direct", F_Empty, 1, false);
    Function_Add("mouse_check_button", F_MouseCheckButton, 1, false);
    Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false);
    Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1, false);
    Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, false);
    Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, false);
    if (!g_isOrvex) {
        // The legacy joysticks answer nothing.
        for (const char* name : {"joystick_exists", "joystick_direction", "joystick_name", "joystick_axes",
                                 "joystick_buttons", "joystick_has_pov"})
            Function_Add(name, F_Empty, 1, false);
        Function_Add("joystick_check_button", F_Empty, 2, false);
        for (const char* name : {"joystick_xpos", "joystick_ypos", "joystick_zpos", "joystick_rpos", "joystick_upos",
                                 "joystick_vpos", "joystick_pov"})
            Function_Add(name, F_Empty, 1, false);
    }
    Function_Add("keyboard_clear", F_KeyboardClear, 1, false);
    Function_Add("mouse_clear", F_MouseClear, 1, false);
    Function_Add("io_clear", F_IoClear, 0, false);
    Function_Add("io_handle", F_IoHandle, 0, false);
    Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1, false);
    Function_Add("keyboard_wait", F_Empty, 0, false);
    Function_Add("mouse_wait", F_Empty, 0, false);
    Function_Add("browser_input_capture", F_Empty, 1, false);
    Function_Add("gpio_set", F_Empty, 2, false);
    Function_Add("gpio_clear", F_Empty, 1, false);
    Function_Add("gpio_get", F_Empty, 1, false);
    Function_Add("gpio_set_mode", F_Empty, 2, false);
    Function_Add("F_GPIO_Set_Function", F_Empty, 2, false);
    if (g_isOrvex) AddGestureFunctions();
}
