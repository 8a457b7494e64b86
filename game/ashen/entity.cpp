#include "ashen/api.h"

using namespace ashen;

void zvl_Script_entity_setup(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_entity_setup");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_FSM_switch(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_FSM_switch");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_step_setup(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_step_setup");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_step_stats(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_step_stats");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_step_combat(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_step_combat");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_abstract_entity_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Destroy_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Destroy_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Alarm_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Alarm_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_1");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Alarm_11(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_11");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Alarm_2(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_2");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Alarm_10(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_10");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Step_2(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Step_2");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Step_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Step_1");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_Other_4(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Other_4");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_CleanUp_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_CleanUp_0");
    (void)self, (void)other;
}

void zvl_Object_o_abstract_entity_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_abstract_parent_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_parent_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
