#pragma once
// Shared set-up of the room tests: the debug console and the release
// console are recorded, errors do not end the process, and the room, code,
// object and instance tables are emptied after every test.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_bytes.h"
#include "recording_console.h"
#include "code/code.h"
#include "code/error.h"
#include "room/room.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "config/room_change.h"
#include "runtime/game_file.h"
#include "runtime/run_state.h"
#include "value/console.h"
#include "world/instance.h"
#include "world/object.h"

namespace room_test {

inline void IgnoreExit(int) {}

class RoomFixture : public ::testing::Test, public test_support::RecordingConsole {
protected:
    void SetUp() override
    {
        m_savedDbg = dbg_csol;
        m_savedRel = rel_csol;
        dbg_csol = this;
        rel_csol = this;
        m_savedErrorExit = g_pfnErrorExit;
        g_pfnErrorExit = &IgnoreExit;
        g_fNoErrorWindow = true;
        ResetErrors();
        room_maxid = 100000;
        room_maxtileid = 10000000;
    }

    void TearDown() override
    {
        FINALIZE_Room_Main();
        FINALIZE_Instance_Class();
        FINALIZE_Object_Main();
        FINALIZE_Code_Main();
        g_fQXC = false;
        g_fCompiledToVM = false;
        g_isOrvex = false;
        test_support::ForgetGameData();
        g_wadVersion = 0;
        New_Room = -1;
        Current_Room = -1;
        dbg_csol = m_savedDbg;
        rel_csol = m_savedRel;
        g_pfnErrorExit = m_savedErrorExit;
        ResetErrors();
    }

    static void ResetErrors()
    {
        aborterror = false;
        Code_Error_Occured = false;
        New_Room = -1;
    }

private:
    tagIConsole* m_savedDbg = nullptr;
    tagIConsole* m_savedRel = nullptr;
    void (*m_savedErrorExit)(int) = nullptr;
};

}  // namespace room_test
