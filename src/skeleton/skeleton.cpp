// Posed skeletons: bones with their world transforms, slots with their
// attachments and colours, skins, attachment vertices in world space, and
// the bounding polygons of a pose.
#include "skeleton/skeleton.h"

#include <algorithm>
#include <cmath>

namespace skel {

namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979323846f;

float CosDeg(float d)
{
    return std::cos(d * kDegRad);
}
float SinDeg(float d)
{
    return std::sin(d * kDegRad);
}

}  // namespace

// --- Attachments ---------------------------------------------------------

void Attachment::UpdateOffset()
{
    // The region's packed part inside its untrimmed size, centred on the
    // attachment's position, scaled and turned by its rotation.
    const float ow = region && region->originalWidth > 0 ? static_cast<float>(region->originalWidth) : width;
    const float oh = region && region->originalHeight > 0 ? static_cast<float>(region->originalHeight) : height;
    // Converts region pixels to attachment units. An attachment 50 wide over a region originally
    // 100 wide, with scale 2, gives 50 / 100 * 2 = 1 per pixel.
    const float rsx = ow != 0 ? width / ow * scaleX : scaleX;
    const float rsy = oh != 0 ? height / oh * scaleY : scaleY;
    const float pw = region ? static_cast<float>(region->width) : width;
    const float ph = region ? static_cast<float>(region->height) : height;
    const float offX = region ? static_cast<float>(region->offsetX) : 0.0f;
    const float offY = region ? static_cast<float>(region->offsetY) : 0.0f;
    // Starts at the lower left of the untrimmed image and moves in by the stripped margin. With
    // width and original width 100, packed width 80, offset 10 and scale 1, x runs from -40 to 40.
    float lx = -width / 2 * scaleX + offX * rsx;
    float ly = -height / 2 * scaleY + offY * rsy;
    float lx2 = lx + pw * rsx;
    float ly2 = ly + ph * rsy;
    const float c = CosDeg(rotation), s = SinDeg(rotation);
    const float corners[8] = {lx, ly, lx, ly2, lx2, ly2, lx2, ly};
    for (int i = 0; i < 4; ++i) {
        const float px = corners[2 * i], py = corners[2 * i + 1];
        // Turns the corner about the attachment's own centre first, then moves it by x and y into
        // bone space.
        offset[2 * i] = px * c - py * s + x;
        offset[2 * i + 1] = px * s + py * c + y;
    }
}

void Attachment::UpdateUVs()
{
    // Without a region the existing coordinates are left alone. Bounding boxes have no texture
    // coordinates and match neither branch below.
    if (region == nullptr) return;
    const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    if (type == AttachmentType::Region) {
        // Corners BL, UL, UR, BR: the image's top is at v. A region stored
        // turned clockwise has its top along the page's right edge.
        const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
        const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
        std::copy(region->rotate ? turned : plain, (region->rotate ? turned : plain) + 8, uvs);
        return;
    }
    if (type == AttachmentType::Mesh) {
        // The source coordinates in regionUVs are kept and the results go to a separate array, so
        // this can be run again after the region changes.
        meshUVs.resize(regionUVs.size());
        const float w = u2 - u, h = v2 - v;
        for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
            if (region->rotate) {
                meshUVs[i] = u + regionUVs[i + 1] * w;
                meshUVs[i + 1] = v + h - regionUVs[i] * h;
            } else {
                meshUVs[i] = u + regionUVs[i] * w;
                meshUVs[i + 1] = v + regionUVs[i + 1] * h;
            }
        }
    }
}

// Builds an attachment of the region's untrimmed size, centred on the bone's origin. It keeps a
// pointer to the region, so the atlas must outlive the attachment.
std::unique_ptr<Attachment> NewRegionAttachment(const std::string& name, const AtlasRegion& region, int texture)
{
    auto att = std::make_unique<Attachment>();
    att->type = AttachmentType::Region;
    att->name = name;
    att->path = region.name;
    att->region = &region;
    att->texture = texture;
    att->width = static_cast<float>(region.originalWidth);
    att->height = static_cast<float>(region.originalHeight);
    // Needs the region and size set above, since the corners are computed from them.
    att->UpdateOffset();
    att->UpdateUVs();
    return att;
}

// --- Bones ---------------------------------------------------------------

void Bone::SetToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
}

// (a, c) is where the transform sends the bone's x axis, so its angle is the world rotation,
// between -180 and 180 degrees. WorldRotationY does the same with the y axis in (b, d).
float Bone::WorldRotationX() const
{
    return std::atan2(c, a) * kRadDeg;
}
float Bone::WorldRotationY() const
{
    return std::atan2(d, b) * kRadDeg;
}
// The length of the transformed x axis. It is never negative, so a mirrored bone shows only in
// worldSignX.
float Bone::WorldScaleX() const
{
    return std::sqrt(a * a + c * c);
}
float Bone::WorldScaleY() const
{
    return std::sqrt(b * b + d * d);
}

// --- Skeleton ------------------------------------------------------------

Skeleton::Skeleton(const SkeletonData* d) : data(d)
{
    // Bones and slots point into the data's vectors, so the data must outlive the skeleton and
    // those vectors must not be resized meanwhile.
    bones.resize(d->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &d->bones[i];
        bones[i].parent = d->bones[i].parent;
    }
    slots.resize(d->slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &d->slots[i];
        slots[i].bone = d->slots[i].bone;
    }
    // Sets the local pose only. World transforms keep their defaults until UpdateWorldTransform
    // runs.
    SetToSetupPose();
}

void Skeleton::UpdateWorldTransform()
{
    // The flips of the whole skeleton and y-down make one reflection F
    // applied last: world = F * (parent's transform in data space) * local.
    const float fx = flipX ? -1.0f : 1.0f;
    // A flipped skeleton in a y-down world is mirrored twice, which cancels out, hence the
    // inequality.
    const float fy = flipY != YDown() ? -1.0f : 1.0f;
    // Each bone reads its parent's world values from this same pass, so parents must come before
    // their children in the list.
    for (Bone& bone : bones) {
        bone.appliedRotation = bone.rotation;
        // The y axis lies 90 degrees ahead of the x axis, and shear moves either one separately:
        // rotation 30 with shearY 10 puts the axes at 30 and 130 degrees.
        const float rx = bone.rotation + bone.shearX, ry = bone.rotation + 90 + bone.shearY;
        const float la = CosDeg(rx) * bone.scaleX, lb = CosDeg(ry) * bone.scaleY;
        const float lc = SinDeg(rx) * bone.scaleX, ld = SinDeg(ry) * bone.scaleY;
        if (bone.parent < 0) {
            bone.a = fx * la;
            bone.b = fx * lb;
            bone.c = fy * lc;
            bone.d = fy * ld;
            bone.worldX = fx * bone.x + x;
            bone.worldY = fy * bone.y + y;
            bone.worldSignX = (bone.scaleX < 0 ? -1.0f : 1.0f) * fx;
            bone.worldSignY = (bone.scaleY < 0 ? -1.0f : 1.0f) * (flipY ? -1.0f : 1.0f);
            continue;
        }
        const Bone& p = bones[bone.parent];
        // The position follows the parent's full transform in every mode; the mode changes only
        // the 2x2 matrix.
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        bone.worldSignX = p.worldSignX * (bone.scaleX < 0 ? -1.0f : 1.0f);
        bone.worldSignY = p.worldSignY * (bone.scaleY < 0 ? -1.0f : 1.0f);
        if (bone.data->mode == TransformMode::Normal) {
            bone.a = p.a * la + p.b * lc;
            bone.b = p.a * lb + p.b * ld;
            bone.c = p.c * la + p.d * lc;
            bone.d = p.c * lb + p.d * ld;
            continue;
        }
        // The parent's transform without the reflection F.
        const float qa = fx * p.a, qb = fx * p.b, qc = fy * p.c, qd = fy * p.d;
        float ma = 1, mb = 0, mc = 0, md = 1;  // what is taken from the parent
        switch (bone.data->mode) {
            // Keeps the identity, so the bone has its own rotation and scale, mirrored only by F.
            case TransformMode::OnlyTranslation:
                break;
            // Keeps the parent's scale along fixed axes. A parent scaled 2 by 3 and turned 90
            // degrees has sx 2 and determinant 6, giving ma 2 and md 6 / 2 = 3. When sx is nearly
            // zero, the y axis length is used to avoid the division.
            case TransformMode::NoRotationOrReflection: {
                const float sx = std::sqrt(qa * qa + qc * qc);
                ma = sx;
                md = sx > 1e-6f ? std::fabs(qa * qd - qb * qc) / sx : std::sqrt(qb * qb + qd * qd);
                break;
            }
            case TransformMode::NoScale:
            case TransformMode::NoScaleOrReflection: {
                // Rebuilds the parent as a pure rotation from the direction of its x axis, which
                // drops scale and shear.
                const float angle = std::atan2(qc, qa);
                ma = std::cos(angle);
                mc = std::sin(angle);
                mb = -mc;
                md = ma;
                // A negative determinant means the parent is mirrored. NoScale keeps that by
                // negating the y axis: a parent scaled -1 by 1 has angle 180, and the matrix
                // becomes (-1 0; 0 1) instead of a half turn.
                if (bone.data->mode == TransformMode::NoScale && qa * qd - qb * qc < 0) {
                    mb = -mb;
                    md = -md;
                }
                break;
            }
            case TransformMode::Normal:
                break;
        }
        // Puts back the reflection taken out of the parent above. Each factor is 1 or -1 and so is
        // its own inverse.
        bone.a = fx * (ma * la + mb * lc);
        bone.b = fx * (ma * lb + mb * ld);
        bone.c = fy * (mc * la + md * lc);
        bone.d = fy * (mc * lb + md * ld);
    }
}

void Skeleton::SetToSetupPose()
{
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose()
{
    for (Bone& b : bones) b.SetToSetupPose();
}

// Restores the draw order, colours and attachments. Attachments are looked up through the current
// skin, which stays selected.
void Skeleton::SetSlotsToSetupPose()
{
    drawOrder.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        drawOrder[i] = static_cast<int>(i);
        Slot& s = slots[i];
        s.color = s.data->color;
        s.attachment = s.data->hasAttachment ? GetAttachment(static_cast<int>(i), s.data->attachmentName) : nullptr;
        s.deform.clear();
    }
}

void Skeleton::SetSkin(const Skin* newSkin)
{
    if (newSkin != nullptr) {
        for (size_t i = 0; i < slots.size(); ++i) {
            Slot& s = slots[i];
            std::string name;
            if (skin != nullptr) {
                // Only a slot showing exactly what the old skin supplies is switched; one showing
                // an attachment from elsewhere, such as the default skin, is left alone.
                if (s.attachment == nullptr || skin->Get(static_cast<int>(i), s.attachment->name) != s.attachment)
                    continue;
                name = s.attachment->name;
            } else {
                if (!s.data->hasAttachment) continue;
                name = s.data->attachmentName;
            }
            // A slot whose attachment has no counterpart in the new skin keeps the one it shows.
            if (const Attachment* a = newSkin->Get(static_cast<int>(i), name)) s.attachment = a;
        }
    }
    // Set last because the loop compares against the old skin. A null skin just clears the
    // selection and leaves the slots as they are.
    skin = newSkin;
}

bool Skeleton::SetSkinByName(const std::string& name)
{
    const Skin* s = data->FindSkin(name);
    if (s == nullptr) return false;
    SetSkin(s);
    return true;
}

int Skeleton::FindBone(const std::string& name) const
{
    return data->FindBone(name);
}
int Skeleton::FindSlot(const std::string& name) const
{
    return data->FindSlot(name);
}

const Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const
{
    if (skin != nullptr)
        if (const Attachment* a = skin->Get(slot, name)) return a;
    if (data->defaultSkin != nullptr) return data->defaultSkin->Get(slot, name);
    return nullptr;
}

bool Skeleton::SetAttachment(const std::string& slotName, const std::string& name)
{
    const int slot = FindSlot(slotName);
    if (slot < 0) return false;
    const Attachment* a = GetAttachment(slot, name);
    // Nothing changes unless both lookups succeed, so this method cannot empty a slot.
    if (a == nullptr) return false;
    slots[slot].attachment = a;
    // The offsets belong to the vertices of the previous attachment.
    slots[slot].deform.clear();
    return true;
}

// Uses the bone's current world transform, so UpdateWorldTransform must have run since the pose
// last changed. The skeleton's position and flips are already part of it.
void Skeleton::RegionWorldVertices(const Attachment& att, const Bone& bone, float* out) const
{
    for (int i = 0; i < 4; ++i) {
        const float ox = att.offset[2 * i], oy = att.offset[2 * i + 1];
        out[2 * i] = ox * bone.a + oy * bone.b + bone.worldX;
        out[2 * i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

void Skeleton::VertexWorldVertices(const Attachment& att, const Slot& slot, float* out) const
{
    if (!att.weighted) {
        const Bone& bone = bones[slot.bone];
        // Offsets apply only when there is one for every coordinate; an empty or mismatched list
        // leaves the vertices as stored.
        const bool deformed = slot.deform.size() == att.vertices.size();
        for (int v = 0; v < att.vertexCount; ++v) {
            float vx = att.vertices[2 * v], vy = att.vertices[2 * v + 1];
            if (deformed) {
                vx += slot.deform[2 * v];
                vy += slot.deform[2 * v + 1];
            }
            out[2 * v] = vx * bone.a + vy * bone.b + bone.worldX;
            out[2 * v + 1] = vx * bone.c + vy * bone.d + bone.worldY;
        }
        return;
    }
    size_t i = 0;
    for (int v = 0; v < att.vertexCount; ++v) {
        // Weighted vertices differ in length, so i walks the list while v counts vertices. A
        // vertex on two bones takes 1 + 2 * 4 = 9 numbers.
        const int count = static_cast<int>(att.vertices[i++]);
        float wx = 0, wy = 0;
        for (int k = 0; k < count; ++k, i += 4) {
            const Bone& bone = bones[static_cast<size_t>(att.vertices[i])];
            const float vx = att.vertices[i + 1], vy = att.vertices[i + 2], w = att.vertices[i + 3];
            // Each bone places the vertex from its own local position, and the results are blended
            // by weight. The sum is not normalised, so the weights should add up to 1.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * w;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * w;
        }
        out[2 * v] = wx;
        out[2 * v + 1] = wy;
    }
}

// --- Bounding polygons -----------------------------------------------------

void SkeletonBounds::Update(const Skeleton& skeleton, bool updateBox)
{
    polygons.clear();
    // Starts inside out, so the first vertex sets all four limits.
    minX = minY = 1e30f;
    maxX = maxY = -1e30f;
    // Polygons are gathered in slot order, not draw order, and that order decides which one the
    // queries below return first.
    for (const Slot& slot : skeleton.slots) {
        const Attachment* att = slot.attachment;
        if (att == nullptr || att->type != AttachmentType::BoundingBox) continue;
        BoundingPolygon poly;
        poly.attachment = att;
        poly.vertices.resize(2 * static_cast<size_t>(att->vertexCount));
        skeleton.VertexWorldVertices(*att, slot, poly.vertices.data());
        if (updateBox) {
            for (size_t i = 0; i + 1 < poly.vertices.size(); i += 2) {
                minX = std::min(minX, poly.vertices[i]);
                maxX = std::max(maxX, poly.vertices[i]);
                minY = std::min(minY, poly.vertices[i + 1]);
                maxY = std::max(maxY, poly.vertices[i + 1]);
            }
        }
        polygons.push_back(std::move(poly));
    }
    // Replaces the starting limits with zeros when no box was computed.
    if (polygons.empty() || !updateBox) minX = minY = maxX = maxY = 0;
}

const Attachment* SkeletonBounds::ContainsPoint(float x, float y) const
{
    for (const BoundingPolygon& poly : polygons) {
        const std::vector<float>& v = poly.vertices;
        const size_t n = v.size() / 2;
        bool inside = false;
        // j trails i by one, starting at the last vertex, so the closing edge is included. With no
        // vertices the loop does not run.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
            // Counts edges crossed by a ray going right from the point. The first test skips
            // horizontal edges, so yj - yi is not zero. For the square (0, 0) to (10, 10) and the
            // point (5, 5), only the right edge counts, and one crossing means inside.
            if ((yi < y) != (yj < y) && x < xi + (y - yi) / (yj - yi) * (xj - xi)) inside = !inside;
        }
        if (inside) return poly.attachment;
    }
    return nullptr;
}

bool SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    const float d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    // Segments that overlap along the same line also end here and do not count as crossing.
    if (d == 0) return false;  // parallel
    // t and u are the positions of the meeting point along the first and second segment. For
    // (0,0)-(10,0) and (5,-5)-(5,5), d is 100 and both are 0.5. Since 0 and 1 are accepted,
    // touching at an end counts.
    const float t = ((x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3)) / d;
    const float u = ((x3 - x1) * (y2 - y1) - (y3 - y1) * (x2 - x1)) / d;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Tests edges only, so a segment lying wholly inside a polygon gives null; ContainsPoint on one of
// its ends covers that case.
const Attachment* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const
{
    for (const BoundingPolygon& poly : polygons) {
        const std::vector<float>& v = poly.vertices;
        const size_t n = v.size() / 2;
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if (SegmentsCross(x1, y1, x2, y2, v[2 * j], v[2 * j + 1], v[2 * i], v[2 * i + 1])) return poly.attachment;
    }
    return nullptr;
}

}  // namespace skel
