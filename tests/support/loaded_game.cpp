#include "loaded_game.h"

#include "code/function_table.h"
#include "object/value_pool.h"
#include "render/texture.h"
#include "room/room_order.h"
#include "runtime/game_file.h"
#include "runtime/language.h"
#include "runtime/options.h"
#include "world/object.h"

namespace test_support {

void ReleaseLoadedGame()
{
    FINALIZE_Game_File();
    FINALIZE_Graphics_Texture();
    Room_Init();
    FINALIZE_Object_Main();
    FINALIZE_Code_Function();
    Option_Quit();
    FINALIZE_Language();
    FINALIZE_RValuePool();
}

}  // namespace test_support
