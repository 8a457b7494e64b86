#include "render/texture.h"

std::vector<std::unique_ptr<Texture>> tex_textures;

int GR_Texture_Create(const uint8_t* data, uint32_t length, bool mipFlag, bool allowScaling)
{
    (void)mipFlag;
    auto texture = std::make_unique<Texture>();
    texture->m_pData = data;
    texture->m_dataSize = data != nullptr ? length : 0;
    texture->m_allowScaling = allowScaling;

    for (size_t id = 0; id < tex_textures.size(); ++id) {
        if (tex_textures[id] == nullptr) {
            tex_textures[id] = std::move(texture);
            return static_cast<int>(id);
        }
    }
    tex_textures.push_back(std::move(texture));
    return static_cast<int>(tex_textures.size() - 1);
}

bool GR_Texture_Exists(int id)
{
    return GR_Texture_Get(id) != nullptr;
}

Texture* GR_Texture_Get(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= tex_textures.size()) return nullptr;
    return tex_textures[static_cast<size_t>(id)].get();
}

bool GR_Texture_Free(int id)
{
    if (!GR_Texture_Exists(id)) return false;
    tex_textures[static_cast<size_t>(id)].reset();
    return true;
}

void GR_Texture_End()
{
    tex_textures.clear();
    tex_textures.shrink_to_fit();
}

void FINALIZE_Graphics_Texture()
{
    GR_Texture_End();
}
