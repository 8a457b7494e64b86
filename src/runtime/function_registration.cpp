/*
 * Runs the registration routines of the built-in areas in one fixed sequence, with progress names
 * written on init_csol along the way. ScanHeader calls it after storing the header's fields,
 * g_isOrvex last, so the routines can already rely on those values. No result is checked here.
 */
#include "runtime/function_registration.h"

#include "audio/builtins_audio.h"
#include "code/builtins_misc.h"
#include "data/buffer_table.h"
#include "data/ds_registration.h"
#include "draw/builtins_particles.h"
#include "input/builtins_gamepad.h"
#include "input/builtins_input.h"
#include "net/async_queue.h"
#include "net/buffer_async_queue.h"
#include "net/networking.h"
#include "physics/builtins_physics.h"
#include "render/builtins_3d.h"
#include "render/builtins_shader.h"
#include "render/builtins_vertex.h"
#include "room/layer_manager.h"
#include "runtime/builtins_action.h"
#include "runtime/builtins_game.h"
#include "runtime/builtins_process.h"
#include "runtime/builtins_resource.h"
#include "runtime/graphics_registration.h"
#include "runtime/highscore.h"
#include "config/services.h"
#include "value/builtins_math.h"
#include "value/console.h"

// Each area writes its name and then runs its registration routines. An
// area whose built-ins are not written yet registers nothing; its routine
// takes its place in this order when it arrives, so the ids of the areas
// before it never move.
void InitZVLFunctions()
{
    // Each name is written before its routines run, so if start-up stops in one of them, the last
    // name on the console narrows down where.
    init_csol->Output("%s", "HighScore..");
    HighScore_InitLoad();
    init_csol->Output("%s", "Game..");
    InitGameFunctions();
    init_csol->Output("%s", "Math..");
    InitMathFunctions();
    init_csol->Output("%s", "Graphic..");
    InitGraphicFunctions();
    init_csol->Output("%s", "Action..");
    InitActionFunctions();
    init_csol->Output("%s", "File..");
    InitFileFunctions();
    init_csol->Output("%s", "Resource..");
    InitResourceFunctions();
    init_csol->Output("%s", "Interaction..");
    InitInteractionFunctions();
    init_csol->Output("%s", "3D..");
    Init3DFunctions();
    init_csol->Output("%s", "Particle..");
    InitParticlesFunctions();
    init_csol->Output("%s", "Misc..");
    InitMiscFunctions();
    init_csol->Output("%s", "DS..");
    InitDataStructuresFunctions();
    init_csol->Output("%s", "Sound..");
    InitSoundFunctions();
    init_csol->Output("%s", "Physics..");
    InitPhysicsFunctions();
    init_csol->Output("%s", "Gamepad..");
    InitGamepadFunctions();
    init_csol->Output("%s", "Buffers..");
    // The two queue installs have no name of their own and count under "Buffers..".
    InstallBufferAsyncQueue();
    InstallAsyncQueueHooks();
    InitBufferFunctions();
    InitBufferVertexFunctions();
    init_csol->Output("%s", "Networking..");
    InitNetworkingFunctions();
    // Runs under the "Networking.." name although it concerns vertex formats; the printed names
    // are only a rough guide here.
    InitVertexFormats();
    // InitSteamFunctions, InitPushFunctions
    init_csol->Output("%s", "Shaders..");
    InitShaderFunctions();
    init_csol->Output("%s", "Quix..");
    // The layer functions registered next also run under this name.
    Services_RegisterFunctions();
    // InitMetroFunctions
    CLayerManager::InitLayerFunctions();
    // The names before it carry no line break, so this one ends the row.
    init_csol->Output("%s", "Fini\n");
}
