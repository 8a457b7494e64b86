// Sprites made and changed while the game runs: loaded from image files,
// cut from decoded pixels or grabbed bitmaps, copied, merged and given
// another sprite's transparency. Each such sprite owns its pixels: one
// CBitmap32, one texture and one local texture-page entry per frame.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/file_support.h"
#include "data/save_area.h"
#include "draw/bitmap32.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "image/image_decode.h"
#include "image/png_read.h"
#include "platform/files.h"
#include "platform/os.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "room/room.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "world/collision_tree.h"
#include "world/instance.h"

namespace {

// Image files are read whole; none may be larger.
constexpr uint64_t kMaxImageFileBytes = 256ull << 20;

// A problem with an image from outside: on the debug console and, since
// the consoles may be silenced, on standard error too.
void ReportImage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportImage(const char* format, ...)
{
    char line[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    dbg_csol->Output("%s\n", line);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

bool IsUrl(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The path of a file in the save area, else in the game's folder; empty
// when it is in neither or the name would leave them.
std::string FindImageFile(const char* name)
{
    if (name == nullptr || !NameStaysInside(name)) return {};
    for (const char* folder : {GetSavePrePend(), GetFilePrePend()}) {
        if (folder == nullptr) continue;
        const std::string path = std::string(folder) + name;
        if (platform::IsFile(path)) return path;
    }
    return {};
}

bool EndsWithNoCase(const char* name, const char* ending)
{
    const size_t n = std::strlen(name), m = std::strlen(ending);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i)
        if (std::tolower(static_cast<unsigned char>(name[n - m + i])) != ending[i]) return false;
    return true;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The size an image's header claims, when it is a PNG or GIF header that
// can be read; for the message about an image too large to load.
bool ClaimedSize(const uint8_t* data, size_t length, uint32_t* width, uint32_t* height)
{
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length >= 24 && std::memcmp(data, kPng, sizeof kPng) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        *width = BigEndian32(data + 16);
        *height = BigEndian32(data + 20);
        return true;
    }
    if (length >= 10 && std::memcmp(data, "GIF8", 4) == 0) {
        *width = uint32_t{data[6]} | uint32_t{data[7]} << 8;
        *height = uint32_t{data[8]} | uint32_t{data[9]} << 8;
        return true;
    }
    return false;
}

// The bitmap a frame is made from: keeping the image's alpha, or opaque
// with the background removed when transparent.
std::unique_ptr<CBitmap32> FrameFrom(IBitmap* image, bool transparent, bool smooth, bool keepAlpha)
{
    if (keepAlpha) return std::make_unique<CBitmap32>(image, transparent, smooth, true);
    return std::make_unique<CBitmap32>(image, transparent, smooth);
}

}  // namespace

// ---------------------------------------------------------------------------
// The record

// Clear() for a sprite that is replaced in place: its name and table index
// stay, so the sprite keeps its slot and what names it.
void CSprite::ClearKeepingIdentity()
{
    const char* name = m_name;
    const int32_t index = m_index;
    Clear();
    m_name = name;
    m_index = index;
}

// The frames just loaded into m_bitmaps become the sprite: preloaded, with
// an automatic box, and ready to draw.
void CSprite::UseLoadedFrames(int frames, int width, int height, bool precise, int xorigin, int yorigin)
{
    m_numb = frames;
    m_width = width;
    m_height = height;
    m_bboxMode = kBBoxAutomatic;
    m_preload = true;
    m_precise = precise;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    MakeFramesReady();
}

void CSprite::MakeFramesReady()
{
    InitTexture();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}

bool CSprite::LoadFromFile(const char* name, int frameCount, bool precise, bool transparent, bool smooth,
                           bool /*preload*/, int xorigin, int yorigin, bool keepAlpha)
{
    // A ".json" path is tried as a skeleton (its ".atlas" beside it) first;
    // one that does not load is read as an image like any other.
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    const auto endsWithJson = [&] {
        const char* tail = name + nameLength - 5;
        for (int i = 0; i < 5; ++i)
            if (std::tolower(static_cast<unsigned char>(tail[i])) != ".json"[i]) return false;
        return true;
    };
    if (nameLength >= 5 && endsWithJson()) {
        auto skeleton = std::make_unique<CSkeletonSprite>(name);
        if (skeleton->HasData()) {
            ClearKeepingIdentity();
            m_kind = kSpriteSkeleton;
            m_numb = kSkeletonFrameCount;
            m_xorigin = xorigin;
            m_yorigin = yorigin;
            m_skeleton = std::move(skeleton);
            return true;
        }
    }
    const std::string path = FindImageFile(name);
    if (path.empty()) {
        ReportImage("Sprite image %s: no such file in the save area or the game's folder", name);
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (platform::ReadWholeFile(path, kMaxImageFileBytes, &bytes, &reason) != platform::FileRead::Ok) {
        ReportImage("Sprite image %s: cannot be read: %s", name, reason.c_str());
        return false;
    }
    return LoadFromImageData(name, bytes.data(), bytes.size(), frameCount, precise, transparent, smooth, xorigin,
                             yorigin, keepAlpha);
}

bool CSprite::LoadFromImageData(const char* name, const uint8_t* data, size_t length, int frameCount, bool precise,
                                bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    uint32_t claimedWidth = 0, claimedHeight = 0;
    if (data != nullptr && ClaimedSize(data, length, &claimedWidth, &claimedHeight) &&
        !ImageSizeAcceptable(claimedWidth, claimedHeight)) {
        ReportImage("Sprite image %s: its size %u x %u is not accepted (at most %u pixels a side and %llu in all)",
                    name, claimedWidth, claimedHeight, kMaxPNGSide, static_cast<unsigned long long>(kMaxPNGPixels));
        return false;
    }
    int width = 0, height = 0, images = 1;
    uint8_t* pixels = nullptr;
    if (data != nullptr && length >= 4 && std::memcmp(data, "GIF8", 4) == 0) {
        // Every image of a GIF, so that an animated one gives a frame each.
        pixels = ReadGIFFrames(data, length, &width, &height, &images);
    } else if (data != nullptr && length > 0) {
        pixels = DecodeImage(data, length, &width, &height);
    }
    if (pixels == nullptr) {
        ReportImage("Sprite image %s: damaged, or not a PNG, JPEG or GIF image", name);
        return false;
    }
    bool loaded;
    if (images > 1) {
        const std::unique_ptr<IBitmapLoader> loader = IBitmapLoader::CreateAnimation(pixels, width, height, images);
        loaded = LoadFromAnimation(loader.get(), precise, transparent, smooth, xorigin, yorigin);
    } else {
        loaded = LoadFromData(pixels, width, height, frameCount, precise, transparent, smooth, xorigin, yorigin,
                              keepAlpha);
    }
    MemoryManager::Free(pixels);
    if (!loaded) ReportImage("Sprite image %s: %d x %d pixels cannot make %d frames", name, width, height, frameCount);
    return loaded;
}

bool CSprite::LoadFromData(const uint8_t* pixels, int width, int height, int frameCount, bool precise,
                           bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    ClearKeepingIdentity();
    m_transparent = transparent;
    m_smooth = smooth;
    const int frames = frameCount > 0 ? frameCount : 1;
    std::unique_ptr<IBitmapLoader> loader = IBitmapLoader::Create(pixels, width, height);
    std::unique_ptr<IBitmap> image = loader->GetFrameCount() > 0 ? loader->Create(0) : nullptr;
    if (image == nullptr) {
        dbg_csol->Output("%s", "CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    const int frameWidth = width / frames;
    if (frameWidth < 1) return false;
    const std::unique_ptr<CBitmap32> whole = keepAlpha ? std::make_unique<CBitmap32>(image.get(), false, false, true)
                                                       : std::make_unique<CBitmap32>(image.get(), transparent, smooth);
    if (!whole->IsValid()) return false;
    for (int i = 0; i < frames; ++i) {
        auto frame = std::make_unique<CBitmap32>(whole.get(), i * frameWidth, 0, frameWidth, height);
        if (!frame->IsValid()) {
            m_bitmaps.clear();
            return false;
        }
        m_bitmaps.push_back(std::move(frame));
    }
    UseLoadedFrames(frames, frameWidth, height, precise, xorigin, yorigin);
    return true;
}

bool CSprite::LoadFromAnimation(IBitmapLoader* loader, bool precise, bool transparent, bool smooth, int xorigin,
                                int yorigin)
{
    ClearKeepingIdentity();
    m_transparent = transparent;
    m_smooth = smooth;
    const int frames = loader != nullptr ? loader->GetFrameCount() : 0;
    for (int i = 0; i < frames; ++i) {
        const std::unique_ptr<IBitmap> image = loader->Create(i);
        auto frame = image != nullptr ? std::make_unique<CBitmap32>(image.get(), transparent, smooth) : nullptr;
        if (frame == nullptr || !frame->IsValid()) {
            m_bitmaps.clear();
            return false;
        }
        m_bitmaps.push_back(std::move(frame));
    }
    if (m_bitmaps.empty()) return false;
    UseLoadedFrames(frames, m_bitmaps[0]->GetWidth(), m_bitmaps[0]->GetHeight(), precise, xorigin, yorigin);
    return true;
}

void CSprite::CreateFromBitmap(IBitmap* image, bool precise, bool transparent, bool smooth, bool preload,
                               int xorigin, int yorigin, bool keepAlpha)
{
    ClearKeepingIdentity();
    m_precise = precise;
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    m_bboxMode = kBBoxAutomatic;
    if (image == nullptr) return;
    auto frame = FrameFrom(image, transparent, smooth, keepAlpha);
    if (!frame->IsValid()) return;
    m_width = frame->GetWidth();
    m_height = frame->GetHeight();
    m_numb = 1;
    m_bitmaps.push_back(std::move(frame));
    MakeFramesReady();
}

bool CSprite::AddFromBitmap(IBitmap* image, bool transparent, bool smooth, bool keepAlpha)
{
    if (image == nullptr) return false;
    // Frames without pixels of their own (game data, or none made yet)
    // cannot be joined by one that has them.
    if (DrawsFromGameData() || (m_numb > 0 && m_bitmaps.size() != static_cast<size_t>(m_numb))) return false;
    auto frame = FrameFrom(image, transparent, smooth, keepAlpha);
    if (!frame->IsValid()) return false;
    if (m_numb <= 0) {
        m_width = frame->GetWidth();
        m_height = frame->GetHeight();
    }
    if (frame->GetWidth() != m_width || frame->GetHeight() != m_height) frame->Stretch(m_width, m_height);
    m_bitmaps.push_back(std::move(frame));
    m_numb = static_cast<int32_t>(m_bitmaps.size());
    MakeFramesReady();
    return true;
}

namespace {

// True when a sprite has a bitmap for each of its frames.
bool OwnsAllPixels(const CSprite& sprite)
{
    return !sprite.DrawsFromGameData() && sprite.m_kind == kSpriteBitmap &&
           sprite.m_bitmaps.size() == static_cast<size_t>(std::max(sprite.m_numb, 0));
}

}  // namespace

bool CSprite::AddFromSprite(const CSprite* source)
{
    if (source == nullptr) return false;
    if (!OwnsAllPixels(*this)) {
        dbg_csol->Output("%s", "sprite_merge() requires the destination sprite to have been duplicated\n");
        return false;
    }
    if (!OwnsAllPixels(*source)) {
        dbg_csol->Output("%s", "sprite_merge() requires the source sprite to have been duplicated\n");
        return false;
    }
    if (m_numb <= 0) {
        m_width = source->m_width;
        m_height = source->m_height;
    }
    // Copied first, so merging a sprite into itself doubles its frames.
    std::vector<std::unique_ptr<CBitmap32>> added;
    for (const auto& bitmap : source->m_bitmaps) {
        auto copy = std::make_unique<CBitmap32>(bitmap.get());
        if (copy->IsValid() && (copy->GetWidth() != m_width || copy->GetHeight() != m_height))
            copy->Stretch(m_width, m_height);
        added.push_back(std::move(copy));
    }
    for (auto& bitmap : added) m_bitmaps.push_back(std::move(bitmap));
    m_numb = static_cast<int32_t>(m_bitmaps.size());
    MakeFramesReady();
    return true;
}

void CSprite::SetAlphaFromSprite(const CSprite* source)
{
    if (source == nullptr || source->m_numb <= 0) return;
    if (!OwnsAllPixels(*this)) {
        dbg_csol->Output("%s",
                         "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated\n");
        return;
    }
    if (!OwnsAllPixels(*source)) {
        dbg_csol->Output("%s", "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated\n");
        return;
    }
    const size_t count = source->m_bitmaps.size();
    for (size_t i = 0; i < m_bitmaps.size(); ++i)
        if (m_bitmaps[i] != nullptr) m_bitmaps[i]->SetAlphaFromBitmap(source->m_bitmaps[i % count].get());
    InitTexture();
    InitLocalTPE();
}

void CSprite::Assign(const CSprite* source)
{
    if (source == nullptr || source == this || source->m_kind != kSpriteBitmap) return;
    ClearKeepingIdentity();
    m_width = source->m_width;
    m_height = source->m_height;
    m_bboxLeft = source->m_bboxLeft;
    m_bboxTop = source->m_bboxTop;
    m_bboxRight = source->m_bboxRight;
    m_bboxBottom = source->m_bboxBottom;
    m_transparent = source->m_transparent;
    m_smooth = source->m_smooth;
    m_preload = source->m_preload;
    m_bboxMode = source->m_bboxMode;
    m_precise = source->m_precise;
    m_xorigin = source->m_xorigin;
    m_yorigin = source->m_yorigin;
    m_numb = source->m_numb;
    m_radius = source->m_radius;
    if (source->DrawsFromGameData()) {
        // Shared with the game data, as are its packed masks.
        m_frames = source->m_frames;
        m_storedMaskCount = source->m_storedMaskCount;
        m_pStoredMasks = source->m_pStoredMasks;
        m_sepMasks = source->m_sepMasks;
    }
    for (const auto& bitmap : source->m_bitmaps)
        m_bitmaps.push_back(bitmap != nullptr ? std::make_unique<CBitmap32>(bitmap.get()) : nullptr);
    InitTexture();
    InitLocalTPE();
    CreateMask();
}

bool CSprite::GenerateBitmapData()
{
    if (!DrawsFromGameData() || m_kind != kSpriteBitmap || m_numb <= 0 ||
        m_frames.size() < static_cast<size_t>(m_numb))
        return false;
    std::vector<std::unique_ptr<CBitmap32>> bitmaps;
    std::vector<int> scales;
    for (int32_t i = 0; i < m_numb; ++i) {
        const QXTPageEntry* entry = m_frames[static_cast<size_t>(i)];
        if (entry == nullptr) return false;
        int scale = 1;
        auto bitmap = Bitmap32_ReadBackEntry(*entry, &scale);
        if (bitmap == nullptr) return false;
        bitmaps.push_back(std::move(bitmap));
        scales.push_back(scale);
    }
    // The shared frame array is dropped, not freed: it lies in the game data.
    m_frames.clear();
    m_storedMaskCount = 0;
    m_pStoredMasks = nullptr;
    m_bitmaps = std::move(bitmaps);
    InitTexture();
    InitLocalTPE();
    for (size_t i = 0; i < m_localEntries.size() && i < scales.size(); ++i) {
        QXTPageEntry& e = *m_localEntries[i];
        e.cropWidth = static_cast<int16_t>(e.cropWidth * scales[i]);
        e.cropHeight = static_cast<int16_t>(e.cropHeight * scales[i]);
        e.fullWidth = e.cropWidth;
        e.fullHeight = e.cropHeight;
    }
    CreateMask();
    return true;
}

// ---------------------------------------------------------------------------
// The table

void MarkInstancesAsDirty(int id)
{
    if (Run_Room == nullptr) return;
    for (CInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive}) {
        for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->i_next) {
            if (instance->i_spriteindex != id) continue;
            instance->i_bboxdirty = 1;
            CollisionMarkDirty(instance);
        }
    }
}

int Sprite_Add(const char* name, int frameCount, bool precise, bool transparent, bool smooth, bool preload,
               int xorigin, int yorigin)
{
    if (name == nullptr || *name == '\0') return -1;
    if (IsUrl(name)) {
        // No HTTP client in this runner: the sprite stays empty, as a
        // failed request leaves it.
        const int id = Sprite_AddEmpty();
        ReportImage("sprite_add: cannot fetch %s, URLs are not supported by this runner", name);
        return id;
    }
    if (FindImageFile(name).empty()) return -1;
    if (EndsWithNoCase(name, ".qxs")) {
        // Vector sprite files are not read by this runner.
        ReportImage("Sprite image %s: vector sprite files are not supported", name);
        return -1;
    }
    const int id = Sprite_AddEmpty();
    if (!Sprite_Data(id)->LoadFromFile(name, frameCount, precise, transparent, smooth, preload, xorigin, yorigin,
                                       !transparent)) {
        Sprite_GiveBackLast();
        return -1;
    }
    Sprite_SetIndexAndName(id);
    return id;
}

bool Sprite_Replace(int id, const char* name, int frameCount, bool precise, bool transparent, bool smooth,
                    bool preload, int xorigin, int yorigin)
{
    if (id < 0 || static_cast<size_t>(id) >= g_SpriteItems.size() || name == nullptr) return false;
    if (IsUrl(name)) {
        ReportImage("sprite_replace: cannot fetch %s, URLs are not supported by this runner", name);
        return false;
    }
    if (FindImageFile(name).empty()) return false;
    if (Sprite_Data(id) == nullptr) g_SpriteItems[static_cast<size_t>(id)] = std::make_unique<CSprite>();
    const bool loaded = Sprite_Data(id)->LoadFromFile(name, frameCount, precise, transparent, smooth, preload,
                                                      xorigin, yorigin, !transparent);
    Sprite_SetIndexAndName(id);
    MarkInstancesAsDirty(id);
    return loaded;
}

int Sprite_Add_Alpha(const char* name, int frameCount, bool precise, bool preload, int xorigin, int yorigin)
{
    if (name == nullptr || FindImageFile(name).empty()) return -1;
    const int id = Sprite_AddEmpty();
    if (!Sprite_Data(id)->LoadFromFile(name, frameCount, precise, true, false, preload, xorigin, yorigin, true)) {
        // The slot and its name go together, so no lookup entry is left
        // pointing at a freed name.
        Sprite_GiveBackLast();
        return -1;
    }
    Sprite_SetIndexAndName(id);
    return id;
}

bool Sprite_Replace_Alpha(int id, const char* name, int frameCount, bool precise, bool preload, int xorigin,
                          int yorigin)
{
    if (id < 0 || static_cast<size_t>(id) >= g_SpriteItems.size() || name == nullptr || FindImageFile(name).empty())
        return false;
    if (Sprite_Data(id) == nullptr) g_SpriteItems[static_cast<size_t>(id)] = std::make_unique<CSprite>();
    const bool loaded =
        Sprite_Data(id)->LoadFromFile(name, frameCount, precise, true, false, preload, xorigin, yorigin, true);
    Sprite_SetIndexAndName(id);
    return loaded;
}

int Sprite_Duplicate(int id)
{
    const CSprite* source = Sprite_Data(id);
    if (source == nullptr) return -1;
    const int copyId = Sprite_AddEmpty();
    CSprite* copy = Sprite_Data(copyId);
    copy->Assign(Sprite_Data(id));
    if (copy->DrawsFromGameData()) copy->GenerateBitmapData();
    Sprite_SetIndexAndName(copyId);
    return copyId;
}

bool Sprite_Assign(int dest, int src)
{
    const CSprite* source = Sprite_Data(src);
    if (source == nullptr || dest < 0 || static_cast<size_t>(dest) >= g_SpriteItems.size()) return false;
    if (dest == src) return true;
    if (Sprite_Data(dest) == nullptr) g_SpriteItems[static_cast<size_t>(dest)] = std::make_unique<CSprite>();
    Sprite_Data(dest)->Assign(source);
    Sprite_SetIndexAndName(dest);
    return true;
}
