/*
 * Wraps a ParticleSystem for the game: lengths coming in are multiplied by Scale(), and lengths
 * going out are divided by it. A group is built in stages: BeginParticleGroup fills m_template, a
 * shape call chooses the outline, and EndParticleGroup creates the group and returns its slot in
 * m_groups. The game holds slot numbers instead of pointers, and the system's destroyed listener
 * empties a slot when its group goes. Single particles are addressed by buffer index, which can
 * shift when a step removes others. The data and drawing methods read the system's buffers
 * directly.
 */
#include "physics/particles/physics_particles.h"

#include "data/buffer.h"
#include "draw/sprite.h"
#include "render/texture.h"
#include "render/vertex_batch.h"

#include <algorithm>
#include <cmath>

namespace {

// The colour bytes of a game colour (red in the low byte) and an alpha of
// 0 to 1, kept in one byte as the truncated alpha times 255.
ParticleColour ColourOf(unsigned colour, float alpha) {
    ParticleColour c;
    c.r = static_cast<uint8_t>(colour & 0xFF);
    c.g = static_cast<uint8_t>((colour >> 8) & 0xFF);
    c.b = static_cast<uint8_t>((colour >> 16) & 0xFF);
    // Truncation makes an alpha of 0.5 give 127.5 and then 127; an alpha of 1.5 gives 382, which
    // the mask below turns into 126.
    const float a = alpha * 255.0f;
    // Out-of-range alphas wrap into the byte as an int would; a value with no
    // int form (NaN, huge) counts as 0.
    const int ai = std::isfinite(a) && std::fabs(a) < 2.0e9f ? static_cast<int>(a) : 0;
    c.a = static_cast<uint8_t>(ai & 0xFF);
    return c;
}

// Red in the low byte, alpha in the top byte: the colour bytes in memory
// order as one little-endian word.
uint32_t WordOf(const ParticleColour& c) {
    // Each byte is widened before its shift, because a plain uint8_t is promoted to a signed int
    // and an alpha of 128 or more would reach the sign bit. Red 255, green 128, blue 0 and alpha
    // 255 give 0xFF0080FF.
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
           static_cast<uint32_t>(c.a) << 24;
}

// Every value travels as a real whatever its buffer type; a double holds all 32-bit integers
// exactly, so flags and colour words lose nothing on the way.
void WriteValue(IBuffer* buffer, eBuffer_Type type, double v) {
    RValue value;
    value.val = v;
    value.flags = 0;
    value.kind = VALUE_REAL;
    buffer->Write(type, &value);
}

}  // namespace

// Builds a polygon from points already in metres. Points beyond the library's vertex limit are cut
// off, and an outline that cannot form a polygon is replaced by a box, so the shape is set on
// every path.
void Particles_SetPolygon(b2PolygonShape& shape, const b2Vec2* points, int count) {
    count = std::min(count, static_cast<int>(b2_maxPolygonVertices));
    // Drop points the library would weld together, then make sure what is
    // left spans an area: otherwise the library's set-up would stop.
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // One coordinate that is not finite discards the whole outline: n goes back to 0 and the
        // box below is used.
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
            n = 0;
            break;
        }
        bool unique = true;
        for (int j = 0; j < n && unique; ++j) {
            // Squared distances are compared, so the limit is squared too: a point closer than
            // half the linear slop to one already kept is dropped, and the earlier one stays.
            unique = b2DistanceSquared(points[i], kept[j]) >= (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        }
        if (unique) kept[n++] = points[i];
    }
    // The cross product is twice the area of the triangle made with kept[0], so span stays near 0
    // when all the points lie on one line. (0,0), (1,0), (2,0) give 0 and fall back to the box;
    // (0,0), (1,0), (0,1) give 1 and pass.
    float span = 0.0f;
    for (int i = 1; i + 1 < n; ++i) span = std::max(span, std::fabs(b2Cross(kept[i] - kept[0], kept[i + 1] - kept[0])));
    for (int i = 1; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) span = std::max(span, std::fabs(b2Cross(kept[i] - kept[0], kept[j] - kept[0])));
    }
    if (n < 3 || span <= 100.0f * b2_epsilon) {
        // SetAsBox takes half sizes, so the fallback is 2 by 2 metres, centred on the shape's own
        // origin.
        shape.SetAsBox(1.0f, 1.0f);
        return;
    }
    // The library takes the convex hull of the points, so they may come in either winding, and a
    // dent in the outline is filled.
    shape.Set(kept, n);
}

// The scale is held by pointer, so the float it points to must outlive this object.
CPhysicsParticles::CPhysicsParticles(b2World* world, const float* scale) : m_system(world), m_scale(scale) {
    m_system.SetGroupDestroyedListener([this](ParticleGroup* group) {
        // A group the system removes (empty, or joined into another) leaves
        // its slot, so the game's slot never reaches a destroyed group.
        for (auto& slot : m_groups) {
            if (slot == group) slot = nullptr;
        }
    });
}

// The listener captures this and walks m_groups, so it is removed before the members are torn down
// and cannot be called during that.
CPhysicsParticles::~CPhysicsParticles() { m_system.SetGroupDestroyedListener(nullptr); }

int CPhysicsParticles::CreateParticle(unsigned flags, float x, float y, float vx, float vy, unsigned colour,
                                      float alpha, int userData) {
    const float s = Scale();
    ParticleDef def;
    def.flags = flags;
    def.position = b2Vec2(x * s, y * s);
    def.velocity = b2Vec2(vx * s, vy * s);
    def.colour = ColourOf(colour, alpha);
    def.userData = userData;
    return m_system.CreateParticle(def);
}

void CPhysicsParticles::DeleteParticle(int index) { m_system.DestroyParticle(index); }

int CPhysicsParticles::DeleteParticleCircleRegion(float x, float y, float radius) {
    // The circle keeps its default centre at zero; the transform alone places it in the world.
    const float s = Scale();
    b2CircleShape circle;
    circle.m_radius = radius * s;
    return m_system.DestroyParticlesInShape(circle, b2Transform(b2Vec2(x * s, y * s), b2Rot(0.0f)));
}

int CPhysicsParticles::DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight) {
    const float s = Scale();
    b2PolygonShape box;
    // Negative half sizes would turn the box inside out, so their signs are dropped.
    box.SetAsBox(std::fabs(halfWidth * s), std::fabs(halfHeight * s));
    return m_system.DestroyParticlesInShape(box, b2Transform(b2Vec2(x * s, y * s), b2Rot(0.0f)));
}

// points holds x, y pairs, so at least twice count floats must be readable, up to the vertex
// limit. The points are already room positions, which is why the transform passed on is the
// identity.
void CPhysicsParticles::DeleteParticlePolyRegion(const float* points, int count) {
    const float s = Scale();
    const int n = std::clamp(count, 0, static_cast<int>(b2_maxPolygonVertices));
    b2Vec2 v[b2_maxPolygonVertices];
    for (int i = 0; i < n; ++i) v[i] = b2Vec2(points[2 * i] * s, points[2 * i + 1] * s);
    b2PolygonShape poly;
    Particles_SetPolygon(poly, v, n);
    m_system.DestroyParticlesInShape(poly, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)));
}

void CPhysicsParticles::SetParticleFlags(int index, unsigned flags) {
    // The whole word is replaced, not merged: a bit that should survive has to be passed again.
    if (index >= 0 && index < m_system.GetParticleCount()) m_system.GetFlagsBuffer()[index] = flags;
}

int CPhysicsParticles::SetParticleCategoryFlags(int category, unsigned flags) {
    const int n = m_system.GetParticleCount();
    const int32_t* user = m_system.GetUserDataBuffer();
    uint32_t* f = m_system.GetFlagsBuffer();
    for (int i = 0; i < n; ++i) {
        // Category 0 selects every particle; another value must equal the particle's user data.
        if (category == 0 || user[i] == category) f[i] = flags;
    }
    return 0;
}

// Only records the settings; no particle exists until EndParticleGroup. The outline chosen earlier
// is left alone, so a shape call is needed to change it.
void CPhysicsParticles::BeginParticleGroup(unsigned flags, unsigned groupFlags, float x, float y, float angle,
                                           float vx, float vy, float angularVelocity, unsigned colour, float alpha,
                                           float strength, int userData) {
    const float s = Scale();
    m_template.flags = flags;
    m_template.groupFlags = groupFlags;
    m_template.position = b2Vec2(x * s, y * s);
    // The game's angles turn clockwise on the screen; the library's the
    // other way.
    m_template.angle = angle * -kDegToRad;
    m_template.linearVelocity = b2Vec2(vx * s, vy * s);
    m_template.angularVelocity = angularVelocity * kDegToRad;
    m_template.colour = ColourOf(colour, alpha);
    m_template.strength = strength;
    m_template.destroyAutomatically = true;
    m_template.userData = userData;
}

// The circle is centred on the group's own origin, since the template's position and angle place
// it later.
void CPhysicsParticles::ParticleGroupCircle(float radius) {
    m_shapeKind = ShapeKind::Circle;
    m_circle.m_p.SetZero();
    m_circle.m_radius = std::fabs(radius * Scale());
}

void CPhysicsParticles::ParticleGroupBox(float halfWidth, float halfHeight) {
    const float s = Scale();
    // A half size of 0 counts as 1 game unit before scaling. A negative one merely swaps corners,
    // which the hull in Particles_SetPolygon evens out.
    const float hw = (halfWidth == 0.0f ? 1.0f : halfWidth) * s;
    const float hh = (halfHeight == 0.0f ? 1.0f : halfHeight) * s;
    m_shapeKind = ShapeKind::Polygon;
    m_points = {b2Vec2(-hw, -hh), b2Vec2(hw, -hh), b2Vec2(hw, hh), b2Vec2(-hw, hh)};
}

void CPhysicsParticles::ParticleGroupPoly() {
    m_shapeKind = ShapeKind::Polygon;
    m_points.clear();
}

void CPhysicsParticles::ParticleGroupAddPoint(float x, float y) {
    // Points are ignored after a circle or before any shape, and once the library's vertex limit
    // is reached. After ParticleGroupBox they add to the four box corners; ParticleGroupPoly
    // starts with an empty list.
    if (m_shapeKind != ShapeKind::Polygon || m_points.size() >= b2_maxPolygonVertices) return;
    const float s = Scale();
    m_points.push_back(b2Vec2(x * s, y * s));
}

// m_polygon matches m_points only after EndParticleGroup has rebuilt it, so call this after that
// step.
const b2Shape* CPhysicsParticles::TemplateShape() const {
    switch (m_shapeKind) {
    case ShapeKind::Circle: return &m_circle;
    case ShapeKind::Polygon: return &m_polygon;
    case ShapeKind::None: break;
    }
    return nullptr;
}

// Returns the new group's slot, or -1 when no shape was chosen or the system made no group. The
// template and outline are kept, so a second call makes another group with the same settings.
int CPhysicsParticles::EndParticleGroup() {
    if (m_shapeKind == ShapeKind::None) return -1;
    if (m_shapeKind == ShapeKind::Polygon) {
        Particles_SetPolygon(m_polygon, m_points.data(), static_cast<int>(m_points.size()));
    }
    ParticleGroupDef def = m_template;
    def.shape = TemplateShape();
    ParticleGroup* group = m_system.CreateParticleGroup(def);
    if (group == nullptr) return -1;
    const int slot = GetFreeParticleGroupSlot();
    m_groups[static_cast<size_t>(slot)] = group;
    return slot;
}

// Gives null both for a number outside the table and for an empty slot, so callers need a single
// check to cover stale and invalid slots.
ParticleGroup* CPhysicsParticles::GetParticleGroup(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(m_groups.size())) return nullptr;
    return m_groups[static_cast<size_t>(slot)];
}

// Finds a slot but does not reserve it: the caller must store a group there before asking again,
// or it gets the same number.
int CPhysicsParticles::GetFreeParticleGroupSlot() {
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i] == nullptr) return static_cast<int>(i);
    }
    const size_t old = m_groups.size();
    // Grows by about half, and the added 3 lets an empty table grow too: 0, 1, 3, 6, 10. The old
    // size is the index of the first new slot.
    m_groups.resize((old * 3 + 3) / 2, nullptr);
    return static_cast<int>(old);
}

int CPhysicsParticles::JoinParticleGroups(int slotA, int slotB) {
    ParticleGroup* a = GetParticleGroup(slotA);
    ParticleGroup* b = GetParticleGroup(slotB);
    if (a == nullptr || b == nullptr || a == b) return 0;
    // b is destroyed by the join, so its slot is emptied while the pointer is still good; the
    // joined group stays reachable through slotA.
    m_groups[static_cast<size_t>(slotB)] = nullptr;
    m_system.JoinParticleGroups(a, b);
    return 0;
}

void CPhysicsParticles::DeleteParticleGroup(int slot) {
    ParticleGroup* g = GetParticleGroup(slot);
    if (g == nullptr) return;
    m_system.DestroyParticlesInGroup(g);
    // The particles are merely marked and go at the next step, but the slot is free at once. If it
    // is reused before then, the listener compares pointers and leaves the new group in place.
    m_groups[static_cast<size_t>(slot)] = nullptr;
}

void CPhysicsParticles::SetParticleGroupFlags(int slot, unsigned flags) {
    if (ParticleGroup* g = GetParticleGroup(slot)) g->SetGroupFlags(flags);
}

int CPhysicsParticles::GetParticleGroupFlags(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? static_cast<int>(g->GetGroupFlags()) : 0;
}

int CPhysicsParticles::GetParticleGroupCount(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetParticleCount() : 0;
}

// Mass and inertia are returned in the library's units, unlike the positions and velocities below,
// which are divided by the scale.
float CPhysicsParticles::GetParticleGroupMass(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetMass() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupInertia(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetInertia() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupCentreX(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetCenter().x / Scale() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupCentreY(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetCenter().y / Scale() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupVelocityX(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetLinearVelocity().x / Scale() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupVelocityY(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetLinearVelocity().y / Scale() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupOmega(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetAngularVelocity() * kRadToDeg : 0.0f;
}

// This is the origin of the group's frame, not its centre of mass; GetParticleGroupCentreX gives
// that.
float CPhysicsParticles::GetParticleGroupX(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetPosition().x / Scale() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupY(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetPosition().y / Scale() : 0.0f;
}

float CPhysicsParticles::GetParticleGroupAngle(int slot) const {
    const ParticleGroup* g = GetParticleGroup(slot);
    return g ? g->GetAngle() * kRadToDeg : 0.0f;
}

// --- Particle data -------------------------------------------------------------------

void CPhysicsParticles::GetParticleData(IBuffer* buffer, unsigned bits, int first, int end) {
    const int count = m_system.GetParticleCount();
    // The range is half open, and one that does not fit is refused whole instead of being cut
    // short. An empty range writes nothing.
    if (count < end || end < first || first < 0 || first >= count) return;
    // A relative seek by 0 reads the current position, so that the final seek can put the buffer
    // back where the data begins, ready for reading.
    const int start = buffer->Seek(eBuffer_Seek_Relative, 0);
    const float inv = 1.0f / Scale();
    const uint32_t* flags = m_system.GetFlagsBuffer();
    const b2Vec2* pos = m_system.GetPositionBuffer();
    const b2Vec2* vel = m_system.GetVelocityBuffer();
    const ParticleColour* colour = m_system.GetColourBuffer();
    const int32_t* user = m_system.GetUserDataBuffer();
    for (int i = first; i < end; ++i) {
        // The order of the fields is fixed whatever bits holds, and a reader must use the same
        // bits. With bits 11 (1, 2 and 8) each particle gives four values: flags, x, y, colour.
        if (bits & 1) WriteValue(buffer, eBuffer_U32, flags[i]);
        if (bits & 2) {
            WriteValue(buffer, eBuffer_F32, pos[i].x * inv);
            WriteValue(buffer, eBuffer_F32, pos[i].y * inv);
        }
        if (bits & 4) {
            WriteValue(buffer, eBuffer_F32, vel[i].x * inv);
            WriteValue(buffer, eBuffer_F32, vel[i].y * inv);
        }
        if (bits & 8) WriteValue(buffer, eBuffer_U32, WordOf(colour[i]));
        if (bits & 16) WriteValue(buffer, eBuffer_S32, user[i]);
    }
    buffer->Seek(eBuffer_Seek_Start, start);
}

void CPhysicsParticles::GetParticleData(IBuffer* buffer, unsigned bits) {
    GetParticleData(buffer, bits, 0, m_system.GetParticleCount());
}

void CPhysicsParticles::GetParticleDataParticle(int index, IBuffer* buffer, unsigned bits) {
    if (index < 0 || index >= m_system.GetParticleCount()) return;
    GetParticleData(buffer, bits, index, index + 1);
}

void CPhysicsParticles::GetParticleDataGroup(int slot, IBuffer* buffer, unsigned bits) {
    const ParticleGroup* g = GetParticleGroup(slot);
    if (g == nullptr) return;
    // One range covers the group because its particles have consecutive indices.
    GetParticleData(buffer, bits, g->GetBufferIndex(), g->GetBufferIndex() + g->GetParticleCount());
}

// --- Drawing -------------------------------------------------------------------------

void CPhysicsParticles::DrawParticles(unsigned typeFlags, int category, CSprite* sprite, int subimage) {
    // With oneColour false the colour argument is unused, and each particle is drawn in its own
    // colour and alpha.
    Draw(typeFlags, category, sprite, subimage, 1.0f, 1.0f, 0.0f, false, 0);
}

void CPhysicsParticles::DrawParticlesExt(unsigned typeFlags, int category, CSprite* sprite, int subimage,
                                         float xscale, float yscale, float angle, unsigned colour, float alpha) {
    const float a = alpha * 255.0f;
    // Alpha is clamped here, where ColourOf wraps it: 1.5 becomes 255. A value that is not finite
    // becomes 0, and the mask below keeps stray high bits of colour out of the alpha byte.
    const int ai = std::isfinite(a) ? static_cast<int>(std::clamp(a, 0.0f, 255.0f)) : 0;
    Draw(typeFlags, category, sprite, subimage, xscale, yscale, angle, true,
         static_cast<uint32_t>(ai) << 24 | (colour & 0xFFFFFF));
}

// Draws the chosen particles as textured quads, two triangles each, in batches. The corner offsets
// are worked out once, as every particle shares the same size and angle.
void CPhysicsParticles::Draw(unsigned typeFlags, int category, CSprite* sprite, int subimage, float xscale,
                             float yscale, float angle, bool oneColour, uint32_t colour) {
    if (sprite == nullptr || sprite->m_frames.empty() || sprite->m_numb <= 0) return;
    const int frames = std::min(sprite->m_numb, static_cast<int>(sprite->m_frames.size()));
    int frame = subimage % frames;
    // The remainder keeps the sign of subimage, so with 4 frames -1 stays -1 and is moved up to 3.
    if (frame < 0) frame += frames;
    const QXTPageEntry* page = sprite->m_frames[static_cast<size_t>(frame)];
    if (page == nullptr || !GR_Texture_Exists(page->texture)) return;
    TexTableEntry* tex = GR_Texture_Get_Entry(page->texture);
    if (tex == nullptr) return;

    const int n = m_system.GetParticleCount();
    const uint32_t* flags = m_system.GetFlagsBuffer();
    const int32_t* user = m_system.GetUserDataBuffer();
    auto selected = [&](int i) {
        // A particle with no flags is water and has no bit to match, so it passes whatever
        // typeFlags holds.
        return (flags[i] == 0 || (flags[i] & typeFlags) != 0) && (category == 0 || user[i] == category);
    };
    int total = 0;
    for (int i = 0; i < n; ++i) total += selected(i) ? 1 : 0;
    if (total == 0) return;

    // The frame's trimmed image about the sprite's origin; an empty trim
    // draws one pixel.
    const float cropW = page->cropWidth == 0 ? 1.0f : page->cropWidth;
    const float cropH = page->cropHeight == 0 ? 1.0f : page->cropHeight;
    // With an origin of 16, a trim offset of 4, a scale of 2 and a crop width of 20, left is -24
    // and right is 16. A negative scale mirrors the image about the origin.
    const float left = (page->xOffset - sprite->m_xorigin) * xscale;
    const float top = (page->yOffset - sprite->m_yorigin) * yscale;
    const float right = left + cropW * xscale;
    const float bottom = top + cropH * yscale;
    const float u0 = page->x * tex->texelWidth, u1 = (page->x + page->width) * tex->texelWidth;
    const float v0 = page->y * tex->texelHeight, v1 = (page->y + page->height) * tex->texelHeight;
    b2Vec2 corner[4] = {b2Vec2(left, top), b2Vec2(right, top), b2Vec2(right, bottom), b2Vec2(left, bottom)};
    if (std::fabs(angle) >= 0.001f) {
        const float c = std::cos(angle), s = std::sin(angle);
        // The angle is in radians. A quarter turn takes (1, 0) to (0, -1), which is
        // counter-clockwise with y pointing down.
        for (b2Vec2& k : corner) k = b2Vec2(k.x * c + k.y * s, -k.x * s + k.y * c);
    }
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    const int order[6] = {0, 1, 2, 2, 3, 0};

    const float inv = 1.0f / Scale();
    const b2Vec2* pos = m_system.GetPositionBuffer();
    const ParticleColour* colours = m_system.GetColourBuffer();
    // Six vertices per particle: a limit of 6000 allows 1000 per request, so 2500 particles take
    // three. The minimum of 1 keeps a batch from being empty, which would loop forever.
    const int perRequest = std::max(1, Graphics::GetMaxDynamicVertexCount() / 6);
    int next = 0;
    while (total > 0) {
        const int batch = std::min(total, perRequest);
        auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, tex->texture, VF_PosColourTex,
                                                              batch * 6));
        // Without vertex memory the remaining particles are not drawn; batches already filled
        // stay.
        if (v == nullptr) return;
        // next carries on across batches and has no bound of its own. It stays inside the buffers
        // because total was counted with the same test, so the flags and user data must not change
        // during the draw.
        for (int done = 0; done < batch; ++next) {
            if (!selected(next)) continue;
            const float px = pos[next].x * inv, py = pos[next].y * inv;
            const uint32_t c = oneColour ? colour : WordOf(colours[next]);
            for (int k : order) {
                v->x = px + corner[k].x;
                v->y = py + corner[k].y;
                v->z = GR_Depth;
                v->colour = c;
                v->u = us[k];
                v->v = vs[k];
                ++v;
            }
            ++done;
        }
        total -= batch;
    }
}
