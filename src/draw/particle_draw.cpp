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
#include "value/degrees.h"
#include "value/game_format.h"

namespace {

constexpr float kNoDepth = -1e9f;

// The corners of one shape particle as two triangles, written at v.
void WriteShape(Vertex24* v, const RParticle& p, float x, float y, float xscale, float yscale, float angle)
{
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
    const float z = GR_Depth;
    v[0] = Vertex24{cx + dx[0], cy + dy[0], z, colour, 0.0f, 0.0f};
    v[1] = Vertex24{cx + dx[1], cy + dy[1], z, colour, 1.0f, 0.0f};
    v[2] = Vertex24{cx + dx[2], cy + dy[2], z, colour, 1.0f, 1.0f};
    v[3] = v[2];
    v[4] = Vertex24{cx + dx[3], cy + dy[3], z, colour, 0.0f, 1.0f};
    v[5] = v[0];
}

// Room in the vertex batch for a run of shape particles on one texture,
// reserved for many particles at once rather than one by one. The batch
// fills and flushes at the same particles as with one reservation each:
// a reservation asks for no more than the open batch has room for (or for
// one particle when it is full). Whatever is reserved and not written is
// given back before anything else touches the batch or the states.
class ShapeRun {
public:
    ~ShapeRun() { Close(); }
    // Where to write the next particle's six vertices; null when the batch
    // cannot take them. `remaining` counts this particle and those after it.
    Vertex24* Next(Texture* texture, int remaining)
    {
        if (m_left == 0 || texture != m_texture) {
            Close();
            const int room = (kBatchVertexLimit - g_CurrentVertexCount) / 6;
            const int n = std::max(1, std::min(remaining, room));
            m_next = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, texture, VF_PosColourTex, 6 * n));
            if (m_next == nullptr) return nullptr;
            m_texture = texture;
            m_left = n;
        }
        Vertex24* v = m_next;
        m_next += 6;
        --m_left;
        return v;
    }
    void Close()
    {
        if (m_left > 0) Graphics::FreeVerts(6 * m_left);
        m_left = 0;
        m_next = nullptr;
        m_texture = nullptr;
    }

private:
    Texture* m_texture = nullptr;
    Vertex24* m_next = nullptr;
    int m_left = 0;
};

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
    ShapeRun run;
    // What a particle's type decides, looked up again only when the type
    // changes from one particle to the next.
    int lastType = -1;
    const RParticleType* t = nullptr;
    CSprite* sprite = nullptr;
    bool stop = false;
    for (int i = start; i != end; i += step) {
        const RParticle p = system->particles.Get(static_cast<size_t>(i));
        // A particle with no life left ends the run here (as does a sprite
        // without frames or an unknown shape); the blend is left as it is.
        if (p.life <= 0) return;
        if (p.type != lastType || t == nullptr) {
            lastType = p.type;
            t = ParticleType_Data(p.type);
            sprite = nullptr;
            stop = false;
            if (t != nullptr) {
                if (Sprite_Exists(t->sprite)) {
                    sprite = Sprite_Data(t->sprite);
                    stop = sprite == nullptr || sprite->m_numb <= 0;
                } else {
                    stop = t->shape < 0 || t->shape > 13;
                }
            }
        }
        if (t == nullptr) continue;
        if (stop) return;
        int frame = 0;
        if (sprite != nullptr) {
            frame = p.startFrame;
            if (t->animate) {
                if (t->stretch)
                    frame += static_cast<int>(static_cast<int64_t>(p.age) * sprite->m_numb / std::max(p.life, 1));
                else
                    frame += p.age;
            }
        }
        const float size = p.size + t->sizeWiggle * ParticleWiggle(int64_t{p.age} + p.random, 16);
        float angle = p.orientation + t->angWiggle * ParticleWiggle(int64_t{p.age} + 2 * int64_t{p.random}, 16);
        if (t->angRelative) angle += p.direction;
        if (t->additive != additive) {
            run.Close();
            additive = t->additive;
            GR_D3D_Set_Blend(additive ? 1 : 0);
        }
        const float x = p.x + system->x;
        const float y = p.y + system->y;
        const float xscale = t->xscale * size;
        const float yscale = t->yscale * size;
        if (sprite != nullptr) {
            run.Close();
            sprite->Draw(frame, x, y, xscale, yscale, angle, p.colour, p.alpha);
        } else if (g_ParticleImages[t->shape] != nullptr && g_ParticleImages[t->shape]->entry != nullptr) {
            run.Close();
            GR_Texture_Draw(g_ParticleImages[t->shape]->entry, 32.0f, 32.0f, x, y, xscale, yscale, angle * kDegToRad,
                            p.colour, p.alpha);
        } else {
            const int remaining = (end - i) / step;
            if (Vertex24* v = run.Next(g_ParticleTextures[t->shape], remaining))
                WriteShape(v, p, x, y, xscale, yscale, angle);
        }
    }
    run.Close();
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
