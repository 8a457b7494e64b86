// The camera and view built-ins, always reached by name through the
// function table: registration order and counts; cameras made from 4 to 10
// arguments with the matrices worked out here; matrix arrays in and out;
// field setters and the view-dirty flag; follow targets and borders; the
// current room's view settings, with out-of-range view indexes.
#include <cmath>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "registration_check.h"
#include "render/graphics.h"
#include "room/camera_manager.h"
#include "room_fixture.h"
#include "value/array.h"

namespace {

// Every name in registration order with its registered count.
const std::pair<const char*, int> kNames[] = {
    {"camera_create", 0}, {"camera_create_view", 4}, {"camera_destroy", 1}, {"camera_apply", 1},
    {"camera_get_active", 0}, {"camera_get_default", 0}, {"camera_set_default", 1},
    {"camera_set_view_mat", 2}, {"camera_set_proj_mat", 2}, {"camera_set_update_script", 2},
    {"camera_set_begin_script", 2}, {"camera_set_end_script", 2}, {"camera_set_view_pos", 3},
    {"camera_set_view_size", 3}, {"camera_set_view_speed", 3}, {"camera_set_view_border", 3},
    {"camera_set_view_angle", 2}, {"camera_set_view_target", 2}, {"camera_get_view_mat", 1},
    {"camera_get_proj_mat", 1}, {"camera_get_update_script", 1}, {"camera_get_begin_script", 1},
    {"camera_get_end_script", 1}, {"camera_get_view_x", 1}, {"camera_get_view_y", 1},
    {"camera_get_view_width", 1}, {"camera_get_view_height", 1}, {"camera_get_view_speed_x", 1},
    {"camera_get_view_speed_y", 1}, {"camera_get_view_border_x", 1}, {"camera_get_view_border_y", 1},
    {"camera_get_view_angle", 1}, {"camera_get_view_target", 1}, {"view_get_camera", 1},
    {"view_get_visible", 1}, {"view_get_xport", 1}, {"view_get_yport", 1}, {"view_get_wport", 1},
    {"view_get_hport", 1}, {"view_get_surface_id", 1}, {"view_set_camera", 2}, {"view_set_visible", 2},
    {"view_set_xport", 2}, {"view_set_yport", 2}, {"view_set_wport", 2}, {"view_set_hport", 2},
    {"view_set_surface_id", 2},
};

constexpr double kUntouched = 12345.0;

// The view matrix of a 2D camera centred on (cx, cy) and turned by angle
// degrees, written out from the look-at construction: eye (cx, cy, -16000)
// looking along +z, up (sin a, cos a, 0) with a = -angle in radians.
std::vector<double> View2D(double cx, double cy, double angle)
{
    const double a = -angle * 3.14159265358979 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, -(cx * c - cy * s), -(cx * s + cy * c), 16000, 1};
}

// The orthographic projection of a w x h view, near 1, far 32000.
std::vector<double> Ortho(double w, double h)
{
    return {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / 31999.0, 0, 0, 0, -1 / 31999.0, 1};
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

class CameraBuiltins : public room_test::RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        FINALIZE_Code_Function();
        CCameraManager::SetupZVLFunctions();
        g_CM.Clean();
        g_DefaultCameraID = -1;
        Run_Room = &m_room;
        SET_Undefined(&m_result);
    }
    void TearDown() override
    {
        FREE_RValue(&m_result);
        g_CM.Clean();
        g_DefaultCameraID = -1;
        Run_Room = nullptr;
        FINALIZE_Code_Function();
        RoomFixture::TearDown();
    }

    // Calls the built-in of that name through the table; the result starts
    // as kUntouched and stays in m_result. Arguments are numbers, or the
    // array value given.
    const RValue& Call(const char* name, const std::vector<double>& args = {}, const RValue* array = nullptr)
    {
        std::vector<RValue> values = Reals(args);
        if (array != nullptr) values.push_back(*array);
        FREE_RValue(&m_result);
        m_result = Real(kUntouched);
        test_support::RunBuiltin(m_result, name, values);
        return m_result;
    }
    double Number(const char* name, const std::vector<double>& args = {})
    {
        const RValue& r = Call(name, args);
        return r.kind == VALUE_REAL ? r.val : -999;
    }
    // The 16 numbers of a matrix getter; empty when it gave no array.
    std::vector<double> Matrix(const char* name, double camera)
    {
        std::vector<double> out;
        Call(name, {camera});
        if (m_result.kind != VALUE_ARRAY) return out;
        const int n = m_result.pRefArray->rowCount > 0 ? m_result.pRefArray->rows[0].length : 0;
        for (int i = 0; i < n; ++i) out.push_back(ARRAY_RVAL_RValue(&m_result, i)->val);
        return out;
    }

    static std::string Error(const std::string& message) { return "ERROR!!! :: " + message + "\n"; }

    CRoom m_room;
    RValue m_result;
};

// A one-row array of numbers, released with the test.
struct NumberArray {
    explicit NumberArray(const std::vector<double>& cells)
    {
        value.flags = 0;
        value.kind = VALUE_ARRAY;
        value.pRefArray = ARRAY_RefAlloc(&value);
        for (int i = static_cast<int>(cells.size()) - 1; i >= 0; --i) {
            RValue cell{{cells[i]}, 0, VALUE_REAL};
            SET_RValue_Array(&value, &cell, i);
        }
    }
    ~NumberArray() { FREE_RValue(&value); }
    NumberArray(const NumberArray&) = delete;
    NumberArray& operator=(const NumberArray&) = delete;
    RValue value{};
};

TEST_F(CameraBuiltins, RegistersEveryNameInOrderAndEveryBodyRuns)
{
    ASSERT_EQ(the_numb, static_cast<int>(std::size(kNames)));
    double camera = Number("camera_create");
    Number("view_set_camera", {0, camera});
    for (int id = 0; id < the_numb; ++id) {
        const auto& [name, count] = kNames[id];
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(id, name, count, 1));
        // camera_destroy took the live camera: a new one stands in.
        if (g_CM.GetCamera(static_cast<int>(camera)) == nullptr) camera = Number("camera_create");
        // With the live camera and view 0, with ids that name nothing, and
        // with no arguments at all.
        std::vector<double> live(static_cast<size_t>(count), 0.0);
        if (count > 0) live[0] = std::string(name).rfind("view_", 0) == 0 ? 0 : camera;
        Call(name, live);
        Call(name, std::vector<double>(static_cast<size_t>(count), 987654.0));
        Call(name, {});
    }
}

TEST_F(CameraBuiltins, CreateViewTakesFourToTenArguments)
{
    struct Case {
        std::vector<double> args;
        // x, y, width, height, angle, target, speed x, speed y, border x, border y
        double fields[10];
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, {0, 0, 640, 480, 0, -1, -1, -1, 0, 0}},
        {{10, 20, 320, 240, 30}, {10, 20, 320, 240, 30, -1, -1, -1, 0, 0}},
        {{10, 20, 320, 240, 0, 7}, {10, 20, 320, 240, 0, 7, -1, -1, 0, 0}},
        {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, -1, 0, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
        {{-50, 25.5, 200, 100, 90, 100001, 2.5, 3.5, 40, 30}, {-50, 25.5, 200, 100, 90, 100001, 2.5, 3.5, 40, 30}},
    };
    const char* getters[10] = {"camera_get_view_x", "camera_get_view_y", "camera_get_view_width",
                               "camera_get_view_height", "camera_get_view_angle", "camera_get_view_target",
                               "camera_get_view_speed_x", "camera_get_view_speed_y",
                               "camera_get_view_border_x", "camera_get_view_border_y"};
    double previous = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        const double camera = Number("camera_create_view", c.args);
        EXPECT_GT(camera, previous);
        previous = camera;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Number(getters[i], {camera}), c.fields[i]) << getters[i];
        // The view is built around the rectangle's centre.
        const double w = c.fields[2], h = c.fields[3];
        ExpectNear(Matrix("camera_get_view_mat", camera), View2D(c.fields[0] + w / 2, c.fields[1] + h / 2, c.fields[4]),
                   2e-3);
        ExpectNear(Matrix("camera_get_proj_mat", camera), Ortho(w, h), 1e-6);
    }
    // The first case in round numbers: translation (-320, -240, 16000), x
    // scale 2/640.
    const std::vector<double> view = Matrix("camera_get_view_mat", 0);
    ASSERT_EQ(view.size(), 16u);
    EXPECT_EQ(view[12], -320);
    EXPECT_EQ(view[13], -240);
    EXPECT_EQ(view[14], 16000);
    EXPECT_FLOAT_EQ(static_cast<float>(Matrix("camera_get_proj_mat", 0)[0]), 2.0f / 640);

    // Fewer than 4: the message and no camera.
    lines.clear();
    EXPECT_EQ(Number("camera_create_view", {0, 0, 640}), -1);
    EXPECT_EQ(lines, std::vector<std::string>{Error("camera_create_view() - must have at least 4 arguments")});
    EXPECT_EQ(g_CM.Count(), static_cast<int>(std::size(cases)));
}

TEST_F(CameraBuiltins, MatrixArraysGoInAndOutAndBadArraysChangeNothing)
{
    const double camera = Number("camera_create");
    // A camera tilted out of the x-y plane (element 2) and a perspective.
    const std::vector<double> view = {0.5, 0, 0.25, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    const std::vector<double> proj = {2, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1.5, 1, 0, 0, -2, 0};
    NumberArray viewArray(view), projArray(proj);
    EXPECT_EQ(Call("camera_set_view_mat", {camera}, &viewArray.value).val, -1);
    EXPECT_EQ(Call("camera_set_proj_mat", {camera}, &projArray.value).val, -1);
    EXPECT_EQ(Matrix("camera_get_view_mat", camera), view);
    EXPECT_EQ(Matrix("camera_get_proj_mat", camera), proj);
    const CCamera* made = g_CM.GetCamera(static_cast<int>(camera));
    EXPECT_FALSE(made->Is2D());
    EXPECT_FALSE(made->IsViewDirty());
    // The camera sits at the point the view takes to the origin:
    // 0.5x + 10 = 0, y + 20 = 0, 0.25x + z + 30 = 0.
    EXPECT_NEAR(made->GetCamPos().x, -20.0f, 1e-4f);
    EXPECT_NEAR(made->GetCamPos().y, -20.0f, 1e-4f);
    EXPECT_NEAR(made->GetCamPos().z, -25.0f, 1e-4f);

    NumberArray shortArray(std::vector<double>(15, 1.0));
    const RValue notArray{{3.0}, 0, VALUE_REAL};
    struct Case {
        const char* name;
        const RValue* value;
        const char* message;
    };
    const Case cases[] = {
        {"camera_set_view_mat", &shortArray.value, "camera_set_view_mat() - must be 16 entries in array"},
        {"camera_set_view_mat", &notArray, "camera_set_view_mat() - array invalid (has it been created properly?)"},
        {"camera_set_proj_mat", &shortArray.value, "camera_set_proj_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat", &notArray, "camera_set_proj_mat() - array invalid (has it been created properly?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        lines.clear();
        EXPECT_EQ(Call(c.name, {camera}, c.value).val, -1);
        EXPECT_TRUE(Contains(c.message)) << Text();
        EXPECT_EQ(Matrix("camera_get_view_mat", camera), view);
        EXPECT_EQ(Matrix("camera_get_proj_mat", camera), proj);
    }
    // An unknown camera gives -1, not an array.
    EXPECT_EQ(Call("camera_get_view_mat", {99}).val, -1);
    EXPECT_EQ(Call("camera_get_proj_mat", {99}).kind, VALUE_REAL);
}

TEST_F(CameraBuiltins, SettersWriteTheirFieldsAndOnlyTheRectangleMarksTheViewDirty)
{
    struct Case {
        const char* setter;
        std::vector<double> values;
        const char* getters[2];
        bool dirty;
    };
    const Case cases[] = {
        {"camera_set_view_pos", {12.5, -3}, {"camera_get_view_x", "camera_get_view_y"}, true},
        {"camera_set_view_size", {320, 200}, {"camera_get_view_width", "camera_get_view_height"}, true},
        {"camera_set_view_angle", {45}, {"camera_get_view_angle", nullptr}, true},
        {"camera_set_view_speed", {4, -1}, {"camera_get_view_speed_x", "camera_get_view_speed_y"}, false},
        {"camera_set_view_border", {64, 32}, {"camera_get_view_border_x", "camera_get_view_border_y"}, false},
        {"camera_set_view_target", {100004}, {"camera_get_view_target", nullptr}, false},
        {"camera_set_update_script", {3}, {"camera_get_update_script", nullptr}, false},
        {"camera_set_begin_script", {4}, {"camera_get_begin_script", nullptr}, false},
        {"camera_set_end_script", {5}, {"camera_get_end_script", nullptr}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        const double camera = Number("camera_create");
        std::vector<double> args = {camera};
        args.insert(args.end(), c.values.begin(), c.values.end());
        lines.clear();
        EXPECT_EQ(Number(c.setter, args), -1);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(Number(c.getters[i], {camera}), c.values[i]);
        EXPECT_EQ(g_CM.GetCamera(static_cast<int>(camera))->IsViewDirty(), c.dirty);
        // One argument short: the message, and nothing changes.
        args.pop_back();
        EXPECT_EQ(Number(c.setter, args), -1);
        EXPECT_EQ(Number(c.getters[0], {camera}), c.values[0]);
        EXPECT_EQ(lines, std::vector<std::string>{Error(std::string(c.setter) + "() - wrong number of arguments")});
    }
    // Getters of an unknown or destroyed camera answer -1; a wrong count
    // says so.
    const double gone = Number("camera_create_view", {5, 6, 7, 8});
    EXPECT_EQ(Number("camera_destroy", {gone}), -1);
    EXPECT_EQ(Number("camera_get_view_x", {gone}), -1);
    EXPECT_EQ(Number("camera_get_view_width", {-5}), -1);
    lines.clear();
    EXPECT_EQ(Number("camera_get_view_x", {}), -1);
    EXPECT_EQ(Number("camera_create", {1}), -1);
    EXPECT_EQ(lines, (std::vector<std::string>{Error("camera_get_view_x() - wrong number of arguments"),
                                               Error("camera_create() - doesn't take any arguments")}));
}

TEST_F(CameraBuiltins, DefaultActiveApplyAndDestroy)
{
    const double a = Number("camera_create_view", {0, 0, 200, 100});
    const double b = Number("camera_create_view", {100, 50, 400, 300, 30});
    EXPECT_EQ(Number("camera_get_default"), -1);
    Call("camera_set_default", {b});
    EXPECT_EQ(g_DefaultCameraID, b);
    // An unknown id leaves the default as it was.
    EXPECT_EQ(Call("camera_set_default", {77}).val, kUntouched);
    EXPECT_EQ(Number("camera_get_default"), b);

    // Apply hands the camera's rectangle to the device and activates nothing.
    EXPECT_EQ(Number("camera_get_active"), -1);
    EXPECT_EQ(Number("camera_apply", {b}), -1);
    EXPECT_NEAR(g_ViewAreaX, 100.0f, 0.05f);
    EXPECT_NEAR(g_ViewAreaY, 50.0f, 0.05f);
    EXPECT_NEAR(g_ViewAreaW, 400.0f, 0.05f);
    EXPECT_NEAR(g_ViewAreaH, 300.0f, 0.05f);
    EXPECT_NEAR(g_ViewAreaA, 330.0f, 0.01f);
    EXPECT_EQ(Number("camera_get_active"), -1);

    // Destroying the active camera leaves none active; the other stays.
    g_CM.SetActiveCamera(static_cast<int>(a));
    EXPECT_EQ(Number("camera_get_active"), a);
    EXPECT_EQ(Number("camera_destroy", {a}), -1);
    EXPECT_EQ(Number("camera_get_active"), -1);
    EXPECT_EQ(Number("camera_get_view_width", {a}), -1);
    EXPECT_EQ(Number("camera_get_view_width", {b}), 400);
    // The default goes with its camera.
    Number("camera_destroy", {b});
    EXPECT_EQ(Number("camera_get_default"), -1);
}

TEST_F(CameraBuiltins, FollowTargetsBordersAndSpeedsSetThroughTheBuiltins)
{
    m_room.m_Width = 1000;
    m_room.m_Height = 800;
    ASSERT_NE(Object_Create(0, "followed", -1), nullptr);
    CInstance* instance = m_room.AddInstance(500.0f, 300.0f, 0);

    // An object target with no speed limit and border 0: the view jumps to
    // just contain the instance.
    const double cam = Number("camera_create_view", {0, 0, 200, 100, 0, 0});
    g_CM.GetCamera(static_cast<int>(cam))->CameraUpdate();
    EXPECT_EQ(Number("camera_get_view_x", {cam}), 300);
    EXPECT_EQ(Number("camera_get_view_y", {cam}), 200);
    ExpectNear(Matrix("camera_get_view_mat", cam), View2D(400, 250, 0), 2e-3);

    // Borders push the view further; a speed limits each update's move.
    Number("camera_set_view_border", {cam, 50, 20});
    Number("camera_set_view_speed", {cam, 10, -1});
    g_CM.GetCamera(static_cast<int>(cam))->CameraUpdate();
    EXPECT_EQ(Number("camera_get_view_x", {cam}), 310);
    EXPECT_EQ(Number("camera_get_view_y", {cam}), 220);

    // A target by instance id, then none: the view stays.
    Number("camera_set_view_target", {cam, static_cast<double>(instance->i_id)});
    Number("camera_set_view_speed", {cam, -1, -1});
    g_CM.GetCamera(static_cast<int>(cam))->CameraUpdate();
    EXPECT_EQ(Number("camera_get_view_x", {cam}), 350);
    Number("camera_set_view_target", {cam, -1});
    instance->i_x = 900.0f;
    g_CM.GetCamera(static_cast<int>(cam))->CameraUpdate();
    EXPECT_EQ(Number("camera_get_view_x", {cam}), 350);
    m_room.DeleteInstance(instance);
}

TEST_F(CameraBuiltins, RectangleSettersRebuildTheViewAtTheNextUpdateAndSpeedsDoNot)
{
    const double moved = Number("camera_create_view", {0, 0, 200, 100});
    const double sped = Number("camera_create_view", {0, 0, 200, 100});
    Number("camera_set_view_pos", {moved, 40, 60});
    Number("camera_set_view_speed", {sped, 40, 60});
    // Nothing is rebuilt before the update.
    ExpectNear(Matrix("camera_get_view_mat", moved), View2D(100, 50, 0), 2e-3);
    g_CM.GetCamera(static_cast<int>(moved))->CameraUpdate();
    g_CM.GetCamera(static_cast<int>(sped))->CameraUpdate();
    ExpectNear(Matrix("camera_get_view_mat", moved), View2D(140, 110, 0), 2e-3);
    ExpectNear(Matrix("camera_get_view_mat", sped), View2D(100, 50, 0), 2e-3);
    // A view matrix set afterwards is replaced again at the next update.
    NumberArray identity({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Number("camera_set_view_angle", {moved, 90});
    Call("camera_set_view_mat", {moved}, &identity.value);
    g_CM.GetCamera(static_cast<int>(moved))->CameraUpdate();
    ExpectNear(Matrix("camera_get_view_mat", moved), View2D(140, 110, 90), 2e-3);
}

TEST_F(CameraBuiltins, ViewSettingsOfTheCurrentRoom)
{
    struct Case {
        const char* setter;
        const char* getter;
        double value;
        double stored;  // nearest integer, ties to even; visible as 1 or 0
    };
    const Case cases[] = {
        {"view_set_xport", "view_get_xport", 10.5, 10},
        {"view_set_yport", "view_get_yport", 11.5, 12},
        {"view_set_wport", "view_get_wport", 639.6, 640},
        {"view_set_hport", "view_get_hport", -2.5, -2},
        {"view_set_surface_id", "view_get_surface_id", 3.2, 3},
        {"view_set_camera", "view_get_camera", 4, 4},
        {"view_set_visible", "view_get_visible", 0.6, 1},
        {"view_set_visible", "view_get_visible", 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.value));
        for (int view = 0; view < 8; ++view) {
            const double before = Number(c.getter, {static_cast<double>(view)});
            // The setters leave the result alone.
            EXPECT_EQ(Call(c.setter, {static_cast<double>(view), c.value}).val, kUntouched);
            EXPECT_EQ(Number(c.getter, {static_cast<double>(view)}), c.stored);
            Call(c.setter, {static_cast<double>(view), before});
        }
    }
    EXPECT_EQ(m_room.m_Views[1].m_xport, 0);
    Call("view_set_xport", {1, 10.5});
    EXPECT_EQ(m_room.m_Views[1].m_xport, 10);
}

// An index that names no view changes no view (view 0 included) and reads
// nothing; so does a call without the arguments it reads.
TEST_F(CameraBuiltins, OutOfRangeViewIndexesActOnNoView)
{
    const double bad[] = {9, 8, -1, 1e12};
    for (double index : bad) {
        SCOPED_TRACE(index);
        Call("view_set_visible", {index, 1});
        Call("view_set_xport", {index, 77});
        Call("view_set_camera", {index, 5});
        Call("view_set_surface_id", {index});
        Call("view_set_hport", {});
        EXPECT_EQ(Call("view_get_visible", {index}).val, kUntouched);
        EXPECT_EQ(Call("view_get_xport", {}).val, kUntouched);
    }
    for (int view = 0; view < 8; ++view) {
        EXPECT_FALSE(m_room.m_Views[view].m_visible) << view;
        EXPECT_EQ(m_room.m_Views[view].m_xport, 0) << view;
        EXPECT_EQ(m_room.m_Views[view].m_cameraID, -1) << view;
    }
    // Without a current room there is nothing to read or write.
    Run_Room = nullptr;
    EXPECT_EQ(Call("view_set_visible", {0, 1}).val, kUntouched);
    EXPECT_EQ(Call("view_get_visible", {0}).val, kUntouched);
    EXPECT_TRUE(lines.empty()) << Text();
}

}  // namespace
