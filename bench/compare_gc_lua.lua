-- The loop of bench_gc_pause.cpp in Lua 5.4 tables, at a given number of
-- live tables: a tree of four children per node hung from a global, each
-- node with a number field; every step ends the previous one's work with
-- collectgarbage("step") and then makes 10,000 tables, of which 100 replace
-- leaves of the tree and the rest are made in linked pairs and dropped.
-- Lua's incremental collector, with its default settings, also works while
-- the tables are made: that work shows in the whole step, not in the step
-- call. Usage: lua5.4 compare_gc_lua.lua <live> [steps]. Prints,
-- after 50 warm-up steps:
--   made_per_s <tables made per second>
--   max_gc_pause_ms / p99_gc_pause_ms <collectgarbage("step") of a step>
--   max_step_ms / p99_step_ms <the whole step>
local LIVE = tonumber(arg[1]) or 100000
local steps = tonumber(arg[2]) or 200
local NEW, REPLACED, WARM = 10000, 100, 50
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
    nodes[(k - 1) // 4]["c" .. ((k - 1) % 4)] = node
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

local pauses, whole = {}, {}
local started = clock()
for s = 1, steps do
  local t0 = clock()
  collectgarbage("step")
  local t1 = clock()
  make()
  local t2 = clock()
  pauses[s] = (t1 - t0) * 1000
  whole[s] = (t2 - t0) * 1000
end
local elapsed = clock() - started

-- The value below which 99% of the figures lie (nearest rank).
local function p99(t)
  local sorted = {}
  for i = 1, #t do sorted[i] = t[i] end
  table.sort(sorted)
  return sorted[math.max(1, math.ceil(0.99 * #sorted))]
end
local function max(t)
  local m = 0
  for i = 1, #t do if t[i] > m then m = t[i] end end
  return m
end

print(string.format("made_per_s %.0f", steps * NEW / elapsed))
print(string.format("max_gc_pause_ms %.4f", max(pauses)))
print(string.format("p99_gc_pause_ms %.4f", p99(pauses)))
print(string.format("max_step_ms %.4f", max(whole)))
print(string.format("p99_step_ms %.4f", p99(whole)))
-- One thread: the process's clock is the game thread's.
print(string.format("main_max_gc_pause_ms %.4f", max(pauses)))
print(string.format("main_p99_gc_pause_ms %.4f", p99(pauses)))
print(string.format("main_max_step_ms %.4f", max(whole)))
