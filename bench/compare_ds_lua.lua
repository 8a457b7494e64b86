-- The map work of bench_ds.cpp in Lua 5.4 tables, case by case under the
-- same names: 1,000,000 adds and then 1,000,000 finds, with text keys
-- "key0".."key999999" and with the real keys i * 1.5 + 0.25 (not whole
-- numbers, so they live in the hash part as the runner's keys do).
-- Text keys are found with the very strings they were added with, with new
-- strings "key" .. i made beforehand in a shuffled order, and with the
-- string made for each find (timed too); real keys in order and shuffled.
-- (Lua makes each short string once: a new string of a text already held
-- is that string, hashed and compared when it is made, so the untimed
-- making of the fresh case spares Lua's finds that work; ours hash and
-- compare in the find.) The shuffled order is bench_ds's: Fisher-Yates
-- driven by xorshift64 from the same seed. Each case runs 3 times, as
-- bench_ds runs its cases, and prints the mean CPU time of one run
-- (BM_ScriptMapRealKeyFind is bench_script_builtins' byte-code loop):
--   <case name> <ms>
local N = 1000000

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

local function fill(keys)
  local t = {}
  for i = 1, N do
    local k = keys[i]
    if t[k] == nil then t[k] = 1.0 end -- ds_map_add adds only absent keys
  end
  return t
end

-- 0 .. N - 1 shuffled (Lua's integers wrap and >> shifts in zeros, as the
-- unsigned 64-bit steps of bench_ds do).
local order = {}
for i = 1, N do order[i] = i - 1 end
do
  local x = 88172645463325252
  for i = N - 1, 1, -1 do
    x = x ~ (x << 13)
    x = x ~ (x >> 7)
    x = x ~ (x << 17)
    local j = (x >> 11) % (i + 1)
    order[i + 1], order[j + 1] = order[j + 1], order[i + 1]
  end
end

local text, real = {}, {}
for i = 1, N do
  text[i] = "key" .. (i - 1)
  real[i] = (i - 1) * 1.5 + 0.25
end

local function check(sum, runs)
  if sum ~= N * runs then error("a key was not found") end
end

-- Adds, finds with the very keys, then finds with freshly made keys (see
-- the callers).
local function cases(kind, keys, fresh)
  report("BM_Map" .. kind .. "KeyAdd", mean(function() fill(keys) end))
  local t = fill(keys)
  local sum = 0
  report("BM_Map" .. kind .. "KeyFind", mean(function()
    for i = 1, N do sum = sum + t[keys[i]] end
  end))
  check(sum, 3)
  fresh(t)
  t = nil
  collectgarbage()
end

cases("Text", text, function(t)
  -- New strings "key" .. i in the shuffled order, made before each run
  -- (untimed) as bench_ds makes them.
  local total, sum = 0, 0
  for _ = 1, 3 do
    local made = {}
    for k = 1, N do made[k] = "key" .. order[k] end
    local t0 = os.clock()
    for k = 1, N do sum = sum + t[made[k]] end
    total = total + (os.clock() - t0)
  end
  report("BM_MapTextKeyFindFresh", total / 3)
  check(sum, 3)
  sum = 0
  report("BM_MapTextKeyBuildAndFind", mean(function()
    for k = 1, N do sum = sum + t["key" .. order[k]] end
  end))
  check(sum, 3)
end)
cases("Real", real, function(t)
  local sum = 0
  report("BM_MapRealKeyFindShuffled", mean(function()
    for k = 1, N do sum = sum + t[order[k] * 1.5 + 0.25] end
  end))
  check(sum, 3)
  -- A script's own loop making each key, as bench_script_builtins' byte
  -- code does around its ds_map_find_value calls.
  sum = 0
  report("BM_ScriptMapRealKeyFind", mean(function()
    for i = 0, N - 1 do sum = sum + t[i * 1.5 + 0.25] end
  end))
  check(sum, 3)
end)
