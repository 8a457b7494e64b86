#include "runtime/resource_object.h"

#include "audio/audio_engine.h"
#include "code/script.h"
#include "code/timeline.h"
#include "draw/background.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "render/shader.h"
#include "room/room.h"
#include "world/object.h"

namespace {

constexpr int kEnumerable = 1;

// One kind of resource for the resource object: how many indices it has,
// whether an index is in use and the name of one.
struct ResourceKind {
    int (*count)();
    bool (*exists)(int);
    const char* (*name)(int);
};

int ObjectCount() { return g_ObjectNumber; }
int ShaderCount() { return g_ShaderTotal; }
const char* ShaderName(int index)
{
    const Shader* shader = GetShader(index);
    return shader != nullptr ? shader->name.c_str() : nullptr;
}
// The legacy sound layer and the path module keep no table of loaded
// resources yet, so they name nothing.
int NoResources() { return 0; }
bool NoResource(int) { return false; }
const char* NoName(int) { return nullptr; }

}  // namespace

void JS_ResourceSetup()
{
    QXObjectBase* resources = JS_NewOrdinaryObject(nullptr);
    g_pResourceObject = resources;
    // A name used by two kinds keeps the index of the later kind here.
    const ResourceKind kinds[] = {
        {ObjectCount, Object_Exists, Object_Name},
        {Sprite_Number, Sprite_Exists, Sprite_Name},
        {NoResources, NoResource, NoName},  // sounds
        {Audio_Number, Audio_Exists, Audio_Name},
        {Background_Number, Background_Exists, Background_Name},
        {NoResources, NoResource, NoName},  // paths
        {Font_Number, Font_Exists, Font_Name},
        {TimeLine_Number, TimeLine_Exists, TimeLine_Name},
        {Script_Number, Script_Exists, Script_Name},
        {Room_Number, Room_Exists, Room_Name},
        {ShaderCount, ShaderExists, ShaderName},
    };
    for (const ResourceKind& kind : kinds) {
        const int count = kind.count();
        for (int i = 0; i < count; ++i) {
            if (!kind.exists(i)) continue;
            const char* name = kind.name(i);
            if (name != nullptr) resources->Add(name, static_cast<double>(i), kEnumerable);
        }
    }
    if (g_pGlobal != nullptr) g_pGlobal->Add("resource", resources, kEnumerable);
}
