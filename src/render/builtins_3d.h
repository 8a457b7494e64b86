#pragma once
// The 3D and GPU area of the function table: 3D mode, projections and the
// world transform, the matrix built-ins and the matrix stack, the frustum,
// lights and fog, and the gpu_* render-state built-ins with their state
// stack and ds_map snapshots. Which names exist depends on the game's data
// format (g_isOrvex): older games get the d3d_* names, layer-format games
// the matrix stack, gpu_* and draw_light_* names; both get the matrix,
// frustum and flush names.
class CInstance;
struct RValue;

// Registers the area for the current data format. Called once at start-up.
void Init3DFunctions();

// The snapshot keys of gpu_get_state / gpu_set_state: 18 render keys and
// 10 sampler keys, each sampler key once per stage ("magfilter0" ...).
constexpr int kGpuRenderKeys = 18;
constexpr int kGpuSamplerKeys = 10;
