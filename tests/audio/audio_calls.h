#pragma once
// The fixture's engine with the sound built-ins registered: calls by name
// through the function table, and the asynchronous events the game would
// see, with their async_load maps as text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/builtins_audio.h"
#include "audio_fixture.h"
#include "builtin_call.h"
#include "code/function_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "raised_events.h"
#include "real_value.h"
#include "value/conversion.h"

namespace audio_test {

using test_support::RaisedEvent;

inline std::vector<RaisedEvent>& Raised()
{
    static std::vector<RaisedEvent> raised;
    return raised;
}

// The asynchronous-event stage's raise: keeps the event and its map, and
// runs the test's handler with the map's id (as the game's event would).
inline void (*g_onRaise)(int map) = nullptr;

inline void RecordRaised(int number)
{
    Raised().push_back({number, test_support::AsyncLoadEntries()});
    if (g_onRaise != nullptr) g_onRaise(g_HTTP_AsyncLoad);
}

class AudioCallsFixture : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        InitSoundFunctions();
        Raised().clear();
        g_onRaise = nullptr;
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        // Stopping the engine reports what its queues still held.
        AudioFixture::TearDown();
        AsyncQueue_Clear();
    }

    // Calls the built-in by name through the function table.
    RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltinValues(name, std::move(args));
    }
    double Number(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).val; }

    // One game frame: the audio tick and the asynchronous-event stage.
    void Frame()
    {
        Audio_Tick();
        AsyncQueue_Deliver(RecordRaised);
    }
};

}  // namespace audio_test
