-- The work of bench_text_keys on a Lua table: 10^6 text keys
-- "obj_variable_<i>", inserted into an empty table (growth included), then
-- every key looked up in insertion order and in a shuffled order. Prints the
-- best of a few runs as "<case> <ns per key>", in CPU time.
local N = 1000000
local RUNS = tonumber(arg and arg[1]) or 5

local keys = {}
for i = 1, N do keys[i] = "obj_variable_" .. (i - 1) end
local shuffled = {}
for i = 1, N do shuffled[i] = keys[i] end
math.randomseed(3)
for i = N, 2, -1 do
  local j = math.random(i)
  shuffled[i], shuffled[j] = shuffled[j], shuffled[i]
end

local clock = os.clock
local best = { insert = math.huge, inorder = math.huge, shuffled = math.huge }
local check = 0
for _ = 1, RUNS do
  collectgarbage()
  local t0 = clock()
  local t = {}
  for i = 1, N do t[keys[i]] = i end
  local t1 = clock()
  local sum = 0
  for i = 1, N do sum = sum + t[keys[i]] end
  local t2 = clock()
  for i = 1, N do sum = sum + t[shuffled[i]] end
  local t3 = clock()
  check = check + sum
  best.insert = math.min(best.insert, t1 - t0)
  best.inorder = math.min(best.inorder, t2 - t1)
  best.shuffled = math.min(best.shuffled, t3 - t2)
end
assert(check > 0)
local function ns(seconds) return string.format("%.1f", seconds * 1e9 / N) end
print("insert " .. ns(best.insert))
print("get/insertion_order " .. ns(best.inorder))
print("get/shuffled " .. ns(best.shuffled))
