#include "ashen/api.h"

using namespace ashen;

void zvl_Script_project_shadow(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_project_shadow");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_controller_popup_draw(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_controller_popup_draw");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_controller_particle_draw(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_controller_particle_draw");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_controller_light_draw(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_controller_light_draw");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_particle_blast_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_blast_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_particle_blast_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_blast_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_light_source_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_source_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_light_source_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_source_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_light_source_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_source_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_helper_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_helper_controller_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_helper_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_helper_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_parent_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_parent_controller_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_parent_controller_Draw_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_Draw_0");
    (void)self, (void)other;
}

void zvl_Object_o_parent_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_particle_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_controller_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_particle_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_popup_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_popup_controller_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_popup_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_popup_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_light_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_controller_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_light_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
