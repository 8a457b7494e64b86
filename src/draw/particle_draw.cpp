// Particle drawing, and where in the room's drawing order each system is
// drawn: by depth in rooms without layers, by a layer element otherwise.
#include <algorithm>
#include <cmath>

#include "draw/particle_layers.h"
#include "draw/particles.h"
#include "draw/sprite.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/game_format.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kNoDepth = -1e9f;

void DrawShape(const RParticle& p, int shape, float x, float y, float xscale, float yscale, float angle)
{
    auto* v = static_cast<Vertex24*>(
        Graphics::AllocVerts(PR_TRIANGLELIST, g_ParticleTextures[shape], VF_PosColourTex, 6));
    if (v == nullptr) return;
    const float cx = std::trunc(x);
    const float cy = std::trunc(y);
    const float hw = 32.0f * xscale;
    const float hh = 32.0f * yscale;
    // Top-left, top-right, bottom-right, bottom-left.
    float dx[4] = {-hw, hw, hw, -hw};
    float dy[4] = {-hh, -hh, hh, hh};
    if (std::fabs(angle) >= 1e-4f) {
        const float a = angle * kDegToRad;
        const float c = std::cos(a);
        const float s = std::sin(a);
        for (int i = 0; i < 4; ++i) {
            const float rx = dx[i] * c + dy[i] * s;
            const float ry = -dx[i] * s + dy[i] * c;
            dx[i] = rx;
            dy[i] = ry;
        }
    }
    const float alpha = std::clamp(std::trunc(p.alpha * 255.0f), 0.0f, 255.0f);
    const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | (p.colour & 0xFFFFFFu);
    static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        v[i] = Vertex24{cx + dx[k], cy + dy[k], GR_Depth, colour, kU[k], kV[k]};
    }
}

// The systems that take part in depth drawing.
template <typename Visit>
void ForEachAutoDrawn(Visit visit)
{
    for (size_t ps = 0; ps < partsystems.size(); ++ps) {
        const RParticleSystem* system = partsystems[ps].get();
        if (system != nullptr && system->automaticDraw) visit(static_cast<int>(ps), *system);
    }
}

}  // namespace

void DrawParticles(RParticleSystem* system, int start, int end, int step)
{
    if (system == nullptr) return;
    if (start == end) {
        GR_D3D_Set_Blend(0);
        return;
    }
    bool additive = false;
    for (int i = start; i != end; i += step) {
        const RParticle& p = *system->particles[static_cast<size_t>(i)];
        // A particle with no life left ends the run here (as does a sprite
        // without frames or an unknown shape); the blend is left as it is.
        if (p.life <= 0) return;
        const RParticleType* t = ParticleType_Data(p.type);
        if (t == nullptr) continue;
        CSprite* sprite = nullptr;
        int frame = 0;
        if (Sprite_Exists(t->sprite)) {
            sprite = Sprite_Data(t->sprite);
            if (sprite == nullptr || sprite->m_numb <= 0) return;
            frame = p.startFrame;
            if (t->animate) {
                if (t->stretch)
                    frame += static_cast<int>(static_cast<int64_t>(p.age) * sprite->m_numb / std::max(p.life, 1));
                else
                    frame += p.age;
            }
        } else if (t->shape < 0 || t->shape > 13) {
            return;
        }
        const float size = p.size + t->sizeWiggle * ParticleWiggle(p.age + p.random, 16);
        float angle = p.orientation + t->angWiggle * ParticleWiggle(p.age + 2 * p.random, 16);
        if (t->angRelative) angle += p.direction;
        if (t->additive != additive) {
            additive = t->additive;
            GR_D3D_Set_Blend(additive ? 1 : 0);
        }
        const float x = p.x + system->x;
        const float y = p.y + system->y;
        const float xscale = t->xscale * size;
        const float yscale = t->yscale * size;
        if (sprite != nullptr) {
            sprite->Draw(frame, x, y, xscale, yscale, angle, p.colour, p.alpha);
        } else if (g_ParticleImages[t->shape] != nullptr && g_ParticleImages[t->shape]->entry != nullptr) {
            GR_Texture_Draw(g_ParticleImages[t->shape]->entry, 32.0f, 32.0f, x, y, xscale, yscale, angle * kDegToRad,
                            p.colour, p.alpha);
        } else {
            DrawShape(p, t->shape, x, y, xscale, yscale, angle);
        }
    }
    GR_D3D_Set_Blend(0);
}

void ParticleSystem_Draw(int ps)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    if (system == nullptr) return;
    if (system->oldToNew)
        DrawParticles(system, 0, system->count, 1);
    else
        DrawParticles(system, system->count - 1, -1, -1);
}

void ParticleSystem_AutoDraw(int ps)
{
    const RParticleSystem* system = ParticleSystem_Data(ps);
    if (system != nullptr && system->automaticDraw) ParticleSystem_Draw(ps);
}

float ParticleSystem_LargestDepth()
{
    float largest = kNoDepth;
    ForEachAutoDrawn([&](int, const RParticleSystem& s) { largest = std::max(largest, s.depth); });
    return largest;
}

float ParticleSystem_NextDepth(float depth)
{
    float next = kNoDepth;
    ForEachAutoDrawn([&](int, const RParticleSystem& s) {
        if (s.depth < depth && s.depth > kNoDepth) next = std::max(next, s.depth);
    });
    return next;
}

void ParticleSystem_DrawDepth(float depth)
{
    ForEachAutoDrawn([&](int ps, const RParticleSystem& s) {
        if (std::fabs(s.depth - depth) < 0.01f) ParticleSystem_Draw(ps);
    });
}

void ParticleSystem_Depth(int ps, float depth)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    if (system == nullptr) return;
    system->depth = depth;
    ParticleLayer_MoveToDepth(*system, ps);
}

void ParticleSystem_Layer(int ps, int layer)
{
    if (RParticleSystem* system = ParticleSystem_Data(ps)) ParticleLayer_MoveToLayer(*system, ps, layer);
}

int ParticleSystem_GetLayer(int ps)
{
    const RParticleSystem* system = ParticleSystem_Data(ps);
    return system != nullptr ? system->layerId : -1;
}

void ParticleSystem_AddAllToLayers()
{
    if (!g_isOrvex) return;
    for (size_t ps = 0; ps < partsystems.size(); ++ps)
        if (RParticleSystem* system = partsystems[ps].get(); system != nullptr && system->elementId < 0)
            ParticleLayer_RoomStart(*system, static_cast<int>(ps));
}

void ParticleSystem_RemoveAllFromLayers()
{
    if (!g_isOrvex) return;
    for (size_t ps = 0; ps < partsystems.size(); ++ps) {
        RParticleSystem* system = partsystems[ps].get();
        if (system == nullptr) continue;
        ParticleLayer_RemoveElement(*system);
        system->elementId = -1;
        if (system->destroyAtRoomEnd) ParticleSystem_Destroy(static_cast<int>(ps));
    }
}
