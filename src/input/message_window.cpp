#include "input/message_window.h"

#include <cstdio>
#include <cstring>

#include "draw/background.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "draw/sprite.h"
#include "draw/text_layout.h"
#include "input/input.h"
#include "platform/os.h"
#include "render/colour.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "config/run_config.h"
#include "config/run_status.h"
#include "value/console.h"

MessageWindowState windowMessage;

namespace {

constexpr int64_t kStepPause = 50000;  // microseconds between two redraws
constexpr int kButtons = 3;
constexpr size_t kMessageBytes = 250;
constexpr size_t kButtonBytes = 100;
constexpr int kWhite = 0xFFFFFF;

// Without a shell nothing can be clicked: the window is never shown.
bool NoWindow() { return false; }
void Nothing() {}
void DeviceSize(int* width, int* height)
{
    *width = g_DeviceWidth;
    *height = g_DeviceHeight;
}
void Sleep(int64_t microseconds) { platform::SleepMicroseconds(microseconds); }

const MessageWindowHooks kNoWindow = {NoWindow, Nothing, Nothing, Nothing, DeviceSize, Sleep};
const MessageWindowHooks* g_hooks = &kNoWindow;

std::string TextOf(const char* text)
{
    return text != nullptr ? text : "";
}

// At most `limit` bytes of UTF-8, cut before a character that would not
// fit whole, so the drawn text never ends in half a character.
std::string Clipped(const std::string& text, size_t limit)
{
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void ReleaseOldMessageData()
{
    windowMessage.message.clear();
    windowMessage.getStringText.clear();
    for (MessageWindowButton& button : windowMessage.button) button.text.clear();
}

void EnterMessageWindowMode(int mode)
{
    windowMessage.messageMode = mode;
    windowMessage.bIsInMessageMode = true;
    windowMessage.nButtonHit = 0;
    for (MessageWindowButton& button : windowMessage.button) button.bMouseWasDownOver = false;
    // Only presses made while the window is up count for its buttons.
    g_MouseButtonDownEdge = 0;
    Run_Paused = true;
}

void ExitMessageWindowMode()
{
    windowMessage.bIsInMessageMode = false;
    Run_Paused = false;
}

// The view's key arrays: keys held or pressed while the window was up do
// not reach the game.
void ClearKeys()
{
    std::memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
    std::memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    std::memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
}

void FillRect(int x, int y, int width, int height, bool outline)
{
    QXZVL_draw_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width - 1),
                         static_cast<float>(y + height - 1), outline);
}

void RenderBackground(const MessageWindowRect& rect)
{
    if (CBackground* background = Background_Data(windowMessage.background)) {
        background->DrawStretched(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                  static_cast<float>(rect.width), static_cast<float>(rect.height), kWhite, 1.0f);
        return;
    }
    GR_Draw_Set_Color4(128, 128, 128, 1.0f);
    FillRect(rect.x, rect.y, rect.width, rect.height, false);
}

void RenderMessage(const MessageWindowRect& rect)
{
    const int x = rect.x + 30;
    const int y = rect.y + 50;
    const int width = rect.width - 60;
    const std::string text = Clipped(windowMessage.message, kMessageBytes);
    GR_Draw_Set_Color4(0, 0, 0, 1.0f);
    const int textWidth = GR_Text_Width(text.c_str(), 20, width);
    GR_Text_Draw(static_cast<float>(x + width / 2 - textWidth / 2), static_cast<float>(y), text.c_str(), 20, width);
}

CSprite* ButtonSprite()
{
    return Sprite_Exists(windowMessage.buttonSprite) ? Sprite_Data(windowMessage.buttonSprite) : nullptr;
}

// Whether a mouse button counts as down in this pass: held now, or pressed
// since the last pass. A press and release that both fall between two
// passes (a quick click, a tap on a touchpad) would otherwise never be
// seen, and the window could not be closed with it.
bool MouseDownThisPass()
{
    const bool pressed = g_MouseButtonDownEdge != 0;
    g_MouseButtonDownEdge = 0;
    return g_DoMouseButton != 0 || pressed;
}

// One button: drawn in its state; true when it was clicked, that is the
// mouse went up over it after having been down.
bool RenderButton(int index, const MessageWindowRect& rect, bool down)
{
    MessageWindowButton& button = windowMessage.button[index];
    const bool over = g_MouseX >= rect.x && g_MouseX < rect.x + rect.width && g_MouseY >= rect.y &&
                      g_MouseY < rect.y + rect.height;
    const bool clicked = !down && button.bMouseWasDownOver && over;
    if (CSprite* sprite = ButtonSprite()) {
        int frame = over ? (down ? 2 : 1) : 0;
        if (sprite->m_numb <= frame) frame = 0;
        sprite->DrawStretched(frame, static_cast<float>(rect.x), static_cast<float>(rect.y),
                              static_cast<float>(rect.width), static_cast<float>(rect.height), kWhite, 1.0f);
    } else {
        if (!over)
            GR_Draw_Set_Color4(64, 64, 64, 1.0f);
        else if (!down)
            GR_Draw_Set_Color4(192, 192, 255, 1.0f);
        else
            GR_Draw_Set_Color4(192, 192, 192, 1.0f);
        FillRect(rect.x, rect.y, rect.width, rect.height, false);
        GR_Draw_Set_Color4(0, 0, 0, 1.0f);
        FillRect(rect.x, rect.y, rect.width, rect.height, true);
    }
    // The text is black: the last colour set (the sprite draws in white
    // without setting it).
    GR_Draw_Set_Color4(0, 0, 0, 1.0f);
    const std::string text = Clipped(button.text, kButtonBytes);
    const int textWidth = GR_Text_Width(text.c_str(), 10, rect.width);
    GR_Text_Draw(static_cast<float>(rect.x + rect.width / 2 - textWidth / 2), static_cast<float>(rect.y),
                 text.c_str(), 10, rect.width);
    button.bMouseWasDownOver = down;
    return clicked;
}

// Lays the buttons out along the bottom of the window and draws them; the
// number of the button clicked, 0 for none.
int RenderButtons(const MessageWindowRect& rect)
{
    int listed[kButtons];
    int n = 0;
    for (int i = 0; i < kButtons; ++i)
        if (!windowMessage.button[i].text.empty()) listed[n++] = i;
    // Without any text the one slot is button 1, so that the window can
    // still be closed.
    if (n == 0) listed[n++] = 0;
    // The spacing is half the distance between two button centres, so each
    // button is half as wide as its slot: a quarter of the window for one
    // button. (A full slot's spacing would leave two or three buttons no
    // width at all, and nothing to click.)
    const int spacing = rect.width / (2 * (n + 1));
    const CSprite* sprite = ButtonSprite();
    const int width = sprite != nullptr ? sprite->m_width : (rect.width - spacing * (n + 1)) / n;
    const int height = sprite != nullptr ? sprite->m_height : 20;
    const int top = rect.y + rect.height - 20 - height;
    const bool down = MouseDownThisPass();
    int hit = 0;
    for (int i = 0; i < n; ++i) {
        int centre = rect.width / 2;
        if (n == 2) centre = rect.width / 3 * (i + 1);
        if (n == 3) centre = rect.width / 4 * (i + 1);
        const MessageWindowRect button{rect.x + centre - width / 2, top, width, height};
        if (RenderButton(listed[i], button, down) && hit == 0) hit = listed[i] + 1;
    }
    return hit;
}

// The game's draw colour, alpha and text alignment, kept while the window
// draws with its own.
struct DrawStateKept {
    uint32_t colour = Draw_Color;
    int32_t alpha = Draw_Alpha;
    int h = Graphics_Text::halign;
    int v = Graphics_Text::valign;
    DrawStateKept()
    {
        Graphics_Text::halign = 0;
        Graphics_Text::valign = 0;
    }
    ~DrawStateKept()
    {
        Draw_Color = colour;
        Draw_Alpha = alpha;
        Graphics_Text::halign = h;
        Graphics_Text::valign = v;
    }
    DrawStateKept(const DrawStateKept&) = delete;
    DrawStateKept& operator=(const DrawStateKept&) = delete;
};

void UpdateRenderMessageWindow()
{
    if (!windowMessage.bIsInMessageMode) return;
    int width = 0, height = 0;
    g_hooks->renderSize(&width, &height);
    GR_D3D_Set_View_Port(0, 0, width, height);
    GR_D3D_Set_View_Area(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
    const MessageWindowRect rect = MessageWindow_Rect();
    int hit = 0;
    {
        DrawStateKept kept;
        RenderBackground(rect);
        RenderMessage(rect);
        hit = RenderButtons(rect);
    }
    if (hit == 0) return;
    windowMessage.nButtonHit = hit;
    ExitMessageWindowMode();
    ClearKeys();
}

}  // namespace

void MessageWindow_SetHooks(const MessageWindowHooks* hooks)
{
    g_hooks = hooks != nullptr ? hooks : &kNoWindow;
}

MessageWindowRect MessageWindow_Rect()
{
    int width = 0, height = 0;
    g_hooks->renderSize(&width, &height);
    MessageWindowRect rect;
    rect.x = windowMessage.positionX != 0 ? windowMessage.positionX : static_cast<int>(0.25 * width);
    rect.y = windowMessage.positionY != 0 ? windowMessage.positionY : static_cast<int>(0.25 * height);
    rect.width = windowMessage.width != 0 ? windowMessage.width : static_cast<int>(0.5 * width);
    rect.height = windowMessage.height != 0 ? windowMessage.height : static_cast<int>(0.5 * height);
    return rect;
}

void MessageWindow_PerformStep()
{
    g_hooks->beginFrame();
    UpdateRenderMessageWindow();
    g_hooks->endFrame();
}

int Message_ShowMessage(const char* text, const char* button1, const char* button2, const char* button3)
{
    if (!Run_Running) {
        rel_csol->Output("Messages are disabled whilst game is quitting on Mac (%s)\n", text != nullptr ? text : "");
        return 0;
    }
    // Nobody could click: a headless game must not hang here.
    if (g_fHeadless || !g_hooks->available()) {
        std::fprintf(stderr, "no dialog window: message window (%s) answered with its cancel value\n",
                     text != nullptr ? text : "");
        return 0;
    }
    ReleaseOldMessageData();
    windowMessage.message = TextOf(text);
    windowMessage.button[0].text = TextOf(button1);
    windowMessage.button[1].text = TextOf(button2);
    windowMessage.button[2].text = TextOf(button3);
    EnterMessageWindowMode(0);
    // A request to quit while the window is up ends the wait: the game ends
    // after this step instead of waiting for a click nobody will make.
    while (windowMessage.bIsInMessageMode && Run_Running) {
        g_hooks->sleep(kStepPause);
        g_hooks->pumpEvents();
        MessageWindow_PerformStep();
    }
    if (windowMessage.bIsInMessageMode) ExitMessageWindowMode();
    return windowMessage.nButtonHit;
}

void Message_SetBackground(int background)
{
    windowMessage.background = Background_Exists(background) ? background : -1;
}

void Message_SetButtonSprite(int sprite)
{
    if (Sprite_Exists(sprite)) windowMessage.buttonSprite = sprite;
}
