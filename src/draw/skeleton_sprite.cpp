// Skeleton sprites: loading from the game data or from files, the kit's
// page-texture and file-read hooks, the lists of a skeleton's names and the
// drawing of posed skeletons into the vertex batch.
#include "draw/skeleton_sprite.h"

#include <cmath>
#include <cstring>

#include "data/ds_services.h"
#include "data/load_save.h"
#include "draw/primitives.h"
#include "image/png_read.h"
#include "platform/os.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "room/room.h"
#include "config/frame_clock.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/memory_manager.h"
#include "world/instance.h"

// The destructor raises this around its release of the atlas. While it is down, DisposePageTexture
// leaves a page's texture alone, so a page dropped at such a moment keeps its texture alive.
bool g_bFreeingSpineSprite = false;
// The instance that the Draw overload without names works for. When null, or when the instance has
// no skeleton state, that overload poses a temporary state instead.
CInstance* CSkeletonSprite::ms_drawInstance = nullptr;

namespace {

// The page image of the game-data skeleton being built; null for files.
const uint8_t* gs_pTextureData = nullptr;
// The size and dimensions count only while gs_pTextureData is set; a file load clears just the
// pointer and leaves these stale.
int gs_textureSize = 0;
int gs_textureWidth = 0;
int gs_textureHeight = 0;

// Makes a page's texture from PNG bytes; the page keeps the given size
// (game data) or the decoded one (size -1).
void MakePageTexture(skel::AtlasPage& page, const uint8_t* bytes, int length, int width, int height)
{
    int w = 0, h = 0;
    uint8_t* pixels = ReadPNGFile(bytes, static_cast<size_t>(length), &w, &h, false);
    // An image that can't be decoded leaves the page's size and texture as they were.
    if (pixels == nullptr) return;
    // The page takes the size handed in, while the texture is made with the decoded w and h, so
    // the two may differ. Only a size of zero or less falls back to the decoded one.
    page.width = width > 0 ? width : w;
    page.height = height > 0 ? height : h;
    // The byte count assumes four bytes per pixel: a 64 by 32 image gives 8192.
    page.texture = GR_Texture_Create_And_Fill(w, h, pixels, static_cast<uint32_t>(w) * h * 4);
    FreePNGFile();
}

// Called by the skeleton kit for an atlas page. With a game-data image set, the path is ignored
// and each page created meanwhile gets that same image.
void CreatePageTexture(skel::AtlasPage& page, const char* path)
{
    if (gs_pTextureData != nullptr) {
        MakePageTexture(page, gs_pTextureData, gs_textureSize, gs_textureWidth, gs_textureHeight);
        return;
    }
    int length = 0;
    uint8_t* file = nullptr;
    // The save area is searched before the bundle, so a saved file takes the place of a bundled
    // one with the same path.
    if (LoadSave::SaveFileExists(path))
        file = LoadSave::ReadSaveFile(path, &length);
    else if (LoadSave::BundleFileExists(path))
        file = LoadSave::ReadBundleFile(path, &length);
    if (file == nullptr) return;
    MakePageTexture(page, file, length, -1, -1);
    // The file's bytes belong to this function once read, and are needed only until the image has
    // been decoded.
    MemoryManager::Free(file);
}

void DisposePageTexture(skel::AtlasPage& page)
{
    // A texture id of -1 means the page has none, while 0 counts as a real id. Going back to -1
    // after the free makes a second call do nothing.
    if (page.texture >= 0 && g_bFreeingSpineSprite) {
        GR_Texture_Free(page.texture);
        page.texture = -1;
    }
}

// The atlas and JSON files of a file-loaded skeleton are read from their
// paths as given.
bool ReadSkeletonFile(const char* path, std::string& out)
{
    return platform::ReadWholeFile(std::string(path), &out);
}

// A slot's vertex colour: the draw colour and alpha times the skeleton's
// and the slot's colours, each channel truncated (alpha not clamped).
uint32_t VertexColour(const skel::Color& k, const skel::Color& s, uint32_t colour, float alpha)
{
    // The step through a signed 64-bit integer keeps a negative product defined, which a direct
    // float to unsigned conversion would not. Fractions are dropped: 127.5 becomes 127.
    const auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); };
    // Red sits in the low byte of the colour. With 0x0080FF, full alpha and all factors 1 except
    // k.g at 0.5, red is 255, green 64, blue 0 and the result 0xFF0040FF. Red, green and blue must
    // stay within 255, or they would run into the next channel.
    const uint32_t r = channel(k.r * static_cast<float>(colour & 0xFF) * s.r);
    const uint32_t g = channel(k.g * static_cast<float>(colour >> 8 & 0xFF) * s.g);
    const uint32_t b = channel(k.b * static_cast<float>(colour >> 16 & 0xFF) * s.b);
    const uint32_t a = channel(alpha * 255.0f * k.a * s.a);
    return a << 24 | b << 16 | g << 8 | r;
}

// Sets the blend of a slot; true when it differs from normal blending.
bool SetSlotBlend(skel::BlendMode mode)
{
    switch (mode) {
        case skel::BlendMode::Normal:
            // Normal sets no render state here, so a caller coming from another blend must restore
            // the default first, as DrawSkeleton does.
            return false;
        case skel::BlendMode::Additive:
            GR_D3D_Set_Blend(1);
            return true;
        case skel::BlendMode::Multiply:
            GR_D3D_Set_Blend_Ext(BLEND_DestColour, BLEND_InvSrcAlpha);
            return true;
        case skel::BlendMode::Screen:
            // Screen adds the source to the destination scaled by one minus the source: 0.5 over
            // 0.5 gives 0.75.
            GR_D3D_Set_Blend_Ext(BLEND_One, BLEND_InvSrcColour);
            return true;
    }
    return false;
}

// The caller has already checked that the slot holds a region attachment; the pointer is used here
// without a test.
void DrawRegion(const skel::Skeleton& skeleton, const skel::Slot& slot, uint32_t colour)
{
    const skel::Attachment& att = *slot.attachment;
    float world[8];
    skeleton.RegionWorldVertices(att, skeleton.bones[slot.bone], world);
    // The UVs are scaled by the texture's own width and height as the renderer reports them, not
    // by the page's size, which may differ from the image.
    const float su = static_cast<float>(GR_Texture_Get_Width(att.texture));
    const float sv = static_cast<float>(GR_Texture_Get_Height(att.texture));
    auto* v =
        static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, GR_Texture_Get(att.texture), VF_PosColourTex, 6));
    if (v == nullptr) return;
    // Two triangles, 1-2-3 and 3-0-1, share the diagonal between corners 1 and 3. Corner c has its
    // x at world[2c] and its y at world[2c + 1], so corner 3 reads entries 6 and 7.
    static const int kOrder[6] = {1, 2, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        const int c = kOrder[i];
        v[i] = Vertex24{world[2 * c], world[2 * c + 1], GR_Depth, colour, att.uvs[2 * c] * su, att.uvs[2 * c + 1] * sv};
    }
}

void DrawMesh(const skel::Skeleton& skeleton, const skel::Slot& slot, uint32_t colour)
{
    const skel::Attachment& att = *slot.attachment;
    // Each mesh vertex is transformed once into this x, y array; the triangle list then picks from
    // it by index, so vertices shared between triangles aren't worked out again.
    std::vector<float> world(2 * static_cast<size_t>(att.vertexCount));
    skeleton.VertexWorldVertices(att, slot, world.data());
    const float su = static_cast<float>(GR_Texture_Get_Width(att.texture));
    const float sv = static_cast<float>(GR_Texture_Get_Height(att.texture));
    Texture* texture = GR_Texture_Get(att.texture);
    // Whole triangles per reservation, within what the batch takes.
    const size_t most = static_cast<size_t>(Graphics::GetMaxDynamicVertexCount()) / 3 * 3;
    // A limit of 1000 rounds down to 999, so 1500 indices go out as 999 and then 501, and no
    // triangle is split. The limit must be at least 3, or start would not advance.
    for (size_t start = 0; start < att.triangles.size(); start += most) {
        const size_t n = std::min(most, att.triangles.size() - start);
        auto* v = static_cast<Vertex24*>(
            Graphics::AllocVerts(PR_TRIANGLELIST, texture, VF_PosColourTex, static_cast<int>(n)));
        // A refused reservation ends this mesh, but the triangles already written stay in the
        // batch.
        if (v == nullptr) return;
        for (size_t i = 0; i < n; ++i) {
            // The same index serves the position and the UV, so meshUVs must run parallel to the
            // mesh's vertices.
            const size_t k = att.triangles[start + i];
            v[i] = Vertex24{world[2 * k], world[2 * k + 1],        GR_Depth,
                            colour,       att.meshUVs[2 * k] * su, att.meshUVs[2 * k + 1] * sv};
        }
    }
}

}  // namespace

int Skeleton_FPS()
{
    // The timer's rate loses any fraction. The room's speed may change from room to room, and 30
    // stands in while there is no current room.
    if (g_isOrvex) return static_cast<int>(g_GameTimer.GetFPS());
    return Run_Room != nullptr ? Run_Room->m_Speed : 30;
}

void Skeleton_InstallHooks()
{
    // Both constructors come here before loading, since building an atlas already calls these
    // hooks. Repeating the call just installs the same functions again.
    skel::SetHooks(CreatePageTexture, DisposePageTexture, ReadSkeletonFile);
    skel::SetYDown(true);  // y grows downward, as on screen
}

// --- Loading -----------------------------------------------------------------

void CSkeletonSprite::SimpleDecode(uint8_t* data, int length)
{
    if (data == nullptr) return;
    // The key depends only on a byte's position, never on the data, so each text must be decoded
    // on its own from its first byte. A key of 3 would be followed by 12, 156 and 172, each step
    // cut to eight bits.
    uint8_t key = kSkeletonKeySeed;
    for (int i = 0; i < length; ++i) {
        // The subtraction wraps within a byte: 2 minus a key of 5 gives 253.
        data[i] = static_cast<uint8_t>(data[i] - key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}

CSkeletonSprite::CSkeletonSprite(const uint8_t* data, int jsonLength, int atlasLength, int imageSize, int width,
                                 int height)
{
    Skeleton_InstallHooks();
    // The block holds the JSON, the atlas text and the PNG back to back: lengths of 1000 and 200
    // put the image at offset 1200. The image is used in place, without decoding by SimpleDecode.
    // These four values must be set before Load, because creating the atlas calls
    // CreatePageTexture.
    gs_pTextureData = data + jsonLength + atlasLength;
    gs_textureSize = imageSize;
    gs_textureWidth = width;
    gs_textureHeight = height;
    // The game data stays as loaded: the texts are unscrambled in copies.
    std::string json(reinterpret_cast<const char*>(data), static_cast<size_t>(jsonLength));
    // The explicit length matters, as scrambled bytes may include zeros that would otherwise end
    // the copy early.
    std::string atlas(reinterpret_cast<const char*>(data) + jsonLength, static_cast<size_t>(atlasLength));
    SimpleDecode(reinterpret_cast<uint8_t*>(json.data()), jsonLength);
    SimpleDecode(reinterpret_cast<uint8_t*>(atlas.data()), atlasLength);
    Load(json.c_str(), atlas.data(), atlasLength);
}

void CSkeletonSprite::Load(const char* json, const char* atlasText, int atlasLength)
{
    std::string error;
    // The atlas comes first because the JSON reader is built on a pointer to it. If it fails,
    // m_data stays null and the list functions do nothing.
    m_atlas = skel::Atlas::Create(atlasText, atlasLength, "", &error);
    if (!m_atlas) {
        dbg_csol->Output("Error: %s\n", error.c_str());
        return;
    }
    m_json = std::make_unique<skel::SkeletonJson>(m_atlas.get());
    m_data = m_json->ReadSkeletonData(json);
    if (!m_data) dbg_csol->Output("Error: %s\n", m_json->Error().c_str());
}

CSkeletonSprite::CSkeletonSprite(const char* path)
{
    Skeleton_InstallHooks();
    const std::string p = path ? path : "";
    // Either slash counts as a separator. "spr/hero.json" becomes the folder "spr/" and the name
    // "hero", from which both file names are then built. Only the last extension goes, so
    // "hero.v2.json" gives "hero.v2", and a dot in a folder name has no effect.
    const size_t sep = p.find_last_of("/\\");
    if (sep == std::string::npos) return;  // the loader requires a folder
    const std::string folder = p.substr(0, sep + 1);
    std::string name = p.substr(sep + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    // Clearing the pointer makes CreatePageTexture read the page images from files instead of
    // reusing the image of an earlier game-data skeleton.
    gs_pTextureData = nullptr;
    LoadFromFile(name.c_str(), folder.c_str());
}

bool CSkeletonSprite::LoadFromFile(const char* name, const char* folder)
{
    const std::string atlasPath = std::string(folder) + name + ".atlas";
    std::string error;
    m_atlas = skel::Atlas::CreateFromFile(atlasPath.c_str(), &error);
    if (m_atlas && !m_atlas->regions.empty()) {
        const skel::AtlasRegion& r = m_atlas->regions.front();
        dbg_csol->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
        const skel::AtlasPage& page = m_atlas->pages.front();
        dbg_csol->Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
    }
    const std::string jsonPath = std::string(folder) + name + ".json";
    m_json = std::make_unique<skel::SkeletonJson>(m_atlas.get());
    // Without an atlas the JSON file isn't read at all, and the message below comes from the atlas
    // error rather than from the reader.
    m_data = m_atlas ? m_json->ReadSkeletonDataFile(jsonPath.c_str()) : nullptr;
    if (m_data) {
        dbg_csol->Output("Default skin name: %s\n", m_data->defaultSkin ? m_data->defaultSkin->name.c_str() : "(none)");
        return true;
    }
    dbg_csol->Output("Error: %s\n", m_atlas ? m_json->Error().c_str() : error.c_str());
    return false;
}

CSkeletonSprite::~CSkeletonSprite()
{
    // The data and the reader go before the atlas they were built on. The flag is up only while
    // the atlas is released, which lets DisposePageTexture free the page textures.
    m_data.reset();
    m_json.reset();
    g_bFreeingSpineSprite = true;
    m_atlas.reset();
    g_bFreeingSpineSprite = false;
}

// --- Lists -----------------------------------------------------------------

void CSkeletonSprite::GetAnimationList(int list) const
{
    // Without data the list is left as it is; otherwise names are appended after whatever it
    // already holds.
    if (!m_data) return;
    for (const auto& a : m_data->animations) dsListAddString(list, a->name.c_str());
}

void CSkeletonSprite::GetSkinList(int list) const
{
    if (!m_data) return;
    for (const auto& s : m_data->skins) dsListAddString(list, s->name.c_str());
}

void CSkeletonSprite::GetSlotData(int list) const
{
    if (!m_data) return;
    for (const skel::SlotData& s : m_data->slots) {
        // Each slot gets a new map, and the list receives its id as a plain number. Nothing here
        // destroys the maps, so they remain for the user of the list to release.
        const int map = dsMapCreate();
        dsMapAddString(map, "name", s.name.c_str());
        dsMapAddString(map, "bone", m_data->bones[s.bone].name.c_str());
        dsMapAddString(map, "attachment", s.hasAttachment ? s.attachmentName.c_str() : "(none)");
        dsListAddDouble(list, map);
    }
}

// --- Drawing ---------------------------------------------------------------

void CSkeletonSprite::DrawSkeleton(const skel::Skeleton& skeleton, uint32_t colour, float alpha)
{
    // Remembers whether the last drawn slot left a blend other than normal in place.
    bool blended = false;
    for (int index : skeleton.drawOrder) {
        const skel::Slot& slot = skeleton.slots[index];
        if (slot.attachment == nullptr) continue;
        const skel::AttachmentType type = slot.attachment->type;
        // Other attachment types are skipped before the blend is touched, so they cause no state
        // change.
        if (type != skel::AttachmentType::Region && type != skel::AttachmentType::Mesh) continue;
        const bool special = slot.data->blend != skel::BlendMode::Normal;
        // Runs of normal slots set no state. For additive, additive, normal the calls are: set
        // additive; reset and set additive; reset. The second slot resets although its mode is
        // unchanged, and the closing reset is then not needed.
        if (special || blended) {
            if (blended) GR_D3D_Set_Blend(0);
            blended = SetSlotBlend(slot.data->blend);
        }
        const uint32_t c = VertexColour(skeleton.color, slot.color, colour, alpha);
        if (type == skel::AttachmentType::Region)
            DrawRegion(skeleton, slot, c);
        else
            DrawMesh(skeleton, slot, c);
    }
    if (blended) GR_D3D_Set_Blend(0);
}

void CSkeletonSprite::DrawCollisionBounds(const skel::SkeletonBounds& bounds)
{
    GR_Draw_Line(bounds.minX, bounds.minY, bounds.minX, bounds.maxY);
    GR_Draw_Line(bounds.minX, bounds.maxY, bounds.maxX, bounds.maxY);
    GR_Draw_Line(bounds.maxX, bounds.maxY, bounds.maxX, bounds.minY);
    GR_Draw_Line(bounds.maxX, bounds.minY, bounds.minX, bounds.minY);
    for (const skel::BoundingPolygon& poly : bounds.polygons) {
        const std::vector<float>& v = poly.vertices;
        const size_t n = v.size() / 2;
        for (size_t j = 0; j < n; ++j) {
            // The modulo joins the last point to the first: with four points, j = 3 gives k = 0.
            // An empty polygon never enters the loop, so there is no division by zero.
            const size_t k = (j + 1) % n;
            GR_Draw_Line(v[2 * j], v[2 * j + 1], v[2 * k], v[2 * k + 1]);
        }
    }
}

void CSkeletonSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                           float alpha)
{
    skel::SetYDown(true);
    CInstance* instance = ms_drawInstance;
    CSkeletonInstance* state = instance != nullptr ? instance->SkeletonAnimation() : nullptr;
    if (state == nullptr) {
        Draw(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    // This path passes the instance along with the pose, where the other drawing paths pass null.
    // The transform must be set before drawing, and the bounds are read after it.
    state->SetAnimationTransform(frame, x, y, xscale, yscale, angle, instance);
    state->DrawSelf(colour, alpha);
    if (state->m_drawCollision && state->Bounds()) DrawCollisionBounds(*state->Bounds());
}

namespace {

// The explicit paths' choice of animation on track 0 and of skin.
void ChooseAnimation(CSkeletonInstance& state, const char* animation)
{
    if (animation == nullptr) {
        state.SelectAnimation(nullptr);
        return;
    }
    // An animation already on track 0 isn't selected again, and a name the data doesn't know
    // leaves the current one in place. A null name is handed on every time.
    if (std::strcmp(state.GetAnimation(0), animation) != 0 && state.Data()->FindAnimation(animation))
        state.SelectAnimation(animation);
}

void ChooseSkin(CSkeletonInstance& state, const char* skin)
{
    // Unlike an animation, a skin name isn't looked up first; any name that differs from the
    // current one goes to SelectSkin.
    if (skin == nullptr || std::strcmp(state.GetSkin(), skin) != 0) state.SelectSkin(skin);
}

}  // namespace

void CSkeletonSprite::Draw(const char* animation, const char* skin, int frame, float x, float y, float xscale,
                           float yscale, float angle, uint32_t colour, float alpha, CInstance* instance)
{
    if (!HasData()) return;
    skel::SetYDown(true);
    CSkeletonInstance* state = instance != nullptr ? instance->SkeletonAnimation() : nullptr;
    // Declared outside the branch so that the temporary state lives until the drawing is done.
    // When the instance has its own state, that one is used, and the animation and skin chosen
    // here stay with it after the call.
    std::unique_ptr<CSkeletonInstance> temporary;
    if (state == nullptr) {
        temporary = std::make_unique<CSkeletonInstance>(this);
        state = temporary.get();
    }
    ChooseAnimation(*state, animation);
    ChooseSkin(*state, skin);
    state->SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    state->DrawSelf(colour, alpha);
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float seconds, float x, float y, float xscale,
                               float yscale, float angle, uint32_t colour, float alpha)
{
    if (!HasData()) return;
    skel::SetYDown(true);
    // A fresh state for each call, so nothing carries over from one draw to the next and no
    // instance is changed.
    CSkeletonInstance state(this);
    state.SelectAnimation(animation);
    state.SelectSkin(skin);
    state.SetAnimationTransformTime(seconds, x, y, xscale, yscale, angle);
    state.DrawSelf(colour, alpha);
}

void CSkeletonSprite::DrawFrame(CSkeletonInstance* source, const char* animation, const char* skin, int frame, float x,
                                float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (!HasData() || source == nullptr || source->Skeleton() == nullptr) return;
    skel::SetYDown(true);
    // Working on a copy leaves the source's animation, skin and pose as they are.
    CSkeletonInstance copy(source);
    copy.SelectAnimation(animation);
    copy.SelectSkin(skin);
    copy.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    // The source's slots as it shows them: emptied, or holding one of the
    // attachments made at run time.
    const skel::Skeleton& from = *source->Skeleton();
    skel::Skeleton& to = *copy.Skeleton();
    // This runs after the animation, skin and pose are set, so that the source's attachments have
    // the last word over what those steps put in the slots. Slots are matched by name, and one the
    // copy lacks is skipped.
    for (const skel::Slot& s : from.slots) {
        const int index = to.FindSlot(s.data->name);
        if (index < 0) continue;
        if (s.attachment == nullptr)
            to.slots[index].attachment = nullptr;
        else
            copy.SetAttachment(s.data->name.c_str(), s.attachment->name.c_str(), true);
    }
    copy.DrawSelf(colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, int frame, float x, float y, float xscale, float yscale,
                                    float angle)
{
    if (!HasData()) return;
    skel::SetYDown(true);
    CSkeletonInstance state(this);
    // No skin is chosen here, and only the outlines are drawn, not the skeleton itself.
    state.SelectAnimation(animation);
    state.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    if (state.Bounds()) DrawCollisionBounds(*state.Bounds());
}
