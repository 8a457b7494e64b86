#include "graphics_device.h"

#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "config/run_config.h"
#include "value/console.h"

namespace test_support {

DeviceOn::DeviceOn(int width, int height)
    : m_dbg(dbg_csol, m_console), m_rel(rel_csol, m_console), m_gl(width, height)
{
    if (!m_gl.ok()) return;
    g_DeviceWidth = m_gl.width();
    g_DeviceHeight = m_gl.height();
    m_open = GR_D3D_Init(nullptr, m_gl.width(), m_gl.height(), 0) && g_GraphicsInitialised;
}

DeviceOn::~DeviceOn()
{
    GR_D3D_End();
    g_States.Reset();
    g_RenderTargetActive = 1;
    g_bManualClear = false;
}

}  // namespace test_support
