#include "ashen/api.h"

using namespace ashen;

void zvl_Object_o_damage_popup_debug_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_damage_popup_debug_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_damage_popup_debug_Draw_73(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_Draw_73");
    (void)self, (void)other;
}

void zvl_Object_o_damage_popup_debug_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_damage_popup_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_damage_popup_Alarm_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Alarm_0");
    (void)self, (void)other;
}

void zvl_Object_o_damage_popup_Alarm_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Alarm_1");
    (void)self, (void)other;
}

void zvl_Object_o_damage_popup_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_damage_popup_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
