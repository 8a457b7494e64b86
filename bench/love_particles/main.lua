-- The update of BM_ParticleUpdate (bench/bench_particles.cpp) in the peer
-- runtime: one particle system of N live particles (none dies during the
-- run, none is emitted), updated over and over without drawing, and the
-- time per particle per update printed. The settings follow ours as far as
-- the peer's particle rules allow, at 60 updates a second: a 256 x 256
-- region, speed 0.5 .. 1.5 px a step (30 .. 90 px/s) in any direction,
-- gravity 0.01 px a step squared downward (36 px/s^2), size over life,
-- three colours over life with alpha 1, 0.8, 0, a random start rotation and
-- a spin of 1 .. 3 degrees a step. Output lines:
--   particles N updates U ns_per_particle X
--   love bench/love_particles [--count 100000] [--updates 300] [--warmup 10]

local function parse(args)
    local o = { count = 100000, updates = 300, warmup = 10 }
    local i = 1
    while i <= #args do
        local key = args[i]:match("^%-%-(%a+)$")
        local value = tonumber(args[i + 1] or "")
        if not (key and o[key] and value and value >= 1) then
            io.stderr:write("usage: love bench/love_particles [--count N] [--updates U] [--warmup W]\n")
            return nil
        end
        o[key] = math.floor(value)
        i = i + 2
    end
    return o
end

local function makeSystem(count)
    local data = love.image.newImageData(4, 4)
    data:mapPixel(function() return 1, 1, 1, 1 end)
    local ps = love.graphics.newParticleSystem(love.graphics.newImage(data), count)
    local step = 1 / 60
    local deg = math.pi / 180
    ps:setPosition(128, 128)
    ps:setEmissionArea("uniform", 128, 128)
    ps:setEmissionRate(0)
    ps:setParticleLifetime(1000000 * step, 1000000 * step)
    ps:setSpeed(0.5 / step, 1.5 / step)
    ps:setDirection(0)
    ps:setSpread(2 * math.pi)
    ps:setLinearAcceleration(0, 0.01 / (step * step), 0, 0.01 / (step * step))
    ps:setSizes(0.05, 0.1)
    ps:setSizeVariation(1)
    ps:setColors(0, 0, 1, 1, 0, 1, 1, 0.8, 1, 1, 1, 0)
    ps:setRotation(0, 2 * math.pi)
    ps:setSpin(1 * deg / step, 3 * deg / step)
    ps:setRelativeRotation(false)
    ps:emit(count)
    return ps
end

function love.run()
    local o = parse(love.arg.parseGameArguments(arg))
    if not o then return function() return 2 end end
    local ps = makeSystem(o.count)
    local dt = 1 / 60
    for _ = 1, o.warmup do ps:update(dt) end
    local live = ps:getCount()
    -- Process CPU time, the clock of the runner's side (a loaded machine
    -- stretches wall time, not this).
    local start = os.clock()
    for _ = 1, o.updates do ps:update(dt) end
    local elapsed = os.clock() - start
    if ps:getCount() ~= live or live ~= o.count then
        io.stderr:write(string.format("love_particles: %d live particles, %d wanted\n", ps:getCount(), o.count))
        return function() return 1 end
    end
    io.write(string.format("particles %d updates %d ns_per_particle %.2f\n", o.count, o.updates,
        elapsed * 1e9 / (o.updates * o.count)))
    io.flush()
    return function() return 0 end
end
