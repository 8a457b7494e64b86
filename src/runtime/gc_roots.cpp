#include "runtime/gc_roots.h"

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_tables.h"
#include "object/gc_collect.h"
#include "object/gc_context.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "runtime/run_state.h"
#include "world/instance.h"

namespace {

// Calls fn on every root in the collectors' order: the current room's
// active then deactivated instances, the layer manager's and the camera
// manager's script instances, then, under the data-structure lock, every
// live ds_map, ds_list, ds_stack, ds_queue, ds_grid and ds_priority
// (container(c) for each). Without a current room there are none of these.
//
// Then the instances no current room lists: those of the live copies of
// persistent rooms and those carried to the next room. They live on and run
// again, so what they hold must survive; the collectors never free an
// instance itself (its room owns it).
template <typename Instance, typename Container>
void ForEachRoot(Instance&& instance, Container&& container)
{
    if (Run_Room != nullptr) {
        for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr; i = i->i_next) instance(i);
        for (CInstance* i = Run_Room->m_Deactive.m_pFirst; i != nullptr; i = i->i_next) instance(i);
        if (CLayerManager::m_pScriptInstance != nullptr) instance(CLayerManager::m_pScriptInstance);
        if (g_CM.GetScriptInstance() != nullptr) instance(g_CM.GetScriptInstance());

        DS_AutoMutex lock;
        auto each = [&container](auto& table) {
            for (int id = 0; id < table.Used(); ++id)
                if (auto* item = table.Get(id)) container(*item);
        };
        each(DsMaps());
        each(DsLists());
        each(DsStacks());
        each(DsQueues());
        each(DsGrids());
        each(DsPriorities());
    }
    for (int r = 0; r < Run_Room_List.Count(); ++r) {
        CRoom* room = Run_Room_List[r];
        if (room == nullptr || room == Run_Room) continue;
        for (CInstance* i = room->m_Active.m_pFirst; i != nullptr; i = i->i_next) instance(i);
        for (CInstance* i = room->m_Deactive.m_pFirst; i != nullptr; i = i->i_next) instance(i);
    }
    for (int p = 0; p < persinst.Count() && p < persnumb; ++p)
        if (persinst[p] != nullptr) instance(persinst[p]);
}

void MarkRoots(unsigned* bitmap, int count)
{
    ForEachRoot([bitmap, count](CInstance* i) { i->Mark4GC(bitmap, count); },
                [bitmap, count](const auto& c) { c.Mark4GC(bitmap, count); });
}

void AddDynamicRoots(CGCGeneration* gen)
{
    ForEachRoot([gen](CInstance* i) { gen->AddDynamicRoot(i, true); }, [gen](const auto& c) { c.Add4GC(gen); });
}

}  // namespace

void InstallGCRootHooks()
{
    g_pfnMarkGCRoots = MarkRoots;
    g_pfnAddGCDynamicRoots = AddDynamicRoots;
}
