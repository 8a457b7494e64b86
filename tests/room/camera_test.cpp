// Cameras: the matrices a camera builds (checked against matrices worked
// out here from the rectangle), the view area they hand to the device, the
// follow of an instance or object with its borders, speeds and the room's
// edges, the table's ids, and the saved-game records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "data/buffer.h"
#include "render/graphics.h"
#include "room/camera_manager.h"
#include "room/room_draw.h"
#include "room_fixture.h"

namespace {

using room_test::RoomFixture;

// Each element to a few float steps of the expected value.
void ExpectMatrixNear(const qxMatrix& actual, const float (&expected)[16], float tolerance = 1e-4f)
{
    // Elements are compared in storage order, and with the row vectors used in this file elements
    // 12 to 14 hold the translation. EXPECT_NEAR accepts a difference equal to its bound, so a
    // tolerance of 0 asks for exact equality.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected[i], tolerance) << "element " << i;
}

// A point through a matrix (row vector), divided by w.
void Transform(const qxMatrix& m, float x, float y, float z, float* ox, float* oy)
{
    // An orthographic matrix has 0, 0, 0, 1 in its fourth column, so w is 1 and the division
    // changes nothing; only a perspective matrix needs it.
    const float w = x * m.m[3] + y * m.m[7] + z * m.m[11] + m.m[15];
    *ox = (x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12]) / w;
    *oy = (x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13]) / w;
}

class Cameras : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        // g_CM is global and Clean also restarts its id counter, so each test can name its cameras
        // by literal ids counted from 0.
        g_CM.Clean();
    }
    void TearDown() override
    {
        g_CM.Clean();
        // Tests point Run_Room at a CRoom local to their body, which has ended by now, so the
        // pointer is cleared before the base fixture tears down.
        Run_Room = nullptr;
        RoomFixture::TearDown();
    }
};

TEST_F(Cameras, NewCameraHasIdentityMatricesAndZeroProducts)
{
    CCamera* camera = g_CM.CreateCamera();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float zero[16] = {};
    ExpectMatrixNear(camera->GetViewMat(), identity, 0.0f);
    ExpectMatrixNear(camera->GetProjMat(), identity, 0.0f);
    // The products stay zero until a view is built, although the product of two identities would
    // be an identity. A bound of 0 keeps the two states apart.
    ExpectMatrixNear(camera->GetViewProjMat(), zero, 0.0f);
    ExpectMatrixNear(camera->GetInvViewProjMat(), zero, 0.0f);
    EXPECT_TRUE(camera->Is2D());
    EXPECT_FALSE(camera->IsViewDirty());
    EXPECT_EQ(camera->GetID(), 0);
}

TEST_F(Cameras, Build2DViewLooksDownZThroughAnOrthographicProjection)
{
    CCamera* camera = g_CM.CreateCamera();
    // Build2DView is given only the centre and takes the size from the camera, so width and height
    // must be set first.
    camera->SetViewWidth(320.0f);
    camera->SetViewHeight(240.0f);
    // A centre of (260, 170) with a size of 320 x 240 covers x from 260 - 160 = 100 to 420 and y
    // from 170 - 120 = 50 to 290, the corners used further down.
    camera->Build2DView(260.0f, 170.0f);

    // Eye at (cx, cy, -16000) looking along +z with y up: the axes stay put
    // and the eye moves to the origin.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -260, -170, 16000, 1};
    // Width 320, height 240, near 1, far 32000.
    const float ortho[16] = {2.0f / 320, 0, 0, 0, 0, 2.0f / 240, 0, 0, 0, 0, 1.0f / 31999, 0,
                             0, 0, -1.0f / 31999, 1};
    ExpectMatrixNear(camera->GetViewMat(), view);
    // The depth elements are about 3.1e-5, so under the default bound of 1e-4 a zero in their
    // place would still pass. Hence the tighter bound.
    ExpectMatrixNear(camera->GetProjMat(), ortho, 1e-7f);
    EXPECT_TRUE(camera->Is2D());

    // The rectangle's corners land on the corners of clip space, and the
    // inverse takes them back.
    float x = 0.0f, y = 0.0f;
    Transform(camera->GetViewProjMat(), 100.0f, 50.0f, 0.0f, &x, &y);
    EXPECT_NEAR(x, -1.0f, 1e-4f);
    EXPECT_NEAR(y, -1.0f, 1e-4f);
    Transform(camera->GetViewProjMat(), 420.0f, 290.0f, 0.0f, &x, &y);
    EXPECT_NEAR(x, 1.0f, 1e-4f);
    EXPECT_NEAR(y, 1.0f, 1e-4f);
    // A corner with unlike signs shows up swapped or negated axes that (1, 1) could hide. The
    // bound is wider because the inverse scales by 160 and 120, which enlarges rounding errors
    // too.
    Transform(camera->GetInvViewProjMat(), 1.0f, -1.0f, 0.0f, &x, &y);
    EXPECT_NEAR(x, 420.0f, 0.05f);
    EXPECT_NEAR(y, 50.0f, 0.05f);
    const qxVector3 pos = camera->GetCamPos();
    EXPECT_NEAR(pos.x, 260.0f, 1e-3f);
    EXPECT_NEAR(pos.y, 170.0f, 1e-3f);
    EXPECT_NEAR(pos.z, -16000.0f, 0.01f);
}

TEST_F(Cameras, RotatedViewTurnsTheUpVector)
{
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewWidth(100.0f);
    camera->SetViewHeight(100.0f);
    // The angle is in degrees and is read when the view is built, so it has to be set before
    // Build2DView.
    camera->SetViewAngle(90.0f);
    camera->Build2DView(0.0f, 0.0f);
    // Up (sin(-pi/2), cos(-pi/2), 0) = (-1, 0, 0) is the view's y axis.
    const qxVector3 up = camera->GetCamUp();
    EXPECT_NEAR(up.x, -1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
    EXPECT_NEAR(up.z, 0.0f, 1e-5f);
}

TEST_F(Cameras, Build3DViewUsesAPerspectiveAndIsNot2D)
{
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewWidth(200.0f);
    camera->SetViewHeight(100.0f);
    camera->Build3DView(100.0f, 50.0f);
    // Near plane 1 wide and -0.5 high at distance 1: m0 = 2, m5 = -4.
    const float perspective[16] = {2, 0, 0, 0, 0, -4, 0, 0, 0, 0, 32000.0f / 31999, 1, 0, 0, -32000.0f / 31999, 0};
    // The eye ends up 200 in front of z = 0, so a near plane of 1 x 0.5 at distance 1 grows to 200
    // x 100 there, the size of the view. The negative height turns y over compared with the 2D
    // projection.
    ExpectMatrixNear(camera->GetProjMat(), perspective);
    EXPECT_FALSE(camera->IsOrthoProj());
    EXPECT_FALSE(camera->Is2D());
    EXPECT_NEAR(camera->GetCamPos().z, -200.0f, 1e-3f);
}

TEST_F(Cameras, ApplyMatricesSetsTheViewAreaTheMatricesShow)
{
    struct Case {
        float angle;
        float storedAngle;
    };
    // The angle read back from the matrices runs the other way round.
    const Case cases[] = {{0.0f, 0.0f}, {30.0f, 330.0f}, {-45.0f, 45.0f}};
    // The expected angles are the negated input brought into 0 to 360: 30 gives 360 - 30 = 330,
    // and -45 gives 45.
    for (const Case& c : cases) {
        CCamera* camera = g_CM.CreateCamera();
        camera->SetViewWidth(320.0f);
        camera->SetViewHeight(240.0f);
        camera->SetViewAngle(c.angle);
        camera->Build2DView(200.0f, 120.0f);
        camera->ApplyMatrices();
        // The area is the unturned rectangle about the centre, 200 - 160 = 40 and 120 - 120 = 0,
        // so its position and size must come out the same at each angle while only g_ViewAreaA
        // changes.
        EXPECT_NEAR(g_ViewAreaX, 40.0f, 0.01f) << c.angle;
        EXPECT_NEAR(g_ViewAreaY, 0.0f, 0.01f) << c.angle;
        EXPECT_NEAR(g_ViewAreaW, 320.0f, 0.01f) << c.angle;
        EXPECT_NEAR(g_ViewAreaH, 240.0f, 0.01f) << c.angle;
        EXPECT_NEAR(g_ViewAreaA, c.storedAngle, 0.01f) << c.angle;
    }
}

TEST_F(Cameras, PerspectiveCameraShowsTheWholeRoom)
{
    CRoom room;
    room.m_Width = 900;
    room.m_Height = 700;
    // The room has to be current before ApplyMatrices, because for a perspective camera the view
    // area comes from the room's size and not from the camera's 200 x 100.
    Run_Room = &room;
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewWidth(200.0f);
    camera->SetViewHeight(100.0f);
    camera->Build3DView(100.0f, 50.0f);
    camera->ApplyMatrices();
    // Exact comparisons fit here: the values are the room's whole-number size, not numbers worked
    // back out of matrices.
    EXPECT_EQ(g_ViewAreaX, 0.0f);
    EXPECT_EQ(g_ViewAreaW, 900.0f);
    EXPECT_EQ(g_ViewAreaH, 700.0f);
    EXPECT_EQ(g_roomExtents.right, 900);
    EXPECT_EQ(g_roomExtents.bottom, 700);
}

TEST_F(Cameras, FollowKeepsTheTargetInsideTheBorders)
{
    CRoom room;
    room.m_Width = 1000;
    room.m_Height = 800;
    Run_Room = &room;
    ASSERT_NE(Object_Create(0, "followed", -1), nullptr);
    struct Case {
        const char* what;
        float ix, iy;       // the instance
        float vx, vy;       // the view before
        float border;       // both borders
        float speed;        // both speeds
        float nx, ny;       // the view after
        int roomWidth;
    };
    // View 200 x 100 in every case.
    const Case cases[] = {
        {"inside the borders: no move", 150, 60, 100, 20, 30, -1, 100, 20, 1000},
        {"past the right border: pushed", 290, 60, 100, 20, 30, -1, 120, 20, 1000},
        {"past the left and top borders", 110, 30, 100, 20, 30, -1, 80, 0, 1000},
        {"border of half the view or more centres", 400.7f, 300.2f, 0, 0, 100, -1, 300, 250, 1000},
        {"speed 0 never moves", 900, 700, 0, 0, 30, 0, 0, 0, 1000},
        {"speed limits the move", 500, 60, 0, 0, 30, 25, 25, 0, 1000},
        {"clamped to the room's far edge", 995, 795, 0, 0, 30, -1, 800, 700, 1000},
        {"room narrower than the view", 50, 50, 0, 0, 30, -1, -50, 0, 150},
    };
    // The right border case: the view ends at 100 + 200 = 300 and its border at 270, so a target
    // at 290 pushes it by 20 to 120. The centring case gives 400.7 - 100 = 300.7 and expects 300,
    // so the fraction is dropped. With speed 25 the view wants 500 + 30 - 200 = 330 but moves only
    // 25.
    for (const Case& c : cases) {
        // A room 150 wide under a view 200 wide expects 150 - 200 = -50: the far edge decides, and
        // the view is not brought back to 0.
        room.m_Width = c.roomWidth;
        CInstance* instance = room.AddInstance(c.ix, c.iy, 0);
        // A new camera per case keeps the position, borders and speeds of one case out of the
        // next.
        CCamera* camera = g_CM.CreateCamera();
        camera->SetViewX(c.vx);
        camera->SetViewY(c.vy);
        camera->SetViewWidth(200.0f);
        camera->SetViewHeight(100.0f);
        camera->SetBorderX(c.border);
        camera->SetBorderY(c.border);
        camera->SetSpeedX(c.speed);
        camera->SetSpeedY(c.speed);
        // 0 is the index of the object created above, so the camera follows an instance of that
        // object.
        camera->SetTarget(0);
        camera->CameraUpdate();
        EXPECT_FLOAT_EQ(camera->GetViewX(), c.nx) << c.what;
        EXPECT_FLOAT_EQ(camera->GetViewY(), c.ny) << c.what;
        // The view was rebuilt around the new rectangle.
        EXPECT_NEAR(camera->GetCamPos().x, c.nx + 100.0f, 1e-2f) << c.what;
        // The target is an object, which means its first live instance. One left over from this
        // case would be followed in the next case instead of the new one.
        room.DeleteInstance(instance);
    }
}

TEST_F(Cameras, FollowFindsOnlyLiveTargets)
{
    CRoom room;
    room.m_Width = 1000;
    room.m_Height = 1000;
    Run_Room = &room;
    ASSERT_NE(Object_Create(0, "a", -1), nullptr);
    ASSERT_NE(Object_Create(1, "b", -1), nullptr);
    CInstance* dead = room.AddInstance(500.0f, 500.0f, 0);
    // The marked instance is added before the live one of the same object, so a search that
    // ignored the mark would stop here and give (450, 450).
    dead->i_marked = 1;
    CInstance* live = room.AddInstance(700.0f, 600.0f, 0);
    CInstance* other = room.AddInstance(300.0f, 200.0f, 1);

    // A border of 50 is half of the 100 wide view, so a follow puts the target in the centre:
    // (700, 600) gives (650, 550). Speed -1 sets no limit. Each call uses a new camera at (0, 0),
    // so that result means the view did not move.
    auto follow = [](int target) {
        CCamera* camera = g_CM.CreateCamera();
        camera->SetViewWidth(100.0f);
        camera->SetViewHeight(100.0f);
        camera->SetBorderX(50.0f);
        camera->SetBorderY(50.0f);
        camera->SetSpeedX(-1.0f);
        camera->SetSpeedY(-1.0f);
        camera->SetTarget(target);
        camera->CameraUpdate();
        return std::make_pair(camera->GetViewX(), camera->GetViewY());
    };
    // An object target follows its first live instance.
    EXPECT_EQ(follow(0), std::make_pair(650.0f, 550.0f));
    // An instance id follows that instance only.
    ASSERT_GT(other->i_id, 99999);
    // Ids above 99999 name instances and smaller targets name objects, which is why the id's range
    // is asserted first.
    EXPECT_EQ(follow(other->i_id), std::make_pair(250.0f, 150.0f));
    // Nothing live to follow: the view stays.
    live->i_deactivated = 1;
    // Object 0 now has one marked and one deactivated instance, and neither counts as live.
    EXPECT_EQ(follow(0), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(follow(dead->i_id), std::make_pair(0.0f, 0.0f));
    // No object 77 is created here, so the target finds nothing and the view must be left alone.
    EXPECT_EQ(follow(77), std::make_pair(0.0f, 0.0f));
}

TEST_F(Cameras, IdsStayUniqueWhenCamerasAreDestroyed)
{
    for (int i = 0; i < 5; ++i) g_CM.CreateCamera();
    g_CM.SetActiveCamera(2);
    // The destroyed camera is the active one, so the manager must also drop its active pointer or
    // it would dangle.
    g_CM.DestroyCamera(2);
    EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CM.GetCamera(2), nullptr);
    for (int id : {0, 1, 3, 4}) {
        ASSERT_NE(g_CM.GetCamera(id), nullptr) << id;
        // Asking the found camera for its own id catches a lookup by table position, which goes
        // wrong once camera 2 has left a gap.
        EXPECT_EQ(g_CM.GetCamera(id)->GetID(), id);
    }
    // The freed id 2 is not handed out again, so an id kept from before the destruction cannot
    // come to mean another camera.
    EXPECT_EQ(g_CM.CreateCamera()->GetID(), 5);
    // An unknown id leaves the active camera as it was.
    g_CM.SetActiveCamera(4);
    g_CM.SetActiveCamera(99);
    EXPECT_EQ(g_CM.GetActiveCamera(), g_CM.GetCamera(4));
}

TEST_F(Cameras, SavedCamerasLoadBackWithTheirIdsMatricesAndFlags)
{
    // Height, target and centre differ per camera, so a record loaded into the wrong camera shows:
    // camera 2 must come back with height 202 and target 100003.
    for (int i = 0; i < 3; ++i) {
        CCamera* camera = g_CM.CreateCamera();
        camera->SetViewX(10.0f * static_cast<float>(i));
        camera->SetViewWidth(320.0f);
        camera->SetViewHeight(200.0f + static_cast<float>(i));
        camera->SetTarget(100001 + i);
        camera->SetUpdateScript(i == 1 ? 4 : -1);
        camera->Build2DView(160.0f + static_cast<float>(i), 100.0f);
    }
    // The gap at id 1 makes ids differ from record positions, so a load that numbered cameras by
    // position would fail.
    g_CM.DestroyCamera(1);
    g_CM.CreateCamera()->SetViewDirty();  // ids 0, 2, 3
    // This is a copy by value, because loading replaces the camera the matrix came from.
    const qxMatrix savedView = g_CM.GetCamera(2)->GetViewMat();

    Buffer_Standard buffer(64, eBuffer_Format_Grow, 1);
    g_CM.Serialize(&buffer);
    g_CM.CreateCamera();  // made after the save: gone after the load
    // Writing leaves the position at the end of the data, so it has to go back to the start before
    // reading.
    buffer.Seek(eBuffer_Seek_Start, 0);
    ASSERT_TRUE(g_CM.DeSerialize(&buffer));

    EXPECT_EQ(g_CM.Count(), 3);
    EXPECT_EQ(g_CM.GetCamera(4), nullptr);
    ASSERT_NE(g_CM.GetCamera(2), nullptr);
    const CCamera* loaded = g_CM.GetCamera(2);
    // Floats are compared exactly: saving and loading must keep their values without rounding.
    for (int e = 0; e < 16; ++e) EXPECT_EQ(loaded->GetViewMat().m[e], savedView.m[e]) << e;
    EXPECT_EQ(loaded->GetViewHeight(), 202.0f);
    EXPECT_EQ(loaded->GetTarget(), 100003);
    EXPECT_TRUE(loaded->Is2D());
    EXPECT_TRUE(g_CM.GetCamera(3)->IsViewDirty());
    EXPECT_FALSE(g_CM.GetCamera(0)->IsViewDirty());
}

TEST_F(Cameras, LoadingIntoAFreshTableNeverHandsOutALoadedIdAgain)
{
    for (int i = 0; i < 3; ++i) g_CM.CreateCamera();
    Buffer_Standard buffer(64, eBuffer_Format_Grow, 1);
    g_CM.Serialize(&buffer);

    // A new run (the counter starts again) loads the save.
    g_CM.Clean();
    buffer.Seek(eBuffer_Seek_Start, 0);
    ASSERT_TRUE(g_CM.DeSerialize(&buffer));
    // Clean put the counter back to 0, so the load itself has to move it past the highest id it
    // reads, here 2, which makes 3 the next one.
    const int made = g_CM.CreateCamera()->GetID();
    EXPECT_EQ(made, 3);
    for (int id : {0, 1, 2, 3}) {
        ASSERT_NE(g_CM.GetCamera(id), nullptr) << id;
        EXPECT_EQ(g_CM.GetCamera(id)->GetID(), id);
    }
}

TEST_F(Cameras, ACutShortSaveIsRefusedAndTheCamerasStay)
{
    for (int i = 0; i < 2; ++i) g_CM.CreateCamera();
    Buffer_Standard full(64, eBuffer_Format_Grow, 1);
    g_CM.Serialize(&full);
    // The second record loses its tail; the count still claims two, and a
    // second buffer claims two billion cameras with none present.
    const int cut = full.Tell() - 10;
    Buffer_Standard shortened(cut, eBuffer_Format_Fixed, 1);
    std::memcpy(shortened.Data(), full.Data(), static_cast<size_t>(cut));
    // The save claims two cameras and the table now holds three, so a count of 3 after the load
    // proves the table was neither replaced nor partly filled.
    g_CM.CreateCamera();

    // The capture spans both loads, since the text read at the end is searched for a message from
    // each.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g_CM.DeSerialize(&shortened));
    EXPECT_EQ(g_CM.Count(), 3);

    Buffer_Standard huge(4, eBuffer_Format_Fixed, 1);
    // The buffer holds the four bytes of the count and nothing else, so the count has to be
    // checked against the data that is there, not believed.
    const int32_t count = 2000000000;
    std::memcpy(huge.Data(), &count, sizeof count);
    EXPECT_FALSE(g_CM.DeSerialize(&huge));
    EXPECT_EQ(g_CM.Count(), 3);
    const std::string err = testing::internal::GetCapturedStderr();
    // Records are numbered from 0, so the second of the two is record 1.
    EXPECT_NE(err.find("camera record 1 is cut short"), std::string::npos) << err;
    EXPECT_NE(err.find("camera records end early"), std::string::npos) << err;
}

}  // namespace

namespace {

class LayerFormatCameras : public Cameras {
protected:
    void SetUp() override
    {
        Cameras::SetUp();
        g_isOrvex = true;
        // The default camera's id is a global outside the camera table. It is reset to -1, for
        // none, so that an id from another test cannot name a camera here.
        g_DefaultCameraID = -1;
    }
    void TearDown() override
    {
        g_DefaultCameraID = -1;
        Cameras::TearDown();
    }
};

TEST_F(LayerFormatCameras, RoomViewsGetCamerasAfterTheDefaultOneAndCopiesGetTheirOwn)
{
    // The default camera is made first and takes id 0, which is why the two views get 1 and 2.
    EXPECT_EQ(CreateDefaultCamera(), 0);
    // The checks below tie element 1 to x, 2 to y, 3 to the width, 4 to the height, 10 to the
    // vertical border and 11 to the horizontal speed.
    const int32_t record[14] = {1, 10, 20, 320, 240, 0, 0, 640, 480, 32, 16, 4, 5, -1};
    CRoom source;
    for (int i = 0; i < 2; ++i) source.m_Views[i].m_cameraID = g_CM.CreateCameraFromView(record)->GetID();
    EXPECT_EQ(source.m_Views[0].m_cameraID, 1);
    EXPECT_EQ(source.m_Views[1].m_cameraID, 2);
    const CCamera* made = g_CM.GetCamera(1);
    EXPECT_EQ(made->GetViewX(), 10.0f);
    EXPECT_EQ(made->GetViewHeight(), 240.0f);
    EXPECT_EQ(made->GetBorderY(), 16.0f);
    EXPECT_EQ(made->GetSpeedX(), 4.0f);
    // 10 + 320 / 2 = 170: the matrices are already built when the camera is made from the record,
    // without an update.
    EXPECT_NEAR(made->GetCamPos().x, 170.0f, 1e-3f);

    {
        CRoom copy;
        // The copy needs cameras of its own with the same settings. If it shared the source's ids,
        // its destruction at the end of this block would take the source's cameras away.
        copy.Assign(&source, false);
        EXPECT_EQ(copy.m_Views[0].m_cameraID, 3);
        EXPECT_EQ(copy.m_Views[1].m_cameraID, 4);
        EXPECT_EQ(g_CM.GetCamera(3)->GetViewY(), 20.0f);
    }
    // The copy's cameras went with it; the source's stay.
    EXPECT_EQ(g_CM.GetCamera(3), nullptr);
    EXPECT_EQ(g_CM.GetCamera(4), nullptr);
    EXPECT_NE(g_CM.GetCamera(1), nullptr);
    EXPECT_NE(g_CM.GetCamera(2), nullptr);
}

TEST_F(LayerFormatCameras, DefaultCameraCoversTheRectangleAndBecomesActive)
{
    CreateDefaultCamera();
    UpdateDefaultCamera(0.0f, 0.0f, 800.0f, 600.0f, 0.0f);
    // UpdateDefaultCamera both activates the camera and applies its matrices, since the view area
    // is checked without any further call.
    EXPECT_EQ(g_CM.GetActiveCamera(), g_CM.GetCamera(g_DefaultCameraID));
    EXPECT_NEAR(g_ViewAreaW, 800.0f, 0.01f);
    EXPECT_NEAR(g_ViewAreaH, 600.0f, 0.01f);
    EXPECT_EQ(g_roomExtents.right, 800);
    EXPECT_EQ(g_roomExtents.bottom, 600);
}

}  // namespace
