#include "ashen/api.h"

using namespace ashen;

void zvl_Script_player_step_queue(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_queue");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_player_step_movement(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_movement");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_player_step_attack(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_attack");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_player_step_pain(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_pain");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_player_step_dodge(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_dodge");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_player_step_recover(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_recover");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_player_step_special(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_special");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_player_step_death(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_death");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_abstract_player_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_player_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_player_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_player_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_player_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_player_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_player_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_player_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_player_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_player_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
