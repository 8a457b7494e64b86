#include "ashen/api.h"

using namespace ashen;

void zvl_Script_apply_damage_other(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_apply_damage_other");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_triangle_in_rectangle(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_triangle_in_rectangle");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_check_attack_collision(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_check_attack_collision");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}
