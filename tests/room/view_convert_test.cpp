// The views' upkeep and the window <-> room conversions: the window views
// and display scale set from a room's views each frame, positions converted
// through one view, through whichever view holds them, and back, for
// older-format rooms (view rectangle and angle) and layer-format rooms (the
// view's camera), and the letterbox of the application surface.
#include <gtest/gtest.h>

#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_target.h"
#include "room/camera_manager.h"
#include "room/room_draw.h"
#include "room/view_convert.h"
#include "room_fixture.h"

namespace {

using room_test::RoomFixture;

class ViewConvert : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_saved = {g_ApplicationWidth, g_ApplicationHeight, g_ClientWidth, g_ClientHeight,
                   g_DeviceWidth,      g_DeviceHeight,      g_KeepAspectRatio, g_bUsingAppSurface};
        g_CM.Clean();
        g_KeepAspectRatio = false;
        g_bUsingAppSurface = true;
        m_room.m_EnableViews = true;
        Run_Room = &m_room;
        Window(640, 480, 640, 480);
    }
    void TearDown() override
    {
        m_room.ClearInstances();
        Run_Room = nullptr;
        GR_View_Undefine_All();
        g_DisplayScaleX = g_DisplayScaleY = 1.0f;
        g_ApplicationWidth = m_saved.appW;
        g_ApplicationHeight = m_saved.appH;
        g_ClientWidth = m_saved.clientW;
        g_ClientHeight = m_saved.clientH;
        g_DeviceWidth = m_saved.devW;
        g_DeviceHeight = m_saved.devH;
        g_KeepAspectRatio = m_saved.keep;
        g_bUsingAppSurface = m_saved.using_;
        g_CM.Clean();
        RoomFixture::TearDown();
    }

    // Application surface and window (client and device) sizes.
    static void Window(int appW, int appH, int winW, int winH)
    {
        g_ApplicationWidth = appW;
        g_ApplicationHeight = appH;
        g_ClientWidth = g_DeviceWidth = winW;
        g_ClientHeight = g_DeviceHeight = winH;
    }

    CViewZV& View(int i, int px, int py, int pw, int ph, float vx, float vy, float vw, float vh, float angle = 0)
    {
        CViewZV& v = m_room.m_Views[i];
        v.m_visible = true;
        v.m_xport = px;
        v.m_yport = py;
        v.m_wport = pw;
        v.m_hport = ph;
        v.m_xview = vx;
        v.m_yview = vy;
        v.m_wview = vw;
        v.m_hview = vh;
        v.m_angle = angle;
        v.m_object = -1;
        return v;
    }

    struct Saved {
        int appW, appH, clientW, clientH, devW, devH;
        bool keep, using_;
    } m_saved{};
    CRoom m_room;
};

TEST_F(ViewConvert, OneViewConvertsBothWays)
{
    View(0, 0, 0, 640, 480, 0, 0, 320, 240);
    UpdateViews();
    int rx = -7, ry = -7;
    GR_Window_View_Convert(0, 100, 50, &rx, &ry);
    EXPECT_EQ(rx, 50);
    EXPECT_EQ(ry, 25);
    int wx = 0, wy = 0;
    GR_Window_View_Convert_World(0, 50.0f, 25.0f, &wx, &wy);
    EXPECT_EQ(wx, 100);
    EXPECT_EQ(wy, 50);

    // Turned by 90 degrees the port's centre is still the view's centre.
    m_room.m_Views[0].m_angle = 90.0f;
    UpdateViews();
    GR_Window_View_Convert(0, 320, 240, &rx, &ry);
    EXPECT_EQ(rx, 160);
    EXPECT_EQ(ry, 120);

    // A view that is not defined writes nothing.
    rx = ry = -7;
    GR_Window_View_Convert(3, 100, 50, &rx, &ry);
    GR_Window_View_Convert(40, 100, 50, &rx, &ry);
    EXPECT_EQ(rx, -7);
    EXPECT_EQ(ry, -7);
}

TEST_F(ViewConvert, TwoViewsWithDifferentPorts)
{
    // Side by side: view 0 shows the room's top-left at one to one, view 1
    // shows (1000, 500) magnified twice. The surface matches the ports.
    View(0, 0, 0, 320, 240, 0, 0, 320, 240);
    View(1, 320, 0, 320, 240, 1000, 500, 160, 120);
    Window(640, 240, 640, 240);
    UpdateViews();
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 1.0f);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 1.0f);

    struct Case {
        int wx, wy;
        int view;
        int rx, ry;
    };
    const Case cases[] = {
        {10, 20, 0, 10, 20},
        {319, 239, 0, 319, 239},
        {320, 0, 1, 1000, 500},
        {400, 100, 1, 1040, 550},
        {638, 238, 1, 1159, 619},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GR_Window_Views_Get_ID(c.wx, c.wy), c.view) << c.wx << "," << c.wy;
        int rx = 0, ry = 0;
        GR_Window_Views_Convert(c.wx, c.wy, &rx, &ry);
        EXPECT_EQ(rx, c.rx) << c.wx << "," << c.wy;
        EXPECT_EQ(ry, c.ry) << c.wx << "," << c.wy;
        int wx = 0, wy = 0;
        GR_Window_View_Convert_World(c.view, static_cast<float>(c.rx), static_cast<float>(c.ry), &wx, &wy);
        EXPECT_NEAR(wx, c.wx, 1) << c.wx << "," << c.wy;
        EXPECT_NEAR(wy, c.wy, 1) << c.wx << "," << c.wy;
    }
}

TEST_F(ViewConvert, OverlappingViewsPickTheHighestNumber)
{
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    View(1, 0, 0, 640, 480, 0, 0, 640, 480);
    UpdateViews();
    EXPECT_EQ(GR_Window_Views_Get_ID(10, 10), 1);
    // A view drawn into a surface is not on screen.
    m_room.m_Views[1].m_surfaceID = 3;
    EXPECT_EQ(GR_Window_Views_Get_ID(10, 10), 0);
}

TEST_F(ViewConvert, DisplayScaleFollowsTheExtentOfTheVisiblePorts)
{
    View(2, 0, 0, 320, 240, 0, 0, 320, 240);
    View(5, 320, 0, 320, 240, 0, 0, 320, 240);
    Window(1280, 480, 1280, 480);
    UpdateViews();
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 2.0f);
    EXPECT_EQ(views_count, 2);
    EXPECT_TRUE(views[5].defined);
    // Window (960, 240) is port-space (480, 120): view 5, 160 in.
    int rx = 0, ry = 0;
    GR_Window_Views_Convert(960, 240, &rx, &ry);
    EXPECT_EQ(rx, 160);
    EXPECT_EQ(ry, 120);
}

TEST_F(ViewConvert, NoVisiblePortLeavesTheDisplayScaleOneToOne)
{
    // Views on, none visible: there is no port extent to divide by.
    UpdateViews();
    EXPECT_EQ(views_count, 0);
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 1.0f);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 1.0f);
    // The window then maps onto the room by stretching.
    m_room.m_Width = 1280;
    m_room.m_Height = 960;
    int rx = 0, ry = 0;
    GR_Window_Views_Convert(100, 50, &rx, &ry);
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(ry, 100);
}

TEST_F(ViewConvert, ViewsOffUndefineTheWindowViews)
{
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    UpdateViews();
    EXPECT_EQ(views_count, 1);
    m_room.m_EnableViews = false;
    UpdateViews();
    EXPECT_EQ(views_count, 0);
}

TEST_F(ViewConvert, LegacyViewFollowsItsObject)
{
    m_room.m_Width = 2000;
    m_room.m_Height = 2000;
    ASSERT_NE(Object_Create(0, "player", -1), nullptr);
    m_room.AddInstance(900.0f, 700.0f, 0);
    CViewZV& v = View(0, 0, 0, 640, 480, 0, 0, 320, 240);
    v.m_object = 0;
    v.m_hborder = 32;
    v.m_vborder = 32;
    v.m_hspeed = -1;
    v.m_vspeed = 10;
    UpdateViews();
    EXPECT_FLOAT_EQ(v.m_xview, 900.0f + 32.0f - 320.0f);
    EXPECT_FLOAT_EQ(v.m_yview, 10.0f);
    // The window view shows the moved rectangle.
    EXPECT_FLOAT_EQ(views[0].viewX, 612.0f);
}

TEST_F(ViewConvert, LayerFormatConvertsThroughTheViewsCamera)
{
    g_isOrvex = true;
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewX(200.0f);
    camera->SetViewY(100.0f);
    camera->SetViewWidth(320.0f);
    camera->SetViewHeight(240.0f);
    camera->Build2DView(360.0f, 220.0f);
    CViewZV& v = View(0, 0, 0, 640, 480, 200, 100, 320, 240);
    v.m_cameraID = camera->GetID();
    UpdateViews();

    int rx = 0, ry = 0;
    GR_Window_View_Convert(0, 320, 240, &rx, &ry);
    EXPECT_NEAR(rx, 360, 1);
    EXPECT_NEAR(ry, 220, 1);
    GR_Window_View_Convert(0, 64, 48, &rx, &ry);
    EXPECT_NEAR(rx, 232, 1);
    EXPECT_NEAR(ry, 124, 1);
    int wx = 0, wy = 0;
    GR_Window_View_Convert_World(0, 232.0f, 124.0f, &wx, &wy);
    EXPECT_NEAR(wx, 64, 1);
    EXPECT_NEAR(wy, 48, 1);
}

TEST_F(ViewConvert, LetterboxOffsets)
{
    struct Case {
        int appW, appH, devW, devH;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {800, 600, 1000, 600, 100, 0, 900, 600},
        {640, 480, 1000, 600, 100, 0, 900, 600},
        {640, 480, 640, 600, 0, 60, 640, 540},
        {640, 480, 640, 480, 0, 0, 640, 480},
    };
    g_KeepAspectRatio = true;
    for (const Case& c : cases) {
        Window(c.appW, c.appH, c.devW, c.devH);
        int l = 0, t = 0, r = 0, b = 0;
        Get_FullScreenOffset(&l, &t, &r, &b);
        EXPECT_EQ(l, c.left) << c.appW << "x" << c.appH << " in " << c.devW << "x" << c.devH;
        EXPECT_EQ(t, c.top);
        EXPECT_EQ(r, c.right);
        EXPECT_EQ(b, c.bottom);
    }
    // Without keeping the aspect the surface fills the window.
    g_KeepAspectRatio = false;
    Window(640, 480, 1000, 600);
    int l = 0, t = 0, r = 0, b = 0;
    Get_FullScreenOffset(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 1000);
}

TEST_F(ViewConvert, LetterboxedLayerGamePicksTheViewUnderThePosition)
{
    // A 640 x 480 surface in a 1000 x 600 window: 100-pixel bars left and
    // right. Two ports side by side, each with its own camera.
    g_isOrvex = true;
    g_KeepAspectRatio = true;
    Window(640, 480, 1000, 600);
    for (int i = 0; i < 2; ++i) {
        CCamera* camera = g_CM.CreateCamera();
        camera->SetViewX(1000.0f * static_cast<float>(i));
        camera->SetViewWidth(320.0f);
        camera->SetViewHeight(480.0f);
        camera->Build2DView(1000.0f * static_cast<float>(i) + 160.0f, 240.0f);
        View(i, 320 * i, 0, 320, 480, 0, 0, 0, 0).m_cameraID = camera->GetID();
    }
    UpdateViews();
    // Window x 450 is 350 into the shown surface: port space 280, in view 0.
    EXPECT_EQ(GR_Window_Views_Get_ID(450, 300), 0);
    int rx = 0, ry = 0;
    GR_Window_Views_Convert(450, 300, &rx, &ry);
    EXPECT_NEAR(rx, 280, 1);
    // Window x 550 is port space 360: view 1, 40 into its camera's view.
    EXPECT_EQ(GR_Window_Views_Get_ID(550, 300), 1);
    GR_Window_Views_Convert(550, 300, &rx, &ry);
    EXPECT_NEAR(rx, 1040, 1);
}

TEST_F(ViewConvert, GuiConversionScalesTheWindowToTheGuiSize)
{
    Window(640, 480, 640, 480);
    g_GUI_Width = 320;
    g_GUI_Height = 240;
    int gx = 0, gy = 0;
    GR_Window_GUI_Convert(101, 51, &gx, &gy);
    EXPECT_EQ(gx, 50);
    EXPECT_EQ(gy, 25);
    g_GUI_Width = -1;
    g_GUI_Height = -1;
    GR_Window_GUI_Convert(101, 51, &gx, &gy);
    EXPECT_EQ(gx, 101);
    EXPECT_EQ(gy, 51);
}

TEST_F(ViewConvert, GuiTransformScalesTheGuiSizeOntoTheWindow)
{
    Window(640, 480, 640, 480);
    g_GUI_Width = 320;
    g_GUI_Height = 240;
    qxMatrix m;
    qxMatrix s;
    float sx = 0, sy = 0, ox = 0, oy = 0;
    CalcGUITransformMat(m, s, sx, sy, ox, oy);
    EXPECT_FLOAT_EQ(sx, 2.0f);
    EXPECT_FLOAT_EQ(sy, 2.0f);
    EXPECT_FLOAT_EQ(ox, -320.0f);
    EXPECT_FLOAT_EQ(oy, -240.0f);
    // Window pixel (100, 50) is GUI (50, 25).
    EXPECT_FLOAT_EQ(100.0f * s.m[0] + s.m[12], 50.0f);
    EXPECT_FLOAT_EQ(50.0f * s.m[5] + s.m[13], 25.0f);
    Calc_GUI_Scale();
    EXPECT_EQ(g_roomExtents.left, 0);
    EXPECT_EQ(g_roomExtents.top, 0);
    EXPECT_EQ(g_roomExtents.right, 320);
    EXPECT_EQ(g_roomExtents.bottom, 240);
    g_GUI_Width = -1;
    g_GUI_Height = -1;
}

}  // namespace
