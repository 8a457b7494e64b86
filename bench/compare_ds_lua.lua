-- The map work of bench_ds.cpp in Lua 5.4 tables: 1,000,000 adds and then
-- 1,000,000 finds, with text keys "key0".."key999999" and with the real
-- keys i * 1.5 + 0.25 (not whole numbers, so they live in the hash part as
-- the runner's keys do). Each case runs 3 times; the best time is printed.
local N = 1000000

local function best(run)
  local fastest = math.huge
  for _ = 1, 3 do
    local t0 = os.clock()
    run()
    fastest = math.min(fastest, os.clock() - t0)
  end
  return fastest
end

local function case(name, keys)
  local t
  local add = best(function()
    t = {}
    for i = 1, N do
      local k = keys[i]
      if t[k] == nil then t[k] = 1.0 end -- ds_map_add adds only absent keys
    end
  end)
  local sum = 0
  local find = best(function()
    for i = 1, N do sum = sum + t[keys[i]] end
  end)
  print(string.format("lua %-12s add %8.1f ms  find %8.1f ms", name, add * 1000, find * 1000))
end

local text, real = {}, {}
for i = 1, N do
  text[i] = "key" .. (i - 1)
  real[i] = (i - 1) * 1.5 + 0.25
end
case("text keys", text)
case("real keys", real)
