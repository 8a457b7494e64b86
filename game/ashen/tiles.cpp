#include "ashen/api.h"

using namespace ashen;

void zvl_Script_tile_collide_at_points(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_tile_collide_at_points");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_move_and_contact_tiles(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_move_and_contact_tiles");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}
