#include "loaded_game.h"

#include "code/function_table.h"
#include "object/object_base.h"
#include "render/texture.h"
#include "room/room_order.h"
#include "runtime/game_file.h"
#include "runtime/language.h"
#include "config/options.h"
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
    // A game loaded with the object collector on leaves its global object
    // and standard objects: they go before the value pool they hold values
    // of (this also releases the pool).
    FINALIZE_ObjectRuntime();
}

}  // namespace test_support
