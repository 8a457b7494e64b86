-- The interpreter cases of bench_vm.cpp in Lua 5.4, under the same names:
--   VMArithLoop:   i = 0; s = 0; while i < 1000000 do s = s + i * 2 - 1; i = i + 1 end
--   VMScriptCalls: fib(22) by recursive calls (57,313 calls)
--   VMInstanceStep: 1,000 instance tables stepped by one function each
--                   (x moved, point distance stored, hp walked by a random
--                   step under clamp; the helpers are functions as the
--                   runner's built-ins are)
--   VMTextAppend: s = s .. "abcdefgh" 10,000 times, then its length
--   VMArrayFillSum: a[i] = i for 10,000 i, then their sum
--   VMMapLookup: a table of 1,000 number keys, 100,000 look-ups summed
-- Both use local variables, as the byte code does. Each case runs 3 times
-- and prints the mean CPU time of one run:
--   <case name> <ms>
local function mean(run)
  local total = 0
  for _ = 1, 3 do
    local t0 = os.clock()
    run()
    total = total + (os.clock() - t0)
  end
  return total / 3
end

local function report(name, seconds)
  print(string.format("%s %.3f", name, seconds * 1000))
end

local sink
report("BM_VMArithLoop", mean(function()
  local i, s = 0, 0
  while i < 1000000 do
    s = s + i * 2 - 1
    i = i + 1
  end
  sink = s
end))

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
report("BM_VMScriptCalls", mean(function() sink = fib(22) end))

local function point_distance(x1, y1, x2, y2)
  local dx, dy = x2 - x1, y2 - y1
  return math.sqrt(dx * dx + dy * dy)
end
local function clamp(v, lo, hi)
  if v < lo then return lo elseif v > hi then return hi end
  return v
end
local function irandom(n) return math.random(0, n) end

local instances = {}
for i = 0, 999 do instances[#instances + 1] = {x = i % 64, y = i // 64, hp = 50, dist = 0} end
local function step(self)
  self.x = self.x + 1
  self.dist = point_distance(self.x, self.y, 100, 100)
  self.hp = clamp(self.hp + irandom(3) - 1, 0, 100)
  return self.hp
end
report("BM_VMInstanceStep", mean(function()
  local s = 0
  for i = 1, #instances do s = s + step(instances[i]) end
  sink = s
end))

report("BM_VMTextAppend", mean(function()
  local s, i = "", 0
  while i < 10000 do
    s = s .. "abcdefgh"
    i = i + 1
  end
  sink = #s
end))

report("BM_VMArrayFillSum", mean(function()
  local a, i = {}, 0
  while i < 10000 do
    a[i] = i
    i = i + 1
  end
  local s = 0
  i = 0
  while i < 10000 do
    s = s + a[i]
    i = i + 1
  end
  sink = s
end))

report("BM_VMMapLookup", mean(function()
  local m, i = {}, 0
  while i < 1000 do
    m[i] = i * 2
    i = i + 1
  end
  local s = 0
  i = 0
  while i < 100000 do
    s = s + m[i % 1000]
    i = i + 1
  end
  sink = s
end))
