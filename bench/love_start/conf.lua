-- Ashen Drift's window (1280 x 720), with the modules its assets need.
function love.conf(t)
    t.identity = "start_assets"
    t.window.title = "Ashen Drift"
    t.window.width = 1280
    t.window.height = 720
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
