// Feeds arbitrary bytes to the loading of a saved game as game_load_buffer
// applies one: the bytes are the content of a game buffer, queued and
// applied at the next step. The game has 64 objects (indexes 0 to 63), two
// instance variables and nothing else loaded; the game id and the number of
// global variables the record names are taken as the running game's (else
// nearly every input would stop at those checks). A game that loads must
// save a record that loads again, and saves the same bytes after two more
// loads. Every run ends with no rooms, instances or cameras left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/variable_names.h"
#include "data/buffer.h"
#include "data/buffer_record.h"
#include "data/buffer_table.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "config/game_header.h"
#include "runtime/run_state.h"
#include "config/room_change.h"
#include "runtime/saved_game.h"
#include "world/instance.h"
#include "world/object.h"

#include "quiet_loader.h"

namespace {

// Takes the game id and the global variable count from the record, read
// past the run state as the load reads it.
void TakeGameShape(const uint8_t* data, size_t size)
{
    Game_Id = 0;
    g_nGlobalVariables = 0;
    Buffer_Standard buffer(static_cast<int>(size), eBuffer_Format_Fixed, 1);
    if (size > 0) std::memcpy(buffer.Data(), data, size);
    int32_t n = 0;
    bool flag = false;
    double real = 0;
    std::string text;
    if (!Record_ReadS32(&buffer, &n) || !Record_ReadS32(&buffer, &Game_Id)) return;
    const bool read = Record_ReadS32(&buffer, &n) && Record_ReadS32(&buffer, &n) && Record_ReadS32(&buffer, &n) &&
                      Record_ReadS32(&buffer, &n) && Record_ReadFlag(&buffer, &flag) &&
                      Record_ReadFlag(&buffer, &flag) && Record_ReadString(&buffer, &text) &&
                      Record_ReadS32(&buffer, &n) && Record_ReadFlag(&buffer, &flag) &&
                      Record_ReadString(&buffer, &text) && Record_ReadF64(&buffer, &real) &&
                      Record_ReadFlag(&buffer, &flag) && Record_ReadString(&buffer, &text) &&
                      Record_ReadS32(&buffer, &n) && Record_ReadS32(&buffer, &n) && Record_ReadFlag(&buffer, &flag) &&
                      Record_ReadS32(&buffer, &n);
    if (read && n >= 0 && n <= 100000) g_nGlobalVariables = n;
}

// A new grow buffer holding the bytes, its cursor at the start.
int BufferOf(const uint8_t* data, size_t size)
{
    const int id = CreateBuffer(size > 0 ? static_cast<int>(size) : 1, eBuffer_Format_Grow, 1);
    IBuffer* buffer = GetIBuffer(id);
    if (buffer == nullptr) std::abort();
    if (size > 0) buffer->Write(data, 1, static_cast<int>(size));
    buffer->Seek(eBuffer_Seek_Start, 0);
    return id;
}

bool Load(const uint8_t* data, size_t size)
{
    const int id = BufferOf(data, size);
    if (!Command_LoadGame(id)) std::abort();
    const bool loaded = Check_LoadGameState();
    FreeIBuffer(id);
    return loaded;
}

std::vector<uint8_t> Save()
{
    const int id = CreateBuffer(1024, eBuffer_Format_Grow, 1);
    if (!Command_SaveGame(id)) std::abort();
    IBuffer* buffer = GetIBuffer(id);
    std::vector<uint8_t> bytes(buffer->Data(), buffer->Data() + buffer->Tell());
    FreeIBuffer(id);
    return bytes;
}

// Takes down what a load put in place, as a load does before it replaces
// the running game.
void Reset()
{
    SavedGame_DropRunningRooms();
    Run_Room_List.setLength(0);
    std::vector<std::unique_ptr<CCamera>> none;
    g_CM.ReplaceCameras(&none);
    Current_Room = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quiet_loader::Install();
    static const bool objects = [] {
        for (int i = 0; i < 64; ++i)
            if (Object_Create(i, ("object" + std::to_string(i)).c_str(), -1) == nullptr) std::abort();
        g_nInstanceVariables = 2;
        return true;
    }();
    (void)objects;
    TakeGameShape(data, size);
    if (Load(data, size)) {
        // A load lists a layer's elements of each kind in the reverse of
        // their saved order, so two loads give the first order back.
        const std::vector<uint8_t> first = Save();
        if (!Load(first.data(), first.size())) std::abort();
        const std::vector<uint8_t> second = Save();
        if (!Load(second.data(), second.size())) std::abort();
        if (Save() != first) std::abort();
    }
    Reset();
    return 0;
}
