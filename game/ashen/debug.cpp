#include "ashen/api.h"

using namespace ashen;

void zvl_Script_debug_draw_hitboxes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_debug_draw_hitboxes");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_debug_draw_stats(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_debug_draw_stats");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_debug_draw_sights(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_debug_draw_sights");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_draw_stat_bars(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_draw_stat_bars");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_sign_test(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_sign_test");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_abstract_gui_stats_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_gui_stats_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_gui_stats_Draw_73(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Draw_73");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_gui_stats_Draw_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Draw_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_gui_stats_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_debug_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_debug_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_debug_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_Draw_64");
    (void)self, (void)other;
}

void zvl_Object_o_debug_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
