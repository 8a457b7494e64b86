#include "ashen/api.h"

using namespace ashen;

void zvl_Script_init_all(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_all");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_surfaces(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_surfaces");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_sprites(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_sprites");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_audio(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_audio");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_player_input(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_player_input");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_particle_system(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_particle_system");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_light_system(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_light_system");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_init_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_init_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_init_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_init_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Room_r_abstract_parent_Create(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Room_r_abstract_parent_Create");
    (void)self, (void)other;
}

void zvl_Room_r_boss_level_test_Create(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Room_r_boss_level_test_Create");
    (void)self, (void)other;
}

void zvl_Room_r_demo_test_Create(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Room_r_demo_test_Create");
    (void)self, (void)other;
}
