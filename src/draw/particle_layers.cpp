// Particle systems on layers (layer-based games): a system is drawn by a
// particle-system element of a layer of the current room. Elements belong
// to the current room only; room start gives every system one again.
#include "draw/particle_layers.h"

#include <cmath>

#include "draw/particles.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/rvalue.h"

namespace {

bool UsesLayers() { return g_isOrvex && Run_Room != nullptr; }

CLayerParticleElement* NewElement(int id)
{
    CLayerParticleElement* element = CLayerManager::GetNewParticleElement();
    if (element != nullptr) element->m_systemID = id;
    return element;
}

// On the current room's dynamic layer of that depth, made when missing.
int AddAtDepth(int id, int depth)
{
    CLayerParticleElement* element = NewElement(id);
    if (element == nullptr) return -1;
    return CLayerManager::AddNewElementAtDepth(Run_Room, depth, element, true, true);
}

int TruncDepth(float depth) { return static_cast<int>(std::trunc(depth)); }

}  // namespace

bool ParticleLayer_Attach(RParticleSystem& system, int id, int layer, bool persistent)
{
    if (!g_isOrvex) return true;
    if (layer < 0) {
        // Without a current room (before the first room starts) the element
        // comes at room start.
        if (Run_Room != nullptr) system.elementId = AddAtDepth(id, 0);
        system.destroyAtRoomEnd = !persistent;
        return true;
    }
    CRoom* target = CLayerManager::GetTargetRoomObj();
    CLayer* onLayer = target != nullptr ? CLayerManager::GetLayerFromID(target, layer) : nullptr;
    if (onLayer == nullptr) return false;
    if (target == Run_Room) {
        CLayerParticleElement* element = NewElement(id);
        const int elementId = CLayerManager::AddNewElement(Run_Room, onLayer, element, true);
        if (elementId < 0) return false;
        system.elementId = elementId;
        system.depth = static_cast<float>(onLayer->m_depth);
    } else {
        system.elementId = Run_Room != nullptr ? AddAtDepth(id, 0) : -1;
        system.depth = 0.0f;
    }
    system.layerId = layer;
    system.destroyAtRoomEnd = !persistent;
    return true;
}

void ParticleLayer_RemoveElement(RParticleSystem& system)
{
    if (system.elementId >= 0 && g_isOrvex && Run_Room != nullptr)
        CLayerManager::RemoveElement(Run_Room, system.elementId, true, false);
    system.elementId = -1;
}

void ParticleLayer_MoveToDepth(RParticleSystem& system, int id)
{
    if (!UsesLayers()) return;
    ParticleLayer_RemoveElement(system);
    system.layerId = -1;
    system.elementId = AddAtDepth(id, TruncDepth(system.depth));
}

void ParticleLayer_MoveToLayer(RParticleSystem& system, int id, int layer)
{
    if (!UsesLayers()) return;
    ParticleLayer_RemoveElement(system);
    system.layerId = layer;
    CRoom* target = CLayerManager::GetTargetRoomObj();
    CLayer* onLayer = target == Run_Room ? CLayerManager::GetLayerFromID(Run_Room, layer) : nullptr;
    // Not in the current room: not drawn until the depth or layer is set
    // again, or the next room starts.
    if (onLayer == nullptr) return;
    system.elementId = CLayerManager::AddNewElement(Run_Room, onLayer, NewElement(id), true);
    if (system.elementId < 0) system.elementId = AddAtDepth(id, TruncDepth(system.depth));
}

void ParticleLayer_RoomStart(RParticleSystem& system, int id)
{
    if (!UsesLayers() || system.elementId >= 0) return;
    CLayer* onLayer = system.layerId >= 0 ? CLayerManager::GetLayerFromID(Run_Room, system.layerId) : nullptr;
    if (onLayer != nullptr)
        system.elementId = CLayerManager::AddNewElement(Run_Room, onLayer, NewElement(id), true);
    else
        system.elementId = AddAtDepth(id, TruncDepth(system.depth));
}

int ParticleLayer_Find(const RValue& layer)
{
    CRoom* target = CLayerManager::GetTargetRoomObj();
    if (target == nullptr) return -1;
    const CLayer* found = KIND_RValue(&layer) == VALUE_STRING
                              ? CLayerManager::GetLayerFromName(target, QXGetString(&layer, 0))
                              : CLayerManager::GetLayerFromID(target, QXGetInt32(&layer, 0));
    return found != nullptr ? found->m_id : -1;
}
