/*
 * Keeps a fixed table of GUI rectangles and turns pointer presses inside them into key and mouse
 * button state. An entry is free while its flags are zero, and whoever takes one claims it by
 * setting them. Each step's waiting events are mapped to GUI coordinates and gathered into a bit
 * mask, and comparing that mask with the previous step's tells a press from a hold or a release.
 * Drawing and saving walk the same table. A saved record is first read into a separate vector and
 * applied by a second call, so a refused record leaves the live table alone.
 */
#include "input/input_virtual_keys.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "code/constant_table.h"
#include "data/buffer.h"
#include "data/buffer_record.h"
#include "data/ini_file.h"
#include "input/input.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/vertex_batch.h"
#include "room/room_draw.h"
#include "value/conversion.h"
#include "value/rvalue.h"

SVirtualKeyDef* g_pVirtualKeys = nullptr;
int g_NumSoftwareKeys = 0;
uint32_t g_LastVirtualKeys = 0;
SInputEvent g_InputEvents[kInputEvents];

namespace {

std::unique_ptr<SVirtualKeyDef[]> g_table;
// The texture name of options.ini; nothing draws with it.
std::string g_texture;

// The hit mask has one bit per entry, so only the first 32 can be hit.
constexpr int kHitBits = 32;

bool InUse(const SVirtualKeyDef& key) { return (key.flags & kVirtualKeyInUse) != 0; }

// The low byte of a named constant's value, 0 when there is none.
int ConstantByte(const char* name)
{
    const RValue* value = Code_Constant_Find_IgnoreCase(name);
    if (value == nullptr) return 0;
    // Keeping the low byte bounds the result to 0..255 whatever the constant holds: 300 becomes 44
    // and -1 becomes 255.
    return static_cast<int>(static_cast<int64_t>(REAL_RValue_Ex(value))) & 0xFF;
}

// KEY of an IO_BUTTON section: "MB_..." reports a button instead (0),
// "VK_..." names a key constant, anything else is its first character.
int KeyFromText(const char* text)
{
    if (text == nullptr || text[0] == '\0') return 0;
    if (std::strncmp(text, "MB_", 3) == 0) return 0;
    if (std::strncmp(text, "VK_", 3) == 0) return ConstantByte(text);
    const auto first = static_cast<unsigned char>(text[0]);
    // Leading white space counts as no key. Case is kept, so "a" gives 97 and "A" gives 65.
    return (first == ' ' || (first >= '\t' && first <= '\r')) ? 0 : first;
}

int ButtonFromText(const char* text)
{
    if (text == nullptr || std::strncmp(text, "MB_", 3) != 0) return 0;
    return ConstantByte(text);
}

// Pressed, held and released of one key or button, ORed into the step's
// state. Codes outside the arrays are ignored: game code can give any key.
void Report(const SVirtualKeyDef& key, bool now, bool changed)
{
    // At most one of the three is true: the first step of a press sets only the pressed flag, and
    // the held flag follows from the second step on.
    const bool pressed = changed && now;
    const bool held = now && !changed;
    const bool released = changed && !now;
    // A key code takes precedence: the button is looked at only when the key is 0, even if the key
    // code turns out to be outside the arrays.
    if (key.key != 0) {
        if (key.key < 0 || key.key >= kIOKeys) return;
        if (pressed) _IO_KeyPressed[key.key] = 1;
        if (held) _IO_KeyDown[key.key] = 1;
        if (released) _IO_KeyReleased[key.key] = 1;
        return;
    }
    if (key.button < 1 || key.button > kIOButtons) return;
    const int index = key.button - 1;  // device 0
    if (pressed) _IO_ButtonPressed[index] = 1;
    if (held) _IO_ButtonDown[index] = 1;
    if (released) {
        _IO_ButtonReleased[index] = 1;
        // The mouse rewrites the held flags of left and right every step,
        // but nothing rewrites the middle one: without this a virtual key
        // of the middle button would read as held for ever.
        if ((g_DoMouseButton & (1 << index)) == 0) _IO_ButtonDown[index] = 0;
    }
}

// GUI position to window pixels, as the GUI layer maps it onto the display.
float GuiToWindow(int v, int offset, int device, int gui)
{
    // A GUI size of 0 would divide by zero below, so everything collapses onto the offset.
    if (gui == 0) return static_cast<float>(offset);
    // The offset is a border on both sides. With v 100, offset 240, device 1920 and gui 720 the
    // result is 100 * 1440 / 720 + 240 = 440.
    return static_cast<float>(static_cast<double>(v) * (device - 2 * offset) / gui + offset);
}

}  // namespace

// The entry returned is not yet claimed: until the caller sets its flags, the next call returns
// the same one. Its other fields may still hold values from an earlier use.
SVirtualKeyDef* AllocateVirtualKey()
{
    if (g_pVirtualKeys == nullptr) return nullptr;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if (g_pVirtualKeys[i].flags == 0) return &g_pVirtualKeys[i];
    return nullptr;
}

void FreeVirtualKey(int index)
{
    if (g_pVirtualKeys != nullptr && index >= 0 && index < g_NumSoftwareKeys) g_pVirtualKeys[index].flags = 0;
}

void DeleteAllVirtualKeys()
{
    if (g_pVirtualKeys == nullptr) return;
    for (int i = 0; i < g_NumSoftwareKeys; ++i) g_pVirtualKeys[i].flags = 0;
}

void VirtualKeys_Init()
{
    std::memset(g_InputEvents, 0, sizeof g_InputEvents);
    g_table = std::make_unique<SVirtualKeyDef[]>(kVirtualKeyCount);  // zero-filled
    // Zero-filling leaves every entry free but also gives each index 0, so the real indices are
    // written here.
    for (int i = 0; i < kVirtualKeyCount; ++i) g_table[i].index = static_cast<int16_t>(i);
    g_pVirtualKeys = g_table.get();
    g_NumSoftwareKeys = kVirtualKeyCount;
    g_LastVirtualKeys = 0;
}

void VirtualKeys_Quit()
{
    // The null pointer is what turns the other functions into no-ops after this; the table size
    // keeps its value, so the pointer must be tested first.
    g_pVirtualKeys = nullptr;
    g_table.reset();
}

void VirtualKeys_Setup(IniFile* ini)
{
    if (ini == nullptr) return;
    const int count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    const char* texture = ini->GetKey("IO_VIRTUAL_BUTTONS", "TEXTURE");
    g_texture = texture != nullptr ? texture : "";
    for (int i = 0; i < count; ++i) {
        SVirtualKeyDef* key = AllocateVirtualKey();
        if (key == nullptr) break;  // the table is full: the rest have no place
        const std::string section = "IO_BUTTON_" + std::to_string(i);
        const char* s = section.c_str();
        key->left = ini->ReadInt(s, "X", 0);
        key->top = ini->ReadInt(s, "Y", 0);
        key->width = ini->ReadInt(s, "W", 0);
        key->height = ini->ReadInt(s, "H", 0);
        key->u = ini->ReadInt(s, "U", 0);
        key->v = ini->ReadInt(s, "V", 0);
        // The right and bottom edges are exclusive: X 10 with W 50 gives right 60 and covers 10 to
        // 59.
        key->right = key->left + key->width;
        key->bottom = key->top + key->height;
        key->key = KeyFromText(ini->GetKey(s, "KEY"));
        key->button = ButtonFromText(ini->GetKey(s, "BUTTON"));
        // Claims the entry, without which the next round would be given the same one and overwrite
        // it. The shown bit stays clear, so these keys work but are not drawn.
        key->flags = kVirtualKeyInUse;
    }
}

void ProcessVirtualKeys()
{
    if (g_pVirtualKeys == nullptr) return;
    uint32_t hits = 0;
    if (g_NumSoftwareKeys > 0) {
        const float* m = g_ScreenToGUITransform.m;
        for (SInputEvent& event : g_InputEvents) {
            if ((event.state & kInputEventWaiting) == 0) continue;
            const auto x = static_cast<float>(event.x);
            const auto y = static_cast<float>(event.y);
            // Elements 12 and 13 of the matrix are the translation. The cast drops the fraction,
            // so 59.9 becomes 59 and still hits a key whose right edge is 60.
            const int gx = static_cast<int>(m[0] * x + m[4] * y + m[12]);
            const int gy = static_cast<int>(m[1] * x + m[5] * y + m[13]);
            // The search goes on after a hit, so a point where keys overlap hits all of them, and
            // several events can add to the same mask.
            for (int i = 0; i < g_NumSoftwareKeys && i < kHitBits; ++i) {
                const SVirtualKeyDef& key = g_pVirtualKeys[i];
                if (InUse(key) && key.left <= gx && gx < key.right && key.top <= gy && gy < key.bottom)
                    hits |= 1u << i;
            }
            event.state = 0;  // consumed
        }
    } else {
        // With no entries to test, waiting events are still dropped, so they cannot act later as
        // stale presses.
        for (SInputEvent& event : g_InputEvents)
            if ((event.state & kInputEventWaiting) != 0) event.state = 0;
    }
    // Runs even when no event was waiting, since an empty mask is how a release is noticed. If the
    // last mask was binary 01 and this one is 10, entry 0 is released and entry 1 pressed.
    for (int i = 0; i < g_NumSoftwareKeys && i < kHitBits; ++i) {
        const SVirtualKeyDef& key = g_pVirtualKeys[i];
        if (!InUse(key)) continue;
        const bool now = ((hits >> i) & 1) != 0;
        const bool changed = now != (((g_LastVirtualKeys >> i) & 1) != 0);
        Report(key, now, changed);
    }
    g_LastVirtualKeys = hits;
}

void VirtualKeys_Render()
{
    if (g_pVirtualKeys == nullptr) return;
    int shown = 0;
    // Counted beforehand so that a step with nothing to show leaves the batch, view port and view
    // area untouched.
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if ((g_pVirtualKeys[i].flags & kVirtualKeyShown) != 0) ++shown;
    if (shown == 0) return;

    // Window pixels over the whole drawable.
    const int dw = g_DeviceWidth;
    const int dh = g_DeviceHeight;
    // Vertices batched so far belong to the earlier view and must be drawn before it changes; the
    // flush at the end does the same for the rectangles.
    Graphics::Flush();
    GR_D3D_Set_View_Port(0, 0, dw, dh);
    GR_D3D_Set_View_Area(0.0f, 0.0f, static_cast<float>(dw), static_cast<float>(dh), 0.0f);

    int ox = 0, oy = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(&ox, &oy, &right, &bottom);
    // A negative GUI size stands for the drawable's own size.
    const int gw = g_GUI_Width < 0 ? dw : g_GUI_Width;
    const int gh = g_GUI_Height < 0 ? dh : g_GUI_Height;
    for (int i = 0; i < g_NumSoftwareKeys; ++i) {
        const SVirtualKeyDef& key = g_pVirtualKeys[i];
        if ((key.flags & kVirtualKeyShown) == 0) continue;
        auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColourTex, 6));
        if (v == nullptr) return;
        const float l = GuiToWindow(key.left, ox, dw, gw);
        const float t = GuiToWindow(key.top, oy, dh, gh);
        const float r = GuiToWindow(key.right, ox, dw, gw);
        const float b = GuiToWindow(key.bottom, oy, dh, gh);
        // Two triangles that share the diagonal from top left to bottom right.
        const float corners[6][2] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
        for (int k = 0; k < 6; ++k) v[k] = Vertex24{corners[k][0], corners[k][1], 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
    }
    Graphics::Flush();
}

// ---- saved games -------------------------------------------------------------

namespace {
constexpr int32_t kVirtualKeyRecordVersion = 851;
// Two 16-bit and ten 32-bit fields, 44 bytes an entry. It must follow any change to the fields
// written below, because the reader checks the remaining length with it.
constexpr int kVirtualKeyRecordBytes = 2 * 2 + 10 * 4;
}  // namespace

void VirtualKeys_Serialise(IBuffer* buffer)
{
    Record_WriteS32(buffer, kVirtualKeyRecordVersion);
    // Without a table a count of 0 is written, which VirtualKeys_ApplyRecord later takes as a
    // full-size table of free entries.
    const int count = g_pVirtualKeys != nullptr ? g_NumSoftwareKeys : 0;
    Record_WriteS32(buffer, count);
    for (int i = 0; i < count; ++i) {
        const SVirtualKeyDef& key = g_pVirtualKeys[i];
        Record_WriteS16(buffer, key.flags);
        Record_WriteS16(buffer, key.index);
        // The order here is the record's format and must stay the same as in
        // VirtualKeys_ReadRecord.
        for (int32_t v : {key.left, key.top, key.right, key.bottom, key.width, key.height, key.u, key.v, key.key,
                          key.button})
            Record_WriteS32(buffer, v);
    }
}

bool VirtualKeys_ReadRecord(IBuffer* buffer, std::vector<SVirtualKeyDef>* keys)
{
    keys->clear();
    int32_t version = 0;
    if (!Record_ReadS32(buffer, &version) || version != kVirtualKeyRecordVersion) {
        std::fprintf(stderr, "Saved game: the virtual keys record is missing or of another version.\n");
        return false;
    }
    // The length is checked before any entry is read: a count of 3 needs 132 more bytes in the
    // buffer. A count of 0 is valid and gives an empty vector.
    int32_t count = 0;
    // The table never grows: a count beyond it is damage, not more keys.
    if (!Record_ReadS32(buffer, &count) || count > kVirtualKeyCount ||
        static_cast<int64_t>(count > 0 ? count : 0) * kVirtualKeyRecordBytes > buffer->Size() - buffer->Tell()) {
        std::fprintf(stderr, "Saved game: the virtual keys record is damaged.\n");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        SVirtualKeyDef key{};
        bool ok = Record_ReadS16(buffer, &key.flags) && Record_ReadS16(buffer, &key.index);
        for (int32_t* v : {&key.left, &key.top, &key.right, &key.bottom, &key.width, &key.height, &key.u, &key.v,
                           &key.key, &key.button})
            ok = ok && Record_ReadS32(buffer, v);
        // The vector may already hold earlier entries here, so callers must go by the result and
        // not by its contents.
        if (!ok) return false;
        keys->push_back(key);
    }
    return true;
}

void VirtualKeys_ApplyRecord(const std::vector<SVirtualKeyDef>& keys)
{
    if (g_pVirtualKeys == nullptr) return;
    const int count = static_cast<int>(keys.size());
    // Covers the whole allocation, not just the current table size, which an earlier record may
    // have made smaller. The vector must not hold more than kVirtualKeyCount entries, as
    // VirtualKeys_ReadRecord ensures, or the size set below would run past the table.
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        if (i < count) {
            g_pVirtualKeys[i] = keys[static_cast<size_t>(i)];
        } else {
            g_pVirtualKeys[i] = SVirtualKeyDef{};
            g_pVirtualKeys[i].index = static_cast<int16_t>(i);
        }
    }
    // A saved table of no entries leaves every entry free at full size.
    g_NumSoftwareKeys = count > 0 ? count : kVirtualKeyCount;
}
