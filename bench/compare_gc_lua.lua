-- The steady loop of bench_gc.cpp in Lua 5.4 tables: 100,000 live tables
-- (a tree of four children per node, hung from a global, each node with a
-- number field), and every step 10,000 new tables, of which 100 replace
-- leaves of the tree and the rest are made in linked pairs and dropped.
-- Lua's own incremental collector runs as the tables are made, with its
-- default settings, and each step ends with collectgarbage("step"), the
-- explicit per-step collection. Prints, after 50 warm-up steps, over the
-- given number of steps (default 400):
--   made_per_s <tables made per second>
--   max_gc_pause_ms <longest collectgarbage("step") of a step>
--   mean_gc_pause_ms <its mean>
--   max_step_ms <longest whole step>
local steps = tonumber(arg[1]) or 400
local LIVE, NEW, REPLACED, WARM = 100000, 10000, 100, 50
local clock = os.clock

collectgarbage("incremental")
local nodes = {}
tree = nil
for k = 0, LIVE - 1 do
  local node = { v = k }
  nodes[k] = node
  if k == 0 then
    tree = node
  else
    local parent = nodes[(k - 1) // 4]
    parent["c" .. ((k - 1) % 4)] = node
  end
end

local random = 12345
local function next_random()
  random = (random * 1664525 + 1013904223) % 4294967296
  return random >> 8
end
local names = { [0] = "c0", "c1", "c2", "c3" }

local function make()
  for _ = 1, REPLACED do
    local k = LIVE - 1 - (next_random() % (LIVE // 2))
    local fresh = { v = k }
    nodes[(k - 1) // 4][names[(k - 1) % 4]] = fresh
    nodes[k] = fresh
  end
  for i = REPLACED, NEW - 1, 2 do
    local a = { v = i }
    local b = { v = i + 1 }
    a.c0 = b
  end
end

for _ = 1, WARM do
  collectgarbage("step")
  make()
end

local max_pause, sum_pause, max_step = 0, 0, 0
local started = clock()
for _ = 1, steps do
  local t0 = clock()
  collectgarbage("step")
  local t1 = clock()
  make()
  local t2 = clock()
  local pause = (t1 - t0) * 1000
  if pause > max_pause then max_pause = pause end
  sum_pause = sum_pause + pause
  if (t2 - t0) * 1000 > max_step then max_step = (t2 - t0) * 1000 end
end
local elapsed = clock() - started

print(string.format("made_per_s %.0f", steps * NEW / elapsed))
print(string.format("max_gc_pause_ms %.4f", max_pause))
print(string.format("mean_gc_pause_ms %.4f", sum_pause / steps))
print(string.format("max_step_ms %.4f", max_step))
