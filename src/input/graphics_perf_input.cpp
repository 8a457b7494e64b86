// The performance overlay's input half: the mouse of the step in the
// running room's terms, and the panel's clicks.
#include "input/graphics_perf_input.h"

#include "diag/graphics_perf.h"
#include "draw/graphics_perf_draw.h"
#include "input/input.h"
#include "render/graphics_window.h"
#include "room/room.h"

// Scales the mouse to the room or its first view, then passes a release of button 1 through stages
// kept in ms_DisplayFlags: one click sequence sets the version flag, a second the menu flag, and
// only then do clicks toggle bars and audio.
void GraphicsPerf::HandleInput()
{
    // The drawable: the window's pixels.
    const float drawW = static_cast<float>(GR_Window_Get_Width());
    const float drawH = static_cast<float>(GR_Window_Get_Height());
    float roomW = drawW;
    float roomH = drawH;
    if (Run_Room != nullptr) {
        const CViewZV& view = Run_Room->m_Views[0];
        if (Run_Room->m_EnableViews && view.m_visible) {
            roomW = static_cast<float>(view.m_wport);
            roomH = static_cast<float>(view.m_hport);
        } else {
            roomW = static_cast<float>(Run_Room->m_Width);
            roomH = static_cast<float>(Run_Room->m_Height);
        }
    }
    // A drawable of zero size keeps the last position instead of dividing by zero. With a 640-wide
    // view in 1280 pixels, mouse x 320 becomes 160.
    if (drawW > 0 && drawH > 0) {
        g_PerfPosX = roomW * static_cast<float>(g_MousePosX[0]) / drawW;
        g_PerfPosY = roomH * static_cast<float>(g_MousePosY[0]) / drawH;
    }
    if (!IO_Button_Released(1, 0)) return;

    int& flags = ms_DisplayFlags;
    if ((flags & kPerfFlagVersion) == 0) {
        // Returning even when the sequence completes keeps this release from also counting towards
        // the second one.
        if (CheckSequence(g_PerfDebugCount, g_PerfDebugSeq, kPerfDebugSeqLength)) flags |= kPerfFlagVersion;
        return;
    }
    const float x = g_PerfPosX, y = g_PerfPosY;
    const float w = static_cast<float>(GR_Window_Get_Region_Width());
    // The close button; the click does nothing else.
    if (w - 80 < x && x < w - 16 && 81 <= y && y <= 95) {
        // The bars and audio flags survive closing, but both sequences are needed again.
        flags &= ~(kPerfFlagVersion | kPerfFlagMenu);
        return;
    }
    if ((flags & kPerfFlagMenu) != 0) {
        if (11 <= x && x <= 73) {
            // The rows leave a gap: y 28 toggles neither.
            if (10 < y && y <= 25) flags ^= kPerfFlagBars;
            else if (30 < y && y <= 45) flags ^= kPerfFlagAudio;
        }
    } else if (CheckSequence(g_PerfDebugCount, g_PerfDebugSeq2, kPerfDebugSeq2Length)) {
        flags |= kPerfFlagMenu;
    }
}

void GraphicsPerf_InstallInput()
{
    GraphicsPerf::ms_pfnHandleInput = GraphicsPerf::HandleInput;
}
