#include "ashen/api.h"

using namespace ashen;

void zvl_Script_parallax_all_bg(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_parallax_all_bg");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_camera_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_camera_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_camera_Step_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_Step_1");
    (void)self, (void)other;
}

void zvl_Object_o_camera_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_music_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_music_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_music_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_music_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_music_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_music_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
