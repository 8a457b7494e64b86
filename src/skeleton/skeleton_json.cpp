// Skeleton data from its JSON description: "bones" (parents before their
// children), "slots" (in setup draw order), "skins" (an object of skins, or
// an array of {name, attachments}), "events" and "animations". Anything
// that names a bone, slot, skin, event or region that does not exist, or a
// value of the wrong type, refuses the whole text with a message naming it.
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "skeleton/skeleton.h"

namespace skel {

namespace {

// Thrown by the readers below; caught once in ReadSkeletonData.
struct Refusal {
    // Copied into m_error by ReadSkeletonData, so it should make sense alone: the readers put the
    // bone, slot or key path in front of the complaint.
    std::string message;
};

// Never returns, and the readers lean on that. ReadCurve, for instance, uses its p array after an
// else branch that only refuses. Objects still held by unique_ptr are freed as the exception
// unwinds.
[[noreturn]] void Refuse(const std::string& message)
{
    throw Refusal{message};
}

// json-c stores a JSON null as a C null pointer, so an absent key, a key set to null and a parent
// that is not an object all come back as nullptr. The result is borrowed from the tree and lives
// only as long as its root.
json_object* Get(json_object* o, const char* key)
{
    json_object* v = nullptr;
    if (o && json_object_is_type(o, json_type_object) && json_object_object_get_ex(o, key, &v)) return v;
    return nullptr;
}

// Both number types count because json-c parses 3 as an int and 3.0 as a double. A null pointer is
// neither, so it yields false.
bool IsNumber(json_object* v)
{
    return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int);
}

// Reads a member as a float, giving the fallback when it is absent or null. Any other type is
// refused, so the string "12" does not pass as 12.
float Number(json_object* o, const char* key, float fallback, const std::string& where)
{
    json_object* v = Get(o, key);
    if (v == nullptr || json_object_is_type(v, json_type_null)) return fallback;
    if (!IsNumber(v)) Refuse(where + ": \"" + key + "\" is not a number");
    const double d = json_object_get_double(v);
    // A literal such as 1e999 can parse to infinity, hence the finite test. The 1e9 bound also
    // keeps later casts to int defined, as the largest 32-bit int is about 2.1e9.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) Refuse(where + ": \"" + key + "\" is out of range");
    return static_cast<float>(d);
}

// Goes through Number and so shares its type and range checks. A fraction is cut toward zero, not
// refused: 2.7 gives 2 and -0.5 gives 0.
int Integer(json_object* o, const char* key, int fallback, const std::string& where)
{
    const float f = Number(o, key, static_cast<float>(fallback), where);
    return static_cast<int>(f);
}

// A string member; null when absent or JSON null.
const char* String(json_object* o, const char* key, const std::string& where)
{
    json_object* v = Get(o, key);
    if (v == nullptr || json_object_is_type(v, json_type_null)) return nullptr;
    if (!json_object_is_type(v, json_type_string)) Refuse(where + ": \"" + key + "\" is not a string");
    // The characters belong to the JSON object and vanish with the tree, so whatever outlives the
    // parse needs its own copy.
    return json_object_get_string(v);
}

// Strict about type: 0, 1 and "true" are refused. A null member gives the fallback, since Get
// reports it like an absent one.
bool Boolean(json_object* o, const char* key, bool fallback, const std::string& where)
{
    json_object* v = Get(o, key);
    if (v == nullptr) return fallback;
    if (!json_object_is_type(v, json_type_boolean)) Refuse(where + ": \"" + key + "\" is not true or false");
    return json_object_get_boolean(v) != 0;
}

// Returns nullptr for an absent array, which is distinct from an empty one. ReadBones refuses the
// first outright, while Floats turns both into an empty list.
json_object* Array(json_object* o, const char* key, const std::string& where)
{
    json_object* v = Get(o, key);
    if (v == nullptr) return nullptr;
    if (!json_object_is_type(v, json_type_array)) Refuse(where + ": \"" + key + "\" is not an array");
    return v;
}

// The object counterpart of Array, with nullptr for an absent or null member, so a caller can test
// and descend in a single if.
json_object* Object(json_object* o, const char* key, const std::string& where)
{
    json_object* v = Get(o, key);
    if (v == nullptr) return nullptr;
    if (!json_object_is_type(v, json_type_object)) Refuse(where + ": \"" + key + "\" is not an object");
    return v;
}

// Copies a JSON array into floats under the same limits as Number, and gives an empty list for a
// null pointer. The caller must already know that the value is an array; a null element inside it
// is refused.
std::vector<float> Floats(json_object* array, const std::string& where)
{
    std::vector<float> out;
    if (array == nullptr) return out;
    const size_t n = json_object_array_length(array);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        json_object* v = json_object_array_get_idx(array, i);
        if (!IsNumber(v)) Refuse(where + ": a value that is not a number");
        const double d = json_object_get_double(v);
        if (!std::isfinite(d) || std::fabs(d) > 1e9) Refuse(where + ": a value out of range");
        out.push_back(static_cast<float>(d));
    }
    return out;
}

// Takes either letter case and returns -1 for a character that is no hex digit, which ReadColor
// tests before it combines two digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "rrggbbaa" (or "rrggbb", opaque).
Color ReadColor(json_object* o, const char* key, const std::string& where)
{
    // An absent colour returns this default-made Color untouched, so callers cannot tell it from
    // the same colour written out.
    Color c;
    const char* text = String(o, key, where);
    if (text == nullptr) return c;
    const size_t n = std::strlen(text);
    if (n != 8 && n != 6) Refuse(where + ": \"" + key + "\" is not a colour rrggbbaa: " + text);
    // Starting at 1 is what makes six digits opaque: the loop then runs three times and leaves
    // parts[3] alone. For "ff8000" the result is 1, 128/255 (about 0.502), 0 and 1.
    float parts[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n / 2; ++i) {
        // Two digits make one byte: "80" gives hi 8 and lo 0, so 8 * 16 + 0 = 128.
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) Refuse(where + ": \"" + key + "\" is not a colour rrggbbaa: " + text);
        parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    c.r = parts[0];
    c.g = parts[1];
    c.b = parts[2];
    c.a = parts[3];
    return c;
}

// A key's curve: "stepped", [cx1, cy1, cx2, cy2], or a number cx1 with
// "c2", "c3", "c4" beside it.
Curve ReadCurve(json_object* key, const std::string& where)
{
    // Returned as it stands for a key without "curve" and for "linear"; only the stepped and
    // Bezier cases change it.
    Curve c;
    json_object* v = Get(key, "curve");
    if (v == nullptr) return c;
    if (json_object_is_type(v, json_type_string)) {
        if (std::strcmp(json_object_get_string(v), "stepped") == 0)
            c.kind = Curve::Stepped;
        else if (std::strcmp(json_object_get_string(v), "linear") != 0)
            Refuse(where + ": unknown curve " + json_object_get_string(v));
        return c;
    }
    // Filled by the array branch or the number branch. The remaining branch refuses, so p is
    // complete when the range check reads it.
    float p[4];
    if (json_object_is_type(v, json_type_array)) {
        const std::vector<float> f = Floats(v, where + " curve");
        if (f.size() != 4) Refuse(where + ": a curve needs four numbers");
        for (int i = 0; i < 4; ++i) p[i] = f[i];
    } else if (IsNumber(v)) {
        // Left-out members default to control points (cx1, 0) and (1, 1). With "curve": 0.25 and
        // "c3": 0.75 alone, p becomes 0.25, 0, 0.75, 1.
        p[0] = Number(key, "curve", 0, where);
        p[1] = Number(key, "c2", 0, where);
        p[2] = Number(key, "c3", 1, where);
        p[3] = Number(key, "c4", 1, where);
    } else {
        Refuse(where + ": a curve that is not stepped, an array or a number");
    }
    // With the curve's ends at x 0 and 1, control x values inside that range keep x from running
    // backwards. The y values are left free, so a curve may overshoot its end values.
    if (p[0] < 0 || p[0] > 1 || p[2] < 0 || p[2] > 1) Refuse(where + ": curve control x outside 0..1");
    c.kind = Curve::Bezier;
    c.cx1 = p[0];
    c.cy1 = p[1];
    c.cx2 = p[2];
    c.cy2 = p[3];
    return c;
}

// Walks the parsed tree once and fills the SkeletonData it was given. A refusal leaves that data
// half filled, so the caller has to discard it. Each section resolves names to indices or pointers
// through the Find methods, which see only what has been read so far.
class Reader {
public:
    Reader(const Atlas* atlas, SkeletonData& data) : m_atlas(atlas), m_data(data) {}

    void Read(json_object* root)
    {
        if (!json_object_is_type(root, json_type_object)) Refuse("the skeleton is not a JSON object");
        if (json_object* sk = Object(root, "skeleton", "skeleton")) {
            m_data.width = Number(sk, "width", 0, "skeleton");
            m_data.height = Number(sk, "height", 0, "skeleton");
        }
        // The order of these calls matters, whatever the order in the text. Slots look up bones,
        // skins look up slots and check weighted vertices against the bone count, and animations
        // look up bones, slots, events and skins. Moving one earlier would refuse valid names as
        // not found.
        ReadBones(Array(root, "bones", "skeleton"));
        ReadSlots(Array(root, "slots", "skeleton"));
        ReadSkins(Get(root, "skins"));
        ReadEvents(Object(root, "events", "skeleton"));
        if (json_object* anims = Object(root, "animations", "skeleton")) {
            json_object_object_foreach(anims, name, anim) ReadAnimation(name, anim);
        }
    }

private:
    // Appends one BoneData per array element. An absent or empty list is refused, so a skeleton
    // that reads successfully has at least one bone.
    void ReadBones(json_object* bones)
    {
        if (bones == nullptr) Refuse("skeleton: no \"bones\"");
        const size_t n = json_object_array_length(bones);
        for (size_t i = 0; i < n; ++i) {
            json_object* b = json_object_array_get_idx(bones, i);
            const char* name = String(b, "name", "bone " + std::to_string(i));
            if (name == nullptr) Refuse("bone " + std::to_string(i) + " has no name");
            const std::string where = std::string("bone '") + name + "'";
            BoneData bd;
            // Each pass either pushes one bone or throws, so this index is also the position in
            // m_data.bones. Parents, slots, timelines and weighted vertices refer to bones by it.
            bd.index = static_cast<int>(i);
            bd.name = name;
            if (const char* parent = String(b, "parent", where)) {
                // Searches only the bones already pushed. A bone naming itself or a later bone is
                // therefore refused, cycles cannot arise, and a parent's index is smaller than its
                // child's.
                bd.parent = m_data.FindBone(parent);
                if (bd.parent < 0) Refuse(where + ": parent bone not found: " + parent);
            }
            bd.length = Number(b, "length", 0, where);
            bd.x = Number(b, "x", 0, where);
            bd.y = Number(b, "y", 0, where);
            bd.rotation = Number(b, "rotation", 0, where);
            // Scale falls back to 1, not 0, so a bone that leaves it out keeps its size.
            bd.scaleX = Number(b, "scaleX", 1, where);
            bd.scaleY = Number(b, "scaleY", 1, where);
            bd.shearX = Number(b, "shearX", 0, where);
            bd.shearY = Number(b, "shearY", 0, where);
            const bool inheritRotation = Boolean(b, "inheritRotation", true, where);
            const bool inheritScale = Boolean(b, "inheritScale", true, where);
            // Two flags map to one mode: both off gives OnlyTranslation, one off gives the mode
            // that drops just that part, and both on leaves the mode BoneData starts with.
            if (!inheritRotation && !inheritScale)
                bd.mode = TransformMode::OnlyTranslation;
            else if (!inheritRotation)
                bd.mode = TransformMode::NoRotationOrReflection;
            else if (!inheritScale)
                bd.mode = TransformMode::NoScale;
            // Read after the two flags so that an explicit mode wins: "inheritScale": false
            // together with "transform": "normal" ends as Normal.
            if (const char* mode = String(b, "transform", where)) {
                static const struct {
                    const char* name;
                    TransformMode mode;
                } kModes[] = {{"normal", TransformMode::Normal},
                              {"onlyTranslation", TransformMode::OnlyTranslation},
                              {"noRotationOrReflection", TransformMode::NoRotationOrReflection},
                              {"noScale", TransformMode::NoScale},
                              {"noScaleOrReflection", TransformMode::NoScaleOrReflection}};
                bool known = false;
                for (const auto& m : kModes)
                    if (std::strcmp(mode, m.name) == 0) {
                        bd.mode = m.mode;
                        known = true;
                    }
                if (!known) Refuse(where + ": unknown transform " + mode);
            }
            // Look-ups return the first match, so a second bone of the same name could never be
            // reached by name.
            if (m_data.FindBone(bd.name) >= 0) Refuse(where + ": a second bone of that name");
            m_data.bones.push_back(bd);
        }
        if (m_data.bones.empty()) Refuse("skeleton: no bones");
    }

    // Slots are optional: without the array the skeleton simply has none, and a later section that
    // names one is refused.
    void ReadSlots(json_object* slots)
    {
        if (slots == nullptr) return;
        const size_t n = json_object_array_length(slots);
        for (size_t i = 0; i < n; ++i) {
            json_object* s = json_object_array_get_idx(slots, i);
            const char* name = String(s, "name", "slot " + std::to_string(i));
            if (name == nullptr) Refuse("slot " + std::to_string(i) + " has no name");
            const std::string where = std::string("slot '") + name + "'";
            SlotData sd;
            // The position in the array is at once the slot's index and its setup draw place.
            // ReadDrawOrder relies on the two being the same number.
            sd.index = static_cast<int>(i);
            sd.name = name;
            const char* bone = String(s, "bone", where);
            if (bone == nullptr) Refuse(where + ": no bone");
            sd.bone = m_data.FindBone(bone);
            if (sd.bone < 0) Refuse(where + ": bone not found: " + bone);
            sd.color = ReadColor(s, "color", where);
            // The name is stored without a check that such an attachment exists, because the skins
            // are read after the slots.
            if (const char* att = String(s, "attachment", where)) {
                sd.hasAttachment = true;
                sd.attachmentName = att;
            }
            // When "blend" is absent, the mode SlotData starts with stays.
            if (const char* blend = String(s, "blend", where)) {
                if (std::strcmp(blend, "normal") == 0)
                    sd.blend = BlendMode::Normal;
                else if (std::strcmp(blend, "additive") == 0)
                    sd.blend = BlendMode::Additive;
                else if (std::strcmp(blend, "multiply") == 0)
                    sd.blend = BlendMode::Multiply;
                else if (std::strcmp(blend, "screen") == 0)
                    sd.blend = BlendMode::Screen;
                else
                    Refuse(where + ": unknown blend " + blend);
            }
            if (m_data.FindSlot(sd.name) >= 0) Refuse(where + ": a second slot of that name");
            m_data.slots.push_back(sd);
        }
    }

    // Fetched with plain Get because two shapes are allowed: an object whose keys are the skin
    // names, or an array whose elements carry a "name". Both end in ReadSkin.
    void ReadSkins(json_object* skins)
    {
        if (skins == nullptr) return;
        if (json_object_is_type(skins, json_type_object)) {
            json_object_object_foreach(skins, name, slots) ReadSkin(name, slots);
        } else if (json_object_is_type(skins, json_type_array)) {
            const size_t n = json_object_array_length(skins);
            for (size_t i = 0; i < n; ++i) {
                json_object* s = json_object_array_get_idx(skins, i);
                const char* name = String(s, "name", "skin " + std::to_string(i));
                if (name == nullptr) Refuse("skin " + std::to_string(i) + " has no name");
                // An element without "attachments" passes nullptr, which ReadSkin accepts as a
                // skin with nothing in it.
                ReadSkin(name, Object(s, "attachments", std::string("skin '") + name + "'"));
            }
        } else {
            Refuse("skeleton: \"skins\" is neither an object nor an array");
        }
    }

    void ReadSkin(const char* name, json_object* slots)
    {
        const std::string where = std::string("skin '") + name + "'";
        // Matters for the array form, where two elements can carry the same name; keys of a parsed
        // JSON object are already unique.
        if (m_data.FindSkin(name)) Refuse(where + ": a second skin of that name");
        auto skin = std::make_unique<Skin>();
        skin->name = name;
        if (slots != nullptr) {
            // The object form hands over its values unchecked, so the type is tested here. A null
            // value never gets this far and makes an empty skin.
            if (!json_object_is_type(slots, json_type_object)) Refuse(where + ": its slots are not an object");
            json_object_object_foreach(slots, slotName, attachments)
            {
                const int slot = m_data.FindSlot(slotName);
                if (slot < 0) Refuse(where + ": slot not found: " + slotName);
                if (!json_object_is_type(attachments, json_type_object))
                    Refuse(where + ": the attachments of slot '" + slotName + "' are not an object");
                json_object_object_foreach(attachments, attName, att)
                {
                    // Stored under the slot index and the key used in the skin, not under the
                    // attachment's own "name", which may differ. Skin::Get and the deform
                    // timelines find it by that same pair.
                    skin->attachments[{slot, attName}] =
                        ReadAttachment(att, attName, where + ", slot '" + slotName + "', attachment '" + attName + "'");
                }
            }
        }
        // Taken before the move below, which empties the local pointer. The Skin itself stays at
        // its heap address, so defaultSkin remains valid, but it does not own the skin.
        if (skin->name == "default") m_data.defaultSkin = skin.get();
        m_data.skins.push_back(std::move(skin));
    }

    // Tells plain from weighted vertices by the length of the list alone. Plain means x, y per
    // vertex, so 4 vertices give 8 numbers. A weighted vertex takes at least 1 + 4 = 5 numbers, so
    // a valid weighted list can never have the plain length.
    void ReadVertices(json_object* a, Attachment& att, int vertexCount, const std::string& where)
    {
        att.vertices = Floats(Array(a, "vertices", where), where + " vertices");
        att.vertexCount = vertexCount;
        if (att.vertices.size() == static_cast<size_t>(vertexCount) * 2) return;
        // Weighted: per vertex a bone count, then (bone, x, y, weight) each.
        att.weighted = true;
        // Walks the flat list; i stands on a bone count at the start of each vertex and past its
        // last influence at the end.
        size_t i = 0;
        for (int v = 0; v < vertexCount; ++v) {
            if (i >= att.vertices.size()) Refuse(where + ": too few vertices");
            const int count = static_cast<int>(att.vertices[i++]);
            // The count is checked before the list is read any further. A count of 2 at index 0
            // needs 8 more numbers, so the list must hold at least 9. The 4ull makes the sum in 64
            // bits.
            if (count < 1 || count > 64 || i + 4ull * count > att.vertices.size())
                Refuse(where + ": bad weighted vertex " + std::to_string(v));
            for (int k = 0; k < count; ++k, i += 4) {
                const float bone = att.vertices[i];
                // Bone indices stay in the list as floats, so they must be whole as well as in
                // range. With 3 bones, 0, 1 and 2 pass, while 1.5 and 3 are refused.
                if (bone < 0 || bone >= static_cast<float>(m_data.bones.size()) || bone != std::floor(bone))
                    Refuse(where + ": weighted vertex " + std::to_string(v) + " names no bone");
            }
        }
        // Numbers left over mean that the list and the vertex count disagree, even if each vertex
        // looked valid.
        if (i != att.vertices.size()) Refuse(where + ": vertices do not match the vertex count");
    }

    // Builds one attachment of the kind given by "type", where an absent type means "region".
    // Regions and meshes need an atlas region; bounding boxes never look one up.
    std::unique_ptr<Attachment> ReadAttachment(json_object* a, const char* key, const std::string& where)
    {
        if (!json_object_is_type(a, json_type_object)) Refuse(where + ": not an object");
        auto att = std::make_unique<Attachment>();
        const char* name = String(a, "name", where);
        // The names fall back in a chain: name to the skin's key, then path to name. Key "head"
        // with "name": "head2" and no path searches the atlas for "head2".
        att->name = name ? name : key;
        const char* path = String(a, "path", where);
        att->path = path ? path : att->name;
        const char* type = String(a, "type", where);
        const std::string kind = type ? type : "region";
        att->color = ReadColor(a, "color", where);
        if (kind == "region") {
            att->type = AttachmentType::Region;
            att->x = Number(a, "x", 0, where);
            att->y = Number(a, "y", 0, where);
            att->scaleX = Number(a, "scaleX", 1, where);
            att->scaleY = Number(a, "scaleY", 1, where);
            att->rotation = Number(a, "rotation", 0, where);
            att->width = Number(a, "width", 32, where);
            att->height = Number(a, "height", 32, where);
            // The two updates below take no arguments, so the placement, size and region they may
            // need have to be in the attachment first.
            FindRegion(*att, where);
            att->UpdateOffset();
            att->UpdateUVs();
        } else if (kind == "mesh" || kind == "skinnedmesh" || kind == "weightedmesh") {
            att->type = AttachmentType::Mesh;
            att->width = Number(a, "width", 0, where);
            att->height = Number(a, "height", 0, where);
            att->regionUVs = Floats(Array(a, "uvs", where), where + " uvs");
            // The uvs set the vertex count, two numbers to a vertex: 8 uvs mean 4 vertices. An odd
            // or empty list would give no usable count for ReadVertices.
            if (att->regionUVs.empty() || att->regionUVs.size() % 2 != 0) Refuse(where + ": bad uvs");
            ReadVertices(a, *att, static_cast<int>(att->regionUVs.size() / 2), where);
            const std::vector<float> tris = Floats(Array(a, "triangles", where), where + " triangles");
            if (tris.size() % 3 != 0) Refuse(where + ": triangles are not in threes");
            for (float t : tris) {
                // Indices arrive as floats, so fractions are refused along with values outside the
                // mesh. With 4 vertices, 0 to 3 pass. This needs vertexCount, which ReadVertices
                // has set by now.
                if (t < 0 || t >= static_cast<float>(att->vertexCount) || t != std::floor(t))
                    Refuse(where + ": a triangle names a vertex that does not exist");
                att->triangles.push_back(static_cast<uint16_t>(t));
            }
            FindRegion(*att, where);
            att->UpdateUVs();
        } else if (kind == "boundingbox") {
            att->type = AttachmentType::BoundingBox;
            // The -1 marks an absent count, in which case half the length of the list is used: 10
            // numbers give 5 vertices. A weighted box has to state its count, since its list holds
            // more than x, y pairs.
            const int count = Integer(a, "vertexCount", -1, where);
            std::vector<float> probe = Floats(Array(a, "vertices", where), where + " vertices");
            const int vertexCount = count >= 0 ? count : static_cast<int>(probe.size() / 2);
            // Checked before ReadVertices, so a negative or huge count never reaches its size
            // arithmetic.
            if (vertexCount < 3 || vertexCount > 65535) Refuse(where + ": a bounding box needs at least 3 vertices");
            ReadVertices(a, *att, vertexCount, where);
        } else {
            Refuse(where + ": unknown attachment type " + kind);
        }
        return att;
    }

    // Looks the region up by path, not by name, and takes the texture from the region's page.
    // Without an atlas the look-up counts as failed, so a skeleton with a region or mesh
    // attachment is then refused.
    void FindRegion(Attachment& att, const std::string& where)
    {
        att.region = m_atlas ? m_atlas->FindRegion(att.path) : nullptr;
        if (att.region == nullptr) Refuse(where + ": region not found in the atlas: " + att.path);
        att.texture = m_atlas->pages[att.region->page].texture;
    }

    // Reads the definitions whose values serve as defaults for event keys in animations. An event
    // given as null passes, with 0 for both numbers and no string.
    void ReadEvents(json_object* events)
    {
        if (events == nullptr) return;
        json_object_object_foreach(events, name, e)
        {
            const std::string where = std::string("event '") + name + "'";
            // Held by pointer so that its address survives growth of the events vector; animation
            // events keep a raw pointer to it.
            auto ed = std::make_unique<EventData>();
            ed->name = name;
            ed->intValue = Integer(e, "int", 0, where);
            ed->floatValue = Number(e, "float", 0, where);
            if (const char* s = String(e, "string", where)) {
                // Kept as a separate flag because an event may have a string that is empty.
                ed->hasString = true;
                ed->stringValue = s;
            }
            m_data.events.push_back(std::move(ed));
        }
    }

    // The keys of one timeline: their times (ascending) and curves.
    json_object* Keys(json_object* keys, Timeline& t, const std::string& where)
    {
        // Fills t.times and t.curves with one entry per key, so index i in them is also element i
        // of the JSON array. The callers depend on this when they loop over t.times and fetch the
        // remaining values of each key.
        if (!json_object_is_type(keys, json_type_array)) Refuse(where + ": keys are not an array");
        const size_t n = json_object_array_length(keys);
        for (size_t i = 0; i < n; ++i) {
            json_object* k = json_object_array_get_idx(keys, i);
            if (!json_object_is_type(k, json_type_object)) Refuse(where + ": a key that is not an object");
            const float time = Number(k, "time", 0, where);
            // Equal times are allowed, smaller ones are not: 0, 0.5, 0.5 passes, while 0.5, 0.4 is
            // refused. Add relies on this order when it takes the last time as the latest.
            if (time < 0 || (!t.times.empty() && time < t.times.back())) Refuse(where + ": key times must not go back");
            t.times.push_back(time);
            t.curves.push_back(ReadCurve(k, where));
        }
        return keys;
    }

    // Builds the animation section by section, each optional, and hands finished timelines to Add,
    // which also extends the duration. The animation joins m_data only after its last section has
    // been read without a refusal.
    void ReadAnimation(const char* name, json_object* anim)
    {
        const std::string where = std::string("animation '") + name + "'";
        if (!json_object_is_type(anim, json_type_object)) Refuse(where + ": not an object");
        auto a = std::make_unique<Animation>();
        a->name = name;
        if (json_object* bones = Object(anim, "bones", where)) {
            json_object_object_foreach(bones, boneName, timelines)
            {
                const int bone = m_data.FindBone(boneName);
                if (bone < 0) Refuse(where + ": bone not found: " + boneName);
                if (!json_object_is_type(timelines, json_type_object))
                    Refuse(where + ", bone '" + boneName + "': not an object");
                json_object_object_foreach(timelines, kind, keys)
                {
                    const std::string w = where + ", bone '" + boneName + "', " + kind;
                    Timeline t{};
                    t.target = bone;
                    // Decides the layout of t.values: one number per key for rotate, two (x, y)
                    // for the other kinds.
                    const bool rotate = std::strcmp(kind, "rotate") == 0;
                    if (rotate)
                        t.kind = Timeline::Rotate;
                    else if (std::strcmp(kind, "translate") == 0)
                        t.kind = Timeline::Translate;
                    else if (std::strcmp(kind, "scale") == 0)
                        t.kind = Timeline::Scale;
                    else if (std::strcmp(kind, "shear") == 0)
                        t.kind = Timeline::Shear;
                    else
                        Refuse(w + ": unknown bone timeline");
                    Keys(keys, t, w);
                    // A scale key that leaves out an axis means 1 for it, while translate and
                    // shear mean 0.
                    const float fallback = t.kind == Timeline::Scale ? 1.0f : 0.0f;
                    for (size_t i = 0; i < t.times.size(); ++i) {
                        json_object* k = json_object_array_get_idx(keys, i);
                        if (rotate) {
                            // "angle" is preferred and "value" is the alternative spelling; with
                            // neither, the rotation is 0.
                            t.values.push_back(Number(k, Get(k, "angle") ? "angle" : "value", 0, w));
                        } else {
                            t.values.push_back(Number(k, "x", fallback, w));
                            t.values.push_back(Number(k, "y", fallback, w));
                        }
                    }
                    Add(*a, std::move(t));
                }
            }
        }
        if (json_object* slots = Object(anim, "slots", where)) {
            json_object_object_foreach(slots, slotName, timelines)
            {
                const int slot = m_data.FindSlot(slotName);
                if (slot < 0) Refuse(where + ": slot not found: " + slotName);
                if (!json_object_is_type(timelines, json_type_object))
                    Refuse(where + ", slot '" + slotName + "': not an object");
                json_object_object_foreach(timelines, kind, keys)
                {
                    const std::string w = where + ", slot '" + slotName + "', " + kind;
                    Timeline t{};
                    t.target = slot;
                    if (std::strcmp(kind, "attachment") == 0) {
                        t.kind = Timeline::Attachment;
                        Keys(keys, t, w);
                        for (size_t i = 0; i < t.times.size(); ++i) {
                            const char* att = String(json_object_array_get_idx(keys, i), "name", w);
                            // names and hasName grow together, one entry per key. The flag keeps a
                            // key without a name apart from one whose name is an empty string.
                            t.names.push_back(att ? att : "");
                            t.hasName.push_back(att != nullptr);
                        }
                    } else if (std::strcmp(kind, "color") == 0 || std::strcmp(kind, "rgba") == 0) {
                        t.kind = Timeline::Color;
                        Keys(keys, t, w);
                        for (size_t i = 0; i < t.times.size(); ++i) {
                            const Color c = ReadColor(json_object_array_get_idx(keys, i), "color", w);
                            // Four numbers per key, so key i starts at values[4 * i].
                            t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
                        }
                    } else {
                        Refuse(w + ": unknown slot timeline");
                    }
                    Add(*a, std::move(t));
                }
            }
        }
        if (json_object* events = Array(anim, "events", where)) {
            Timeline t{};
            t.kind = Timeline::Event;
            Keys(events, t, where + ", events");
            for (size_t i = 0; i < t.times.size(); ++i) {
                json_object* k = json_object_array_get_idx(events, i);
                const char* en = String(k, "name", where + ", events");
                // A key without a name is refused just like one with an unknown name, so ed is
                // never null below.
                const EventData* ed = en ? m_data.FindEvent(en) : nullptr;
                if (ed == nullptr) Refuse(where + ": event not found: " + (en ? en : "(no name)"));
                Event e;
                e.data = ed;
                e.time = t.times[i];
                // The event's own values fill whatever the key leaves out: if the event has "int":
                // 3, a key without "int" gets 3, and a key with "int": 5 gets 5.
                e.intValue = Integer(k, "int", ed->intValue, where);
                e.floatValue = Number(k, "float", ed->floatValue, where);
                const char* s = String(k, "string", where);
                // True if either the key or the event supplies a string; the next line prefers the
                // key's.
                e.hasString = s != nullptr || ed->hasString;
                e.stringValue = s ? s : ed->stringValue;
                t.events.push_back(e);
            }
            Add(*a, std::move(t));
        }
        if (json_object* order = Array(anim, "drawOrder", where)) ReadDrawOrder(*a, order, where + ", drawOrder");
        // Deform keys point to attachments inside the skins, which are complete by this time.
        if (json_object* deform = Object(anim, "deform", where)) ReadDeform(*a, deform, where + ", deform");
        m_data.animations.push_back(std::move(a));
    }

    // Each key lists the slots that move ("slot", "offset" from their setup
    // place); the others keep their setup order in the places left.
    void ReadDrawOrder(Animation& a, json_object* keys, const std::string& where)
    {
        // Each resulting order lists slot indices by draw place, so order[place] is a slot.
        // Example with 4 slots, where slot 0 has offset 2: it takes place 2, slots 1, 2 and 3 are
        // unchanged, and filling the gaps from the back gives 1, 2, 0, 3.
        Timeline t{};
        t.kind = Timeline::DrawOrder;
        Keys(keys, t, where);
        const int count = static_cast<int>(m_data.slots.size());
        for (size_t i = 0; i < t.times.size(); ++i) {
            json_object* offsets = Array(json_object_array_get_idx(keys, i), "offsets", where);
            // Stays empty for a key without "offsets". An empty "offsets" array is different: it
            // yields the full list 0 to count - 1.
            std::vector<int> order;
            if (offsets != nullptr) {
                order.assign(count, -1);
                std::vector<int> unchanged;
                // The next slot not yet dealt with. Slots below it have either been given a place
                // or gone into unchanged.
                int original = 0;
                const size_t n = json_object_array_length(offsets);
                for (size_t j = 0; j < n; ++j) {
                    json_object* o = json_object_array_get_idx(offsets, j);
                    const char* slotName = String(o, "slot", where);
                    const int slot = slotName ? m_data.FindSlot(slotName) : -1;
                    if (slot < 0) Refuse(where + ": slot not found: " + (slotName ? slotName : "(no name)"));
                    // original has already passed each slot handled so far, so this refuses a
                    // repeated slot as well as one out of order.
                    if (slot < original) Refuse(where + ": offsets are not in slot order");
                    while (original < slot) unchanged.push_back(original++);
                    // original equals the slot's index here, because the loop above has caught up
                    // with it. The offset is therefore counted from the slot's setup place.
                    const int place = original + Integer(o, "offset", 0, where);
                    // The bounds are tested before order[place] is read. The last test stops two
                    // moved slots from landing on the same place.
                    if (place < 0 || place >= count || order[place] != -1) Refuse(where + ": a bad offset");
                    order[place] = original++;
                }
                while (original < count) unchanged.push_back(original++);
                // Runs from the last place down, taking unchanged slots from the end, so they keep
                // their setup order. Each moved slot fills one place and stays out of unchanged,
                // so the gaps and the slots left over match in number.
                size_t u = unchanged.size();
                for (int k = count - 1; k >= 0; --k)
                    if (order[k] == -1) {
                        if (u == 0) Refuse(where + ": a bad offset");
                        order[k] = unchanged[--u];
                    }
            }
            t.orders.push_back(std::move(order));
        }
        Add(a, std::move(t));
    }

    // Keys of mesh vertex offsets: "offset" (first vertex number) and
    // "vertices" (x, y offsets from there). Unweighted meshes only.
    void ReadDeform(Animation& a, json_object* skins, const std::string& where)
    {
        // The nesting is skin, slot, attachment, and then the array of keys. Each attachment
        // yields a timeline of its own.
        json_object_object_foreach(skins, skinName, slots)
        {
            const Skin* skin = m_data.FindSkin(skinName);
            if (skin == nullptr) Refuse(where + ": skin not found: " + skinName);
            if (!json_object_is_type(slots, json_type_object)) Refuse(where + ": not an object");
            json_object_object_foreach(slots, slotName, atts)
            {
                const int slot = m_data.FindSlot(slotName);
                if (slot < 0) Refuse(where + ": slot not found: " + slotName);
                if (!json_object_is_type(atts, json_type_object)) Refuse(where + ": not an object");
                json_object_object_foreach(atts, attName, keys)
                {
                    const std::string w = where + ", attachment '" + attName + "'";
                    // Looks in the named skin alone, with no fallback to the default skin.
                    const Attachment* att = skin->Get(slot, attName);
                    // Weighted vertices mix bone counts, bone indices and weights into the list,
                    // so plain x, y offsets would not line up with it.
                    if (att == nullptr || att->type != AttachmentType::Mesh || att->weighted)
                        Refuse(w + ": no unweighted mesh of that name");
                    Timeline t{};
                    t.kind = Timeline::Deform;
                    t.target = slot;
                    // A borrowed pointer: the skin in the same SkeletonData owns the attachment,
                    // so the timeline must not be used after that data is gone.
                    t.attachment = att;
                    Keys(keys, t, w);
                    for (size_t i = 0; i < t.times.size(); ++i) {
                        json_object* k = json_object_array_get_idx(keys, i);
                        // Each key gets a list as long as the mesh's own, with zeros wherever it
                        // gives nothing, so the lists of one timeline have equal length.
                        std::vector<float> v(att->vertices.size(), 0.0f);
                        const int offset = Integer(k, "offset", 0, w);
                        const std::vector<float> given = Floats(Array(k, "vertices", w), w);
                        // offset counts single numbers in the x, y list. For 4 vertices (8
                        // numbers), offset 4 with two values sets v[4] and v[5], the x and y of
                        // vertex 2; offset 7 with two values would end at 9 and is refused. The
                        // sign is tested before the cast, which would turn a negative offset into
                        // a huge one.
                        if (offset < 0 || static_cast<size_t>(offset) + given.size() > v.size())
                            Refuse(w + ": offsets past the mesh's vertices");
                        std::copy(given.begin(), given.end(), v.begin() + offset);
                        t.deforms.push_back(std::move(v));
                    }
                    Add(a, std::move(t));
                }
            }
        }
    }

    // Drops a timeline without keys, so those stored have at least one time. Times never go back,
    // so the last one is the latest, and the duration becomes the greatest of these over the
    // animation's timelines.
    static void Add(Animation& a, Timeline t)
    {
        if (t.times.empty()) return;
        a.duration = std::max(a.duration, t.times.back());
        a.timelines.push_back(std::move(t));
    }

    // May be null; FindRegion tests for that before using it.
    const Atlas* m_atlas;
    SkeletonData& m_data;
};

}  // namespace

// Parses the text into a json-c tree, lets a Reader fill new data from it and frees the tree on
// each path below that made one. On failure it returns nullptr with the reason in m_error; after a
// success m_error is empty.
std::unique_ptr<SkeletonData> SkeletonJson::ReadSkeletonData(const char* text)
{
    m_error.clear();
    if (text == nullptr) {
        m_error = "no skeleton text";
        return nullptr;
    }
    // The argument is the deepest nesting the parser accepts; deeper text fails as invalid JSON.
    json_tokener* tokener = json_tokener_new_ex(64);
    if (tokener == nullptr) {
        m_error = "out of memory";
        return nullptr;
    }
    // The length includes the closing zero byte, which tells the tokener that the input ends here.
    // Without it, a bare number at top level would leave the tokener waiting for more digits.
    json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(std::strlen(text) + 1));
    // The error has to be fetched before the tokener that holds it is freed.
    const json_tokener_error err = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    // Both tests are needed: the text null parses without error, yet its root is a null pointer.
    if (root == nullptr || err != json_tokener_success) {
        m_error = std::string("invalid JSON: ") + json_tokener_error_desc(err);
        json_object_put(root);
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    // The tree has no owner that would free it, so a refusal must be caught before the
    // json_object_put below. Otherwise the exception would skip that call.
    try {
        Reader(m_atlas, *data).Read(root);
    } catch (const Refusal& r) {
        m_error = r.message;
        // Throws away whatever the Reader had filled in, so the caller gets a complete skeleton or
        // none.
        data.reset();
    }
    json_object_put(root);
    return data;
}

// Loads the whole file and passes it on as a C string, so reading stops at a zero byte in the
// file. A null path is tolerated in the message, where it shows as an empty name.
std::unique_ptr<SkeletonData> SkeletonJson::ReadSkeletonDataFile(const char* path)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        m_error = std::string("cannot read skeleton file ") + (path ? path : "");
        return nullptr;
    }
    return ReadSkeletonData(text.c_str());
}

// --- Look-ups --------------------------------------------------------------

int SkeletonData::FindBone(const std::string& name) const
{
    // A linear search, exact in letter case. It is also used while the bones are still being read,
    // where it sees just those stored so far. The index returned is the bone's position in the
    // vector.
    for (const BoneData& b : bones)
        if (b.name == name) return b.index;
    return -1;
}

// Works like FindBone: -1 means not found, and callers have to test for it before using the result
// as an index.
int SkeletonData::FindSlot(const std::string& name) const
{
    for (const SlotData& s : slots)
        if (s.name == name) return s.index;
    return -1;
}

// The pointer stays owned by skins. Since each Skin is a separate heap object, adding more skins
// does not invalidate it.
Skin* SkeletonData::FindSkin(const std::string& name) const
{
    for (const auto& s : skins)
        if (s->name == name) return s.get();
    return nullptr;
}

// Returns nullptr for an unknown name. Animation events store the pointer, so an event must not be
// removed while animations refer to it.
const EventData* SkeletonData::FindEvent(const std::string& name) const
{
    for (const auto& e : events)
        if (e->name == name) return e.get();
    return nullptr;
}

// Returns nullptr for an unknown name; the animation remains owned by this data.
const Animation* SkeletonData::FindAnimation(const std::string& name) const
{
    for (const auto& a : animations)
        if (a->name == name) return a.get();
    return nullptr;
}

// Matches slot index and key exactly and uses find, so a failed look-up adds no empty entry to the
// map, as operator[] would.
Attachment* Skin::Get(int slot, const std::string& name) const
{
    const auto it = attachments.find({slot, name});
    return it == attachments.end() ? nullptr : it->second.get();
}

}  // namespace skel
