/*
 * Draws one frame of the running room and keeps the view, display scale and GUI state that goes
 * with it. Draw_Room leads: it keeps up the application surface, runs the pre-draw event, draws
 * the room once per visible view or once as a whole, runs the post-draw event, stretches the
 * surface onto the window and finishes with the GUI and the cursor. DrawTheRoom fills one view, by
 * layers or by merging instances, tiles and particles by depth. The steps share g_roomExtents and
 * the display scale globals, so their order matters.
 */
#include "room/room_draw.h"

#include <algorithm>
#include <cmath>

#include "code/error.h"
#include "code/events.h"
#include "diag/profiler.h"
#include "draw/background.h"
#include "draw/builtins_surface.h"
#include "draw/draw_color.h"
#include "draw/particles.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "config/pointer.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/mode_3d.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/window_color.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "config/run_status.h"
#include "value/conversion.h"
#include "value/degrees.h"
#include "value/game_format.h"
#include "world/instance.h"
#include "world/object.h"

int g_OldApplicationWidth = -1;
int g_OldApplicationHeight = -1;
bool g_Application_Surface_Autodraw = true;
Texture* g_CurrViewSurfaceTexture = nullptr;
int Current_View = 0;
// Negative means no GUI size was chosen, which gives that axis a scale of 1.
int g_GUI_Width = -1;
int g_GUI_Height = -1;
bool g_GUI_Maximise = false;
float g_GUI_Xoffset = kGUIOffsetUnset;
float g_GUI_Yoffset = kGUIOffsetUnset;
float g_GUI_X_Scale = 1.0f;
float g_GUI_Y_Scale = 1.0f;
bool g_InGUI_Zone = false;
qxMatrix g_ScreenToGUITransform = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

namespace {

// Pushes a profiler node for the length of a scope while profiling is on.
class ProfileScope {
public:
    // The flag is stored so that the destructor pops exactly when this constructor pushed, even if
    // g_bProfile changes while the scope is open.
    ProfileScope(int a, int b) : m_on(g_bProfile)
    {
        if (m_on) g_Profiler.Push(a, b);
    }
    ~ProfileScope()
    {
        if (m_on) g_Profiler.Pop();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_on;
};

bool HasEvent(const CInstance* instance, int type, int number)
{
    return instance->i_object != nullptr && instance->i_object->HasEventRecursive(type, number);
}

// Holds the instance being drawn for skeleton sprites while alive.
struct DrawingInstance {
    explicit DrawingInstance(CInstance* instance) { CSkeletonSprite::ms_drawInstance = instance; }
    ~DrawingInstance() { CSkeletonSprite::ms_drawInstance = nullptr; }
    DrawingInstance(const DrawingInstance&) = delete;
    DrawingInstance& operator=(const DrawingInstance&) = delete;
};

bool Drawable(const CInstance* instance)
{
    return instance->i_visible && !instance->i_marked && !instance->i_deactivated;
}

// An instance's draw event, else its sprite: the plain draw when nothing
// transforms it. floorFrame rounds the image index down instead of toward
// zero for the plain draw.
void DrawInstanceDefault(CInstance* instance, bool floorFrame)
{
    // Skeleton sprites pose the drawing instance's skeleton and send it
    // their animation events.
    const DrawingInstance drawing(instance);
    if (HasEvent(instance, EVENT_DRAW, kDrawEventNormal)) {
        Perform_Event(instance, instance, EVENT_DRAW, kDrawEventNormal);
        return;
    }
    CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    if (sprite == nullptr) return;
    if (instance->i_imagescalex == 1.0f && instance->i_imagescaley == 1.0f && instance->i_imageangle == 0.0f &&
        instance->i_imageblend == 0xFFFFFFu && instance->i_imagealpha == 1.0f) {
        // With floorFrame an index of -0.25 becomes -1, while rounding toward zero gives 0; at
        // 2.75 both ways give 2, so only negative indices differ.
        const float index = floorFrame ? std::floor(instance->i_imageindex) : instance->i_imageindex;
        sprite->DrawSimple(Sprite_FrameOf(index), instance->i_x, instance->i_y);
    } else {
        sprite->Draw(Sprite_FrameOf(instance->i_imageindex), instance->i_x, instance->i_y,
                     instance->i_imagescalex, instance->i_imagescaley, instance->i_imageangle,
                     instance->i_imageblend, instance->i_imagealpha);
    }
}

void DrawBackgrounds(const CRoom* room, const tagQXRECT* rect, bool foregrounds)
{
    for (const CBackZV& b : room->m_Backgrounds) {
        if (!b.m_visible || b.m_foreground != foregrounds || !Background_Exists(b.m_index)) continue;
        CBackground* background = Background_Data(b.m_index);
        if (background == nullptr) continue;
        background->DrawTiled(b.m_x, b.m_y, b.m_xscale, b.m_yscale, b.m_htiled, b.m_vtiled,
                              static_cast<float>(rect->left), static_cast<float>(rect->top),
                              static_cast<float>(rect->right - rect->left),
                              static_cast<float>(rect->bottom - rect->top), b.m_blend, b.m_alpha);
    }
}

void DrawTile(const RTile& tile, const tagQXRECT* rect)
{
    CBackground* background = Background_Exists(tile.m_index) ? Background_Data(tile.m_index) : nullptr;
    if (background == nullptr) return;
    // A negative scale puts this edge left of the start: x 100, width 32 and scale -1 give 68. The
    // min and max below keep the test right for mirrored tiles.
    const float right = tile.m_x + static_cast<float>(tile.m_width) * tile.m_xscale;
    const float bottom = tile.m_y + static_cast<float>(tile.m_height) * tile.m_yscale;
    // Tiles outside the drawn area produce no vertices.
    if (std::min(tile.m_x, right) > static_cast<float>(rect->right) ||
        std::min(tile.m_y, bottom) > static_cast<float>(rect->bottom) ||
        std::max(tile.m_x, right) < static_cast<float>(rect->left) ||
        std::max(tile.m_y, bottom) < static_cast<float>(rect->top))
        return;
    background->DrawPart(static_cast<float>(tile.m_xo), static_cast<float>(tile.m_yo),
                         static_cast<float>(tile.m_width), static_cast<float>(tile.m_height), tile.m_x, tile.m_y,
                         tile.m_xscale, tile.m_yscale, static_cast<uint32_t>(tile.m_blend) & 0xFFFFFFu,
                         tile.m_alpha);
}

// Both display scales, saved and restored around a view or the GUI.
struct DisplayScales {
    float x = g_DisplayScaleX;
    float y = g_DisplayScaleY;
    // Restoring is an explicit call, so the holder picks the moment: DrawViews does it before
    // ending the view's camera, Draw_Room after the post-draw event.
    void Restore() const
    {
        g_DisplayScaleX = x;
        g_DisplayScaleY = y;
    }
};

tagQXRECT ExtentsRect()
{
    return {g_roomExtents.left, g_roomExtents.top, g_roomExtents.right, g_roomExtents.bottom};
}

void SetExtents(const tagQXRECT* rect)
{
    g_roomExtents = {rect->left, rect->top, rect->right, rect->bottom};
    DirtyRoomExtents();
}

bool SurfaceNamed(int id)
{
    return id >= 0 && GR_Surface_Exists(id);
}

// The surface-target hooks: what the surface levels need of room drawing.
bool InGuiPass()
{
    return g_InGUI_Zone;
}

}  // namespace

// --- Draw events ------------------------------------------------------------

namespace {

// Runs the event on the instances that take part; before the first one,
// clears in the window colour when asked. Returns whether it cleared.
bool RunDrawEvent(tagQXRECT* rect, int type, int number, bool clear)
{
    SetExtents(rect);
    CRoom* room = Run_Room;
    if (room == nullptr) return false;
    bool cleared = false;
    // Clearing waits for the first participating instance; if there is none the function answers
    // false and Draw_Room clears later, before the post-draw event.
    auto run = [&](CInstance* instance) {
        if (clear && !cleared) {
            GR_Draw_Clear(GR_Window_Get_Color());
            cleared = true;
        }
        Perform_Event(instance, instance, type, number);
    };
    if (room->m_Layers.m_Count > 0) {
        // Layers go from the last to the first, but elements within a layer from the first on.
        // Each neighbour is read before events run, since an event may unlink the layer or element
        // being visited.
        for (CLayer* layer = room->m_Layers.m_pLast; layer != nullptr;) {
            CLayer* previous = layer->m_pPrev;
            if (layer->m_visible) {
                // Each pass runs the layer's shader and scripts around it, as
                // layer drawing does.
                const int shader = layer->m_shaderID;
                // Works on the copy in shader, so that the reset at the end names the shader that
                // was set here, even if a script or event changes m_shaderID.
                SetLayerShader(shader);
                ExecuteLayerScript(layer->m_id, layer->m_beginScript, type, number);
                for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
                    CLayerElementBase* next = e->m_pNext;
                    if (e->m_type == eLayerElement_Instance) {
                        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
                        if (instance != nullptr) {
                            // Deactivated instances are kept at the back.
                            if (instance->i_deactivated) break;
                            if (!instance->i_marked && instance->i_visible && instance->i_object != nullptr &&
                                HasEvent(instance, type, number))
                                run(instance);
                        }
                    }
                    e = next;
                }
                // The break above leaves just the element loop, so the end script and the shader
                // reset still run for a layer with deactivated instances.
                ExecuteLayerScript(layer->m_id, layer->m_endScript, type, number);
                ResetLayerShader(shader);
            }
            layer = previous;
        }
        return cleared;
    }
    for (CInstance* instance = room->m_Active.m_pLast; instance != nullptr;) {
        CInstance* previous = instance->i_prev;
        if (Drawable(instance) && HasEvent(instance, type, number)) run(instance);
        instance = previous;
    }
    return cleared;
}

}  // namespace

void ExecuteDrawEvent(tagQXRECT* rect, int type, int number)
{
    RunDrawEvent(rect, type, number, false);
}

bool ExecutePreDrawEvent(tagQXRECT* rect, int type, int number, bool clear)
{
    return RunDrawEvent(rect, type, number, clear);
}

// --- Legacy room contents -----------------------------------------------------

void DrawInstancesOnly(tagQXRECT* /*rect*/)
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    for (CInstance* instance = room->m_Active.m_pLast; instance != nullptr;) {
        CInstance* previous = instance->i_prev;
        if (Drawable(instance)) {
            // The cap of 11000 keeps instances in front of the backgrounds, which DrawTheRoom
            // places at 12000: a depth of 15000 is drawn at 11000.
            if (GR_3DMode) GR_3D_Set_Depth(std::min(instance->i_depth, 11000.0f));
            DrawInstanceDefault(instance, false);
        }
        instance = previous;
    }
}

// Particle systems below this depth are none (the depth queries answer
// -1e9 when no system is left).
constexpr float kNoParticles = -1e8f;

// Draws the systems at depth p and moves p on to the next depth. The merging loops end because p
// finally falls below kNoParticles, so callers must pass their own loop variable.
void DrawParticlesAt(float& p, bool setDepth)
{
    if (setDepth) GR_3D_Set_Depth(std::min(p, 11000.0f));
    ParticleSystem_DrawDepth(p);
    p = ParticleSystem_NextDepth(p);
}

void DrawInstancesParticlesOnly(tagQXRECT* /*rect*/)
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    float p = ParticleSystem_LargestDepth();
    CInstance* instance = room->m_Active.m_pLast;
    while (p > kNoParticles || instance != nullptr) {
        if (instance != nullptr && !Drawable(instance)) {
            instance = instance->i_prev;
            continue;
        }
        // The strict comparison lets the instance go first at equal depth. The else branch has an
        // instance for sure: with none left, the loop goes on only while p is above kNoParticles,
        // which lands here.
        if (p > kNoParticles && (instance == nullptr || p > instance->i_depth)) {
            DrawParticlesAt(p, GR_3DMode);
        } else {
            CInstance* previous = instance->i_prev;
            if (GR_3DMode) GR_3D_Set_Depth(std::min(instance->i_depth, 11000.0f));
            DrawInstanceDefault(instance, false);
            instance = previous;
        }
    }
}

void DoSlowDrawRoom(tagQXRECT* rect)
{
    CRoom* room = Run_Room;
    if (room == nullptr) {
        Graphics::Flush();
        return;
    }
    // Instances (highest depth first), the sorted tiles and the particle
    // depths merged by depth; at equal depth an instance goes before the
    // particle systems and they before a tile.
    CInstance* instance = room->m_Active.m_pLast;
    size_t i = 0;
    float p = ParticleSystem_LargestDepth();
    // Run before the first step and after each one, so the loop below sees only drawable instances
    // and visible tiles at both heads.
    auto skipHidden = [&]() {
        while (instance != nullptr && !Drawable(instance)) instance = instance->i_prev;
        while (i < room->m_Tiles.size() && !room->m_Tiles[i].m_visible) ++i;
    };
    auto drawTile = [&]() {
        // Copied: a draw event of a later instance may change the tiles.
        const RTile tile = room->m_Tiles[i++];
        GR_3D_Set_Depth(std::min(tile.m_depth, 11000.0f));
        DrawTile(tile, rect);
    };
    auto drawInstance = [&]() {
        CInstance* previous = instance->i_prev;
        GR_3D_Set_Depth(std::min(instance->i_depth, 11000.0f));
        DrawInstanceDefault(instance, true);
        instance = previous;
    };
    skipHidden();
    // Each pass draws the entry with the greatest depth. Take an instance at 100, a tile at 200
    // and particles at 150: the particles are deeper than the instance, so the second branch
    // compares them with the tile, finds 150 less than 200 and draws the tile. With no tile left
    // the third branch draws the particles, and the instance follows.
    while (instance != nullptr || i < room->m_Tiles.size() || p > kNoParticles) {
        const bool tileLeft = i < room->m_Tiles.size();
        if (instance != nullptr && !(p > instance->i_depth)) {
            if (tileLeft && room->m_Tiles[i].m_depth > instance->i_depth)
                drawTile();
            else
                drawInstance();
        } else if (tileLeft) {
            // Here there is no instance, or p is greater than its depth. Comparing with >= lets
            // the particles go before a tile of the same depth.
            if (p > kNoParticles && p >= room->m_Tiles[i].m_depth)
                DrawParticlesAt(p, true);
            else if (instance != nullptr && !(instance->i_depth < room->m_Tiles[i].m_depth))
                drawInstance();
            else
                drawTile();
        } else if (p > kNoParticles) {
            DrawParticlesAt(p, true);
        } else {
            // Reached by an instance so far down that even the no-particles value of p exceeds its
            // depth, such as -2e9 against -1e9; without this branch the loop would not end.
            drawInstance();
        }
        skipHidden();
    }
    Graphics::Flush();
}

void DrawTheRoom(tagQXRECT* rect)
{
    ProfileScope profile(6, 13);
    SetExtents(rect);
    CRoom* room = Run_Room;
    // The room colour gets a full alpha byte. Without a colour to show, the old picture stays and
    // just depth and stencil are cleared, and those only with g_isOrvex or 3D mode on.
    if (room != nullptr && room->m_ShowColour)
        Graphics::Clear(room->m_Colour | 0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
    else if (g_isOrvex || GR_3DMode)
        Graphics::Clear(0, 1.0f, 0, CLEAR_DEPTH | CLEAR_STENCIL);

    ExecuteDrawEvent(rect, EVENT_DRAW, kDrawEventBegin);
    if (room != nullptr && room->m_Layers.m_Count > 0) {
        DrawRoomLayers(*rect);
    } else if (room != nullptr) {
        // Depths step down from 12000 for backgrounds over at most 11000 for the contents to
        // -12000 for foregrounds; the end event then starts at -13000, in front of them.
        GR_3D_Set_Depth(12000.0f);
        DrawBackgrounds(room, rect, false);
        const bool particles = ParticleSystem_LargestDepth() > -1e9f;
        // The simpler loops are chosen when a kind is absent: without tiles there is nothing to
        // merge but instances and particles, or instances alone. Particles alone or an empty room
        // go to DoSlowDrawRoom, which for the empty room just flushes.
        if (!room->m_Tiles.empty())
            DoSlowDrawRoom(rect);
        else if (particles && room->m_Active.m_Count > 0)
            DrawInstancesParticlesOnly(rect);
        else if (particles)
            DoSlowDrawRoom(rect);
        else if (room->m_Active.m_Count > 0)
            DrawInstancesOnly(rect);
        else
            DoSlowDrawRoom(rect);
        GR_3D_Set_Depth(-12000.0f);
        DrawBackgrounds(room, rect, true);
        GR_3D_Set_Depth(-13000.0f);
    }
    ExecuteDrawEvent(rect, EVENT_DRAW, kDrawEventEnd);
}

// --- Views -----------------------------------------------------------------------

void UpdateViews()
{
    CRoom* room = Run_Room;
    if (room == nullptr || !room->m_EnableViews) {
        for (int i = 0; i < CRoom::kSlots; ++i) GR_Window_View_UnDefine(i);
        return;
    }
    // Positions are updated first in a loop of their own, so the definitions made below already
    // use where the views have moved to. With g_isOrvex the camera does its own update; otherwise
    // Camera_Follow answers whether there is a new position to store.
    for (CViewZV& view : room->m_Views) {
        if (!view.m_visible) continue;
        if (g_isOrvex) {
            if (view.m_cameraID == -1) continue;
            if (CCamera* camera = g_CM.GetCamera(view.m_cameraID)) camera->CameraUpdate();
            continue;
        }
        const FollowRect rect = {view.m_xview,
                                 view.m_yview,
                                 view.m_wview,
                                 view.m_hview,
                                 static_cast<float>(view.m_hborder),
                                 static_cast<float>(view.m_vborder),
                                 static_cast<float>(view.m_hspeed),
                                 static_cast<float>(view.m_vspeed)};
        float nx = 0.0f;
        float ny = 0.0f;
        if (Camera_Follow(view.m_object, rect, &nx, &ny)) {
            view.m_xview = nx;
            view.m_yview = ny;
        }
    }
    // Start values are inverted so that the first visible port replaces them. Two ports of width
    // 640 side by side, at 0 and 640, span 1280; with an application width of 1920 the x scale
    // becomes 1920 / 1280 = 1.5, which DrawViews applies to each port.
    int left = 999999;
    int top = 999999;
    int right = -999999;
    int bottom = -999999;
    for (int i = 0; i < CRoom::kSlots; ++i) {
        const CViewZV& v = room->m_Views[i];
        GR_Window_View_UnDefine(i);
        if (!v.m_visible) continue;
        GR_Window_View_Define(i, static_cast<float>(v.m_xport), static_cast<float>(v.m_yport),
                              static_cast<float>(v.m_wport), static_cast<float>(v.m_hport), v.m_xview, v.m_yview,
                              v.m_wview, v.m_hview, v.m_angle, v.m_surfaceID, v.m_cameraID);
        left = std::min(left, v.m_xport);
        top = std::min(top, v.m_yport);
        right = std::max(right, v.m_xport + v.m_wport);
        bottom = std::max(bottom, v.m_yport + v.m_hport);
    }
    // Without a visible port (or with ports of no size) there is no extent
    // to scale to: the application surface maps one to one.
    g_DisplayScaleX = right > left ? static_cast<float>(g_ApplicationWidth) / static_cast<float>(right - left) : 1.0f;
    g_DisplayScaleY = bottom > top ? static_cast<float>(g_ApplicationHeight) / static_cast<float>(bottom - top) : 1.0f;
}

void Draw_Room_SetSize()
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    int width = 0;
    int height = 0;
    if (room->m_EnableViews) {
        // With views on, the size starts at 8 by 8, which is what remains when no view is visible.
        // Ports are measured from 0, so one at 640 with width 640 asks for 1280 before the display
        // limit is applied.
        width = 8;
        height = 8;
        for (const CViewZV& v : room->m_Views) {
            if (!v.m_visible) continue;
            width = std::max(width, v.m_xport + v.m_wport);
            height = std::max(height, v.m_yport + v.m_hport);
        }
    } else {
        width = room->m_Width;
        height = room->m_Height;
    }
    width = std::min(width, Graphics_DisplayWidth());
    height = std::min(height, Graphics_DisplayHeight());
    if (width != GR_Window_Get_Region_Width() || height != GR_Window_Get_Region_Height())
        GR_D3D_Set_Region(width, height);
}

// --- Default camera -----------------------------------------------------------

int CreateDefaultCamera()
{
    g_DefaultCameraID = g_CM.CreateCamera()->GetID();
    return g_DefaultCameraID;
}

void UpdateDefaultCamera(float x, float y, float w, float h, float angle)
{
    CCamera* camera = g_CM.GetCamera(g_DefaultCameraID);
    if (camera == nullptr) return;
    if (camera->Is2D()) {
        camera->SetViewX(x);
        camera->SetViewY(y);
        camera->SetViewWidth(w);
        camera->SetViewHeight(h);
        camera->SetViewAngle(angle);
        camera->Build2DView(x + w / 2.0f, y + h / 2.0f);
        camera->ApplyMatrices();
    } else {
        const float a = angle * -kDegToRad;
        qxMatrix view;
        qxMatrix projection;
        // The eye stands w in front of the plane z = 0. The projection is 1 wide and h / w high at
        // distance 1, so at distance w it covers exactly w by h: for 640 by 480 that is 1 by 0.75
        // at distance 1 and 640 by 480 at 640. The negative height turns y downward.
        qxMatrix::LookAtLH(view, {x + w / 2.0f, y + h / 2.0f, -w}, {x + w / 2.0f, y + h / 2.0f, 0.0f},
                           {std::sin(a), std::cos(a), 0.0f});
        qxMatrix::PerspectiveLH(projection, 1.0f, -(h / w), 1.0f, 32000.0f);
        camera->SetViewMat(view);
        camera->SetProjMat(projection);
    }
    g_CM.SetActiveCamera(g_DefaultCameraID);
    camera->ApplyMatrices();
}

// --- GUI ------------------------------------------------------------------------

void CalcGUITransformMat(qxMatrix& M, qxMatrix& S, float& sx, float& sy, float& ox, float& oy)
{
    qxMatrix::SetIdentity(M);
    qxMatrix::SetIdentity(S);
    int left = 0;
    int top = 0;
    int right = g_DeviceWidth;
    int bottom = g_DeviceHeight;
    Get_FullScreenOffset(&left, &top, &right, &bottom);
    const float dw = static_cast<float>(g_DeviceWidth);
    const float dh = static_cast<float>(g_DeviceHeight);
    // Maximise measures from the whole device; otherwise the GUI is fitted to the rectangle left
    // by Get_FullScreenOffset. In both cases the origin moves by half the size, because the GUI
    // projection has its zero in the middle of the window.
    if (g_GUI_Maximise) {
        ox = (g_GUI_Xoffset == kGUIOffsetUnset ? 0.0f : g_GUI_Xoffset) - std::floor(dw / 2.0f);
        oy = (g_GUI_Yoffset == kGUIOffsetUnset ? 0.0f : g_GUI_Yoffset) - std::floor(dh / 2.0f);
        sx = g_GUI_X_Scale;
        sy = g_GUI_Y_Scale;
    } else {
        const float w = static_cast<float>(right - left);
        const float h = static_cast<float>(bottom - top);
        // With a 1280 wide rectangle and a GUI width of 640, sx is 2 and ox is -640: GUI x 0 lands
        // at -640 and x 640 at 640, the two edges.
        sx = g_GUI_Width < 0 ? 1.0f : w / static_cast<float>(g_GUI_Width);
        sy = g_GUI_Height < 0 ? 1.0f : h / static_cast<float>(g_GUI_Height);
        ox = -std::floor(w / 2.0f);
        oy = -std::floor(h / 2.0f);
    }
    for (float& e : M.m) e = 0.0f;
    M.m[0] = sx;
    M.m[5] = sy;
    M.m[10] = 1.0f;
    M.m[12] = ox;
    M.m[13] = oy;
    // Moves GUI content at z 0 to view z 1, the near plane of the projection in SetGuiView; S
    // takes the step back with -1.
    M.m[14] = 1.0f;
    M.m[15] = 1.0f;
    for (float& e : S.m) e = 0.0f;
    S.m[0] = 1.0f / sx;
    S.m[5] = 1.0f / sy;
    S.m[10] = 1.0f;
    // Inverts the view after window pixels have been centred. For a 1280 wide device, scale 2 and
    // a maximise offset of 10, ox is -630 and this is -(640 - 630) / 2 = -5, so pixel 10 gives 10
    // / 2 - 5 = 0, the GUI origin.
    S.m[12] = -(dw / 2.0f + ox) / sx;
    S.m[13] = -(dh / 2.0f + oy) / sy;
    S.m[14] = -1.0f;
    S.m[15] = 1.0f;
}

namespace {

// The room extents of the GUI pass: the window in GUI units.
void SetGuiExtents(float sx, float sy, float ox, float oy)
{
    // The view is solved for the window's edges, with floor on the near ones and ceil on the far
    // ones so that partly covered units count as inside. A width of 1280 with ox -630 and sx 2
    // gives (-640 + 630) / 2 = -5 to (640 + 630) / 2 = 635.
    const float dw = static_cast<float>(g_DeviceWidth);
    const float dh = static_cast<float>(g_DeviceHeight);
    // A GUI scale of 0 (or a non-finite one) gives no finite extent: such
    // edges become INT32_MIN rather than an undefined conversion.
    g_roomExtents = {TruncToInt32(std::floor((-dw / 2.0f - ox) / sx)), TruncToInt32(std::floor((-dh / 2.0f - oy) / sy)),
                     TruncToInt32(std::ceil((dw / 2.0f - ox) / sx)), TruncToInt32(std::ceil((dh / 2.0f - oy) / sy))};
    DirtyRoomExtents();
}

}  // namespace

void SetGuiView()
{
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    qxMatrix projection;
    qxMatrix::OrthoLH(projection, static_cast<float>(g_DeviceWidth),
                      -static_cast<float>(g_DeviceHeight) * static_cast<float>(g_RenderTargetActive), 1.0f, 32000.0f);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection);
    qxMatrix view;
    float sx = 1.0f, sy = 1.0f, ox = 0.0f, oy = 0.0f;
    CalcGUITransformMat(view, g_ScreenToGUITransform, sx, sy, ox, oy);
    Graphics::SetMatrix(MATRIX_VIEW, view);
    SetGuiExtents(sx, sy, ox, oy);
}

void Calc_GUI_Scale()
{
    qxMatrix view;
    float sx = 1.0f, sy = 1.0f, ox = 0.0f, oy = 0.0f;
    CalcGUITransformMat(view, g_ScreenToGUITransform, sx, sy, ox, oy);
    Graphics::SetMatrix(MATRIX_VIEW, view);
    SetGuiExtents(sx, sy, ox, oy);
}

// --- Showing the application surface ---------------------------------------------

void RenderSurface_AspectAdjusted(int surface, int x, int y, int w, int h, bool keepAspect, bool /*flag*/,
                                  bool final)
{
    Graphics::Flush();
    // The render states below go straight to OpenGL: nothing without a device.
    if (!g_GraphicsInitialised) return;
    if (GR_Texture_Get_Surface(GR_Surface_Get_Texture(g_ApplicationSurface)) == nullptr) return;
    const float sw = static_cast<float>(GR_Surface_Get_Width(surface));
    const float sh = static_cast<float>(GR_Surface_Get_Height(surface));
    if (final) {
        // A plain copy: nothing of the game's 3D or blending settings applies.
        for (int state : {RS_CullMode, RS_DepthEnable, RS_Lighting, RS_FogEnable, RS_AlphaBlendEnable,
                          RS_AlphaTestEnable, RS_StencilEnable})
            Graphics::SetRenderState(state, 0);
    }
    float left = 0.0f;
    float top = 0.0f;
    float right = static_cast<float>(w);
    float bottom = static_cast<float>(h);
    if (keepAspect && sw > 0.0f && sh > 0.0f) {
        const float r = sw / sh;
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        // The quotient fw / r is the height that fits the full width. A 640 by 480 surface in a
        // 1920 by 1080 window would need 1440 there, more than 1080, so the second branch uses a
        // width of 1440 and leaves bars of 240 at both sides.
        if (fw / r < fh) {
            const float height = (sh / sw) * fw;
            top = (fh - height) / 2.0f;
            bottom = top + height;
        } else if (fw / r > fh) {
            const float width = r * fh;
            left = (fw - width) / 2.0f;
            right = left + width;
        }
    }
    GR_Surface_DrawStretched(g_ApplicationSurface, static_cast<float>(x) + left, static_cast<float>(y) + top,
                             right - left, bottom - top, 0xFFFFFF, 1.0f);
    Graphics::Flush();
    // The flush comes first, so the copy is drawn with the states set above before Force puts the
    // tracked ones back in.
    if (final) g_States.Force();
}

// --- The frame ------------------------------------------------------------------

namespace {

void UpkeepApplicationSurface(int dw, int dh)
{
    if (g_AppSurfaceEnabled) {
        // g_bUsingAppSurface still holds the value from before this call, so this is the switch
        // back to using the surface. While the surface is off, the else branch overwrites the
        // application size with the device size, which is why the earlier size has to come from
        // elsewhere.
        if (!g_bUsingAppSurface && g_OldApplicationWidth > 0 && g_OldApplicationHeight > 0) {
            g_ApplicationWidth = g_OldApplicationWidth;
            g_ApplicationHeight = g_OldApplicationHeight;
        }
        if (!SurfaceNamed(g_ApplicationSurface) && g_ApplicationWidth > 0 && g_ApplicationHeight > 0) {
            g_ApplicationSurface = GR_Surface_Create(g_ApplicationWidth, g_ApplicationHeight, -1);
            wind_regionwidth = g_ApplicationWidth;
            wind_regionheight = g_ApplicationHeight;
        }
        if (g_NewApplicationSize) {
            // Dropped before the attempt, so a resize that fails or has an unusable size is not
            // tried again each frame; the old size then stays.
            g_NewApplicationSize = false;
            if (g_NewApplicationWidth > 0 && g_NewApplicationHeight > 0 &&
                GR_Surface_Resize(g_ApplicationSurface, g_NewApplicationWidth, g_NewApplicationHeight)) {
                g_ApplicationWidth = g_NewApplicationWidth;
                g_ApplicationHeight = g_NewApplicationHeight;
            }
        }
    } else {
        g_ApplicationWidth = dw;
        g_ApplicationHeight = dh;
        if (SurfaceNamed(g_ApplicationSurface)) GR_Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = kNoApplicationSurface;
    }
    // Without a device no surface can be made: the room then goes straight
    // to the window.
    g_bUsingAppSurface = g_AppSurfaceEnabled && SurfaceNamed(g_ApplicationSurface);
}

void SetWholeArea(float x, float y, float w, float h)
{
    if (g_isOrvex)
        UpdateDefaultCamera(x, y, w, h, 0.0f);
    else
        GR_D3D_Set_View_Area(x, y, w, h, 0.0f);
}

void DrawViews(CRoom* room)
{
    if (room->m_ClearViewBackground) GR_Draw_Clear(GR_Window_Get_Color());
    for (int i = 0; i < CRoom::kSlots; ++i) {
        Current_View = i;
        const CViewZV& view = room->m_Views[i];
        if (!view.m_visible) continue;
        // Taken per view and put back after it, so that a change made while drawing one view
        // cannot shift the ports of the next.
        const DisplayScales scales;
        g_CurrViewSurfaceTexture = nullptr;
        if (SurfaceNamed(view.m_surfaceID)) {
            Graphics::Flush();
            QXZVL_surface_set_target_ext(0, view.m_surfaceID);
            g_CurrViewSurfaceTexture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(view.m_surfaceID));
            GR_D3D_Set_View_Port(0, 0, GR_Surface_Get_Width(view.m_surfaceID),
                                 GR_Surface_Get_Height(view.m_surfaceID));
        } else {
            GR_D3D_Set_View_Port(static_cast<int>(static_cast<float>(view.m_xport) * g_DisplayScaleX),
                                 static_cast<int>(static_cast<float>(view.m_yport) * g_DisplayScaleY),
                                 static_cast<int>(static_cast<float>(view.m_wport) * g_DisplayScaleX),
                                 static_cast<int>(static_cast<float>(view.m_hport) * g_DisplayScaleY));
        }
        CCamera* camera = nullptr;
        if (g_isOrvex) {
            g_CM.SetActiveCamera(view.m_cameraID);
            camera = g_CM.GetActiveCamera();
            if (camera != nullptr) {
                camera->Begin();
                camera->ApplyMatrices();
            }
        } else {
            GR_D3D_Set_View_Area(view.m_xview, view.m_yview, view.m_wview, view.m_hview, view.m_angle);
        }
        // The extents are read after the view area or camera has been applied, and as a local
        // copy, because drawing can change g_roomExtents and DrawTheRoom sets it again from rect
        // for its begin and end events.
        tagQXRECT rect = ExtentsRect();
        DrawTheRoom(&rect);
        if (g_CurrViewSurfaceTexture != nullptr) {
            g_CurrViewSurfaceTexture = nullptr;
            QXZVL_surface_reset_target();
        }
        scales.Restore();
        if (g_isOrvex) {
            // The begin script or the drawing may have destroyed it.
            if (CCamera* active = g_CM.GetActiveCamera()) active->End();
            g_CM.SetActiveCamera(-1);
        }
    }
    Graphics::Flush();
}

void DrawCursor(int dw, int dh)
{
    CSprite* sprite = Sprite_Data(Cursor_Sprite);
    if (sprite == nullptr) return;
    qxMatrix view;
    // Moves window pixels to a middle-based origin to suit the projection left by SetGuiView; z
    // 16000 lies inside its range of 1 to 32000.
    qxMatrix::SetTranslation(view, -static_cast<float>(dw) / 2.0f, -static_cast<float>(dh) / 2.0f, 16000.0f);
    Graphics::SetMatrix(MATRIX_VIEW, view);
    const bool ignoreCull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = true;
    sprite->Draw(Cursor_Subimage, static_cast<float>(g_MousePosX[0]), static_cast<float>(g_MousePosY[0]), 1.0f,
                 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    CSprite::ms_ignoreCull = ignoreCull;
}

}  // namespace

void Draw_Room()
{
    ProfileScope profile(6, 12);
    const int dw = g_DeviceWidth;
    const int dh = g_DeviceHeight;
    CRoom* room = Run_Room;

    UpkeepApplicationSurface(dw, dh);

    bool mode3D = GR_3DMode;
    if (g_isOrvex) GR_3DMode = false;
    tagQXRECT rect = {0, 0, dw, dh};
    GR_D3D_Set_View_Port(0, 0, dw, dh);
    SetWholeArea(0.0f, 0.0f, static_cast<float>(dw), static_cast<float>(dh));
    g_DisplayScaleX = 1.0f;
    g_DisplayScaleY = 1.0f;

    // Without the application surface the room goes straight to the window, and a late clear
    // before the post-draw event would wipe it; so clearing is limited to frames that use the
    // surface.
    const bool clear = room != nullptr && room->m_ClearDisplayBuffer && g_bUsingAppSurface;
    const bool cleared = ExecutePreDrawEvent(&rect, EVENT_DRAW, kDrawEventPre, clear);
    if (g_isOrvex) GR_3DMode = mode3D;

    if (g_bUsingAppSurface) QXZVL_surface_set_target_ext(0, g_ApplicationSurface);
    UpdateViews();
    // DoSlowDrawRoom relies on tiles in falling depth order; rooms with layers are drawn by
    // DrawRoomLayers and skip the sort.
    if (room != nullptr && room->m_Layers.m_Count == 0) room->SortTiles();
    g_CurrViewSurfaceTexture = nullptr;

    if (room != nullptr && room->m_EnableViews) {
        DrawViews(room);
    } else {
        Current_View = 0;
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, g_ApplicationWidth, g_ApplicationHeight);
        const float rw = room != nullptr ? static_cast<float>(room->m_Width) : static_cast<float>(dw);
        const float rh = room != nullptr ? static_cast<float>(room->m_Height) : static_cast<float>(dh);
        SetWholeArea(0.0f, 0.0f, rw, rh);
        rect = ExtentsRect();
        DrawTheRoom(&rect);
    }
    if (g_bUsingAppSurface) QXZVL_surface_reset_target();

    // Read again, since a draw event may have switched 3D mode while the room was drawn; that
    // newer value is the one put back at the end.
    mode3D = GR_3DMode;
    GR_3DMode = false;
    rect = {0, 0, dw, dh};
    GR_D3D_Set_View_Port(0, 0, dw, dh);
    GR_D3D_Set_View_Area(0.0f, 0.0f, static_cast<float>(dw), static_cast<float>(dh), 0.0f);

    const DisplayScales scales;
    g_DisplayScaleX = 1.0f;
    g_DisplayScaleY = 1.0f;
    // Makes up for a pre-draw pass where no instance took part. It stands after the target reset,
    // so it reaches the window and not the surface.
    if (clear && !cleared) GR_Draw_Clear(GR_Window_Get_Color());
    ExecuteDrawEvent(&rect, EVENT_DRAW, kDrawEventPost);

    // Drawing on with a target still set would put the surface copy, GUI and cursor into the wrong
    // place, so the rest of the frame is skipped.
    if (Surface_StackDepth() != 0) {
        Error_Show("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        GR_3DMode = mode3D;
        return;
    }
    scales.Restore();
    if (g_isOrvex) GR_3D_Set_Depth(0.0f);

    if (g_Application_Surface_Autodraw && g_bUsingAppSurface)
        RenderSurface_AspectAdjusted(g_ApplicationSurface, 0, 0, dw, dh, g_KeepAspectRatio, false, true);

    // The GUI and the cursor are drawn flat whatever the game's 3D settings.
    GR_3DMode = mode3D;
    // Kept across both calls of GR_3D_Set_Mode and written back last, so the game's setting
    // survives them.
    const bool perspective = set_perspective;
    GR_3D_Set_Mode(false);
    if (!g_isOrvex) GR_3D_Set_Depth(0.0f);

    // Raised before SetGuiView and lowered after the last GUI event, so that the inGuiPass hook
    // answers true for exactly this stretch.
    g_InGUI_Zone = true;
    SetGuiView();
    rect = ExtentsRect();
    ExecuteDrawEvent(&rect, EVENT_DRAW, kDrawEventGUIBegin);
    ExecuteDrawEvent(&rect, EVENT_DRAW, kDrawEventGUI);
    ExecuteDrawEvent(&rect, EVENT_DRAW, kDrawEventGUIEnd);
    g_InGUI_Zone = false;

    DrawCursor(dw, dh);
    GR_3D_Set_Mode(mode3D);
    set_perspective = perspective;
    Current_View = 0;
}

// Puts the display scales and GUI settings back to their start values; the autodraw switch and the
// application surface size are left untouched.
void RoomDraw_ResetForRoom()
{
    g_DisplayScaleX = 1.0f;
    g_DisplayScaleY = 1.0f;
    g_GUI_Width = -1;
    g_GUI_Height = -1;
    g_GUI_Maximise = false;
    g_GUI_Xoffset = kGUIOffsetUnset;
    g_GUI_Yoffset = kGUIOffsetUnset;
    g_GUI_X_Scale = 1.0f;
    g_GUI_Y_Scale = 1.0f;
}

void RoomDraw_Init()
{
    // Makes the same choice as SetWholeArea but passes the angle on, so area changes from the
    // surface code reach the default camera when g_isOrvex is set.
    g_SurfaceTargetHooks.setViewArea = [](float x, float y, float w, float h, float angle) {
        if (g_isOrvex)
            UpdateDefaultCamera(x, y, w, h, angle);
        else
            GR_D3D_Set_View_Area(x, y, w, h, angle);
    };
    g_SurfaceTargetHooks.inGuiPass = InGuiPass;
    g_SurfaceTargetHooks.setGuiView = SetGuiView;
}
