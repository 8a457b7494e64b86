-- The same scene as bench/bench_sprite_scene.cpp, drawn by the peer runtime:
-- N moving 32 x 32 soft-edged sprites, each drawn with its own call, the
-- window cleared and presented every frame; frame time from one present to
-- the next after a warm-up, CPU time of the whole process over the same
-- frames and of the main thread apart. Same options and the same output
-- lines:
--   love bench/love_sprites [--counts 5000,12000,13000] [--find60] [--warmup 30] [--frames 120]
--   love bench/love_sprites --empty     (clears and presents until closed)

local ffi = require("ffi")
ffi.cdef [[
struct bench_timespec { long tv_sec; long tv_nsec; };
int clock_gettime(int clock, struct bench_timespec* t);
]]
local CLOCK_THREAD_CPUTIME_ID = 3

local W, H, S = 1280, 720, 32

-- CPU time of the calling thread, in milliseconds.
local function threadCpuMs()
    local t = ffi.new("struct bench_timespec")
    ffi.C.clock_gettime(CLOCK_THREAD_CPUTIME_ID, t)
    return tonumber(t.tv_sec) * 1000 + tonumber(t.tv_nsec) / 1e6
end
local BUDGET_MS = 1000 / 60

local function parse(args)
    local o = { counts = { 5000, 12000, 13000 }, find60 = false, warmup = 30, frames = 120, empty = false }
    local i = 1
    while i <= #args do
        local a = args[i]
        if a == "--find60" then
            o.find60 = true
        elseif a == "--empty" then
            o.empty = true
        elseif a == "--counts" and args[i + 1] then
            o.counts = {}
            for n in args[i + 1]:gmatch("[^,]+") do o.counts[#o.counts + 1] = tonumber(n) end
            i = i + 1
        elseif (a == "--warmup" or a == "--frames") and tonumber(args[i + 1] or "") then
            o[a:sub(3)] = tonumber(args[i + 1])
            i = i + 1
        else
            io.stderr:write("usage: love bench/love_sprites [--counts N,N,...] [--find60] [--warmup F] [--frames F]\n")
            return nil
        end
        i = i + 1
    end
    return o
end

-- The scene's random numbers: the same 32-bit generator as the runner's.
local state
local function rand()
    state = (state * 1664525 + 1013904223) % 4294967296
    return state / 4294967296
end

local function softDisc()
    local data = love.image.newImageData(S, S)
    data:mapPixel(function(x, y)
        local dx, dy = x + 0.5 - S / 2, y + 0.5 - S / 2
        local a = math.min(math.max((S / 2 - math.sqrt(dx * dx + dy * dy)) / 4, 0), 1)
        return 1, 200 / 255, 80 / 255, math.floor(a * 255 + 0.5) / 255
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    return image
end

local function movers(count)
    state = 12345
    local xs, ys, vxs, vys = {}, {}, {}, {}
    for i = 1, count do
        xs[i] = rand() * (W - S)
        ys[i] = rand() * (H - S)
        vxs[i] = (rand() - 0.5) * 240
        vys[i] = (rand() - 0.5) * 240
    end
    return { n = count, x = xs, y = ys, vx = vxs, vy = vys }
end

local function frame(image, m)
    local dt = 1 / 60
    local xs, ys, vxs, vys = m.x, m.y, m.vx, m.vy
    for i = 1, m.n do
        xs[i] = xs[i] + vxs[i] * dt
        ys[i] = ys[i] + vys[i] * dt
        if xs[i] < 0 or xs[i] > W - S then vxs[i] = -vxs[i] end
        if ys[i] < 0 or ys[i] > H - S then vys[i] = -vys[i] end
    end
    love.event.pump()
    for name in love.event.poll() do
        if name == "quit" then os.exit(0) end
    end
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    local draw = love.graphics.draw
    for i = 1, m.n do draw(image, xs[i], ys[i]) end
    love.graphics.present()
end

local function measure(image, count, o)
    local m = movers(count)
    for _ = 1, o.warmup do frame(image, m) end
    local times = {}
    local cpu0 = os.clock()
    local main0 = threadCpuMs()
    local start = love.timer.getTime()
    local last = start
    for i = 1, o.frames do
        frame(image, m)
        local now = love.timer.getTime()
        times[i] = (now - last) * 1000
        last = now
    end
    local cpu = (os.clock() - cpu0) * 1000 / o.frames
    local main = (threadCpuMs() - main0) / o.frames
    table.sort(times)
    local n = #times
    local median = n % 2 == 1 and times[(n + 1) / 2] or (times[n / 2] + times[n / 2 + 1]) / 2
    return median, (last - start) * 1000 / o.frames, cpu, main
end

local function report(count, median, mean, cpu, main)
    io.write(string.format("sprites %d frame_ms %.2f mean_ms %.2f cpu_ms %.2f main_ms %.2f\n", count, median, mean,
        cpu, main))
    io.flush()
end

function love.run()
    local o = parse(love.arg.parseGameArguments(arg))
    if not o then return function() return 2 end end
    if o.empty then
        return function()
            love.event.pump()
            for name in love.event.poll() do
                if name == "quit" then return 0 end
            end
            love.graphics.clear(0, 0, 0, 1)
            love.graphics.present()
        end
    end
    local image = softDisc()
    io.write(string.format("love window %dx%d\n", W, H))
    for _, count in ipairs(o.counts) do report(count, measure(image, count, o)) end
    if o.find60 then
        local lo, hi = 0, 2000
        while measure(image, hi, o) <= BUDGET_MS and hi < 1000000 do
            lo, hi = hi, hi * 2
        end
        while hi - lo > 100 do
            local mid = math.floor((lo + hi) / 200) * 100
            local median, mean, cpu, main = measure(image, mid, o)
            report(mid, median, mean, cpu, main)
            if median <= BUDGET_MS then lo = mid else hi = mid end
        end
        io.write(string.format("sprites_at_60fps %d\n", lo))
    end
    io.flush()
    return function() return 0 end
end
