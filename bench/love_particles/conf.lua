-- The particle update measure of bench/bench_particles.cpp for the peer
-- runtime: a small window (the particle system needs a
-- texture, and textures need the graphics module), no module it does not use.
function love.conf(t)
    t.identity = "particle_update"
    t.window.title = "particle update"
    t.window.width = 256
    t.window.height = 256
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
