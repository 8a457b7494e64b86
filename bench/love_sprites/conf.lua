-- The sprite scene of bench/bench_sprite_scene.cpp for the peer runtime:
-- a 1280 x 720 window, presented as soon as drawn, no module it does not use.
function love.conf(t)
    t.identity = "sprite_scene"
    t.window.title = "sprite scene"
    t.window.width = 1280
    t.window.height = 720
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
