#include "ashen/api.h"

using namespace ashen;

void zvl_Script_create_menu_page(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_create_menu_page");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_reach_tween(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_reach_tween");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_pause_menu_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_pause_menu_Alarm_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Alarm_0");
    (void)self, (void)other;
}

void zvl_Object_o_pause_menu_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_pause_menu_Other_5(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Other_5");
    (void)self, (void)other;
}

void zvl_Object_o_pause_menu_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Draw_64");
    (void)self, (void)other;
}

void zvl_Object_o_pause_menu_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_menu_complicated_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_menu_complicated_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_Draw_64");
    (void)self, (void)other;
}

void zvl_Object_o_menu_complicated_CleanUp_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_CleanUp_0");
    (void)self, (void)other;
}

void zvl_Object_o_menu_complicated_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_main_menu_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_main_menu_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_main_menu_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_Draw_64");
    (void)self, (void)other;
}

void zvl_Object_o_main_menu_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
