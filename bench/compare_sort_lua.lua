-- The Lua 5.4 side of bench/compare_sort_lua.sh: bench_vm's
-- BM_VMSortComparator. The same 100,000 whole numbers (x = x * 1103515245 +
-- 12345 modulo 2^31 from x = 1) are copied into a fresh table
-- and sorted with table.sort and a Lua comparator; the copy is inside the
-- timing, as on our side. Prints the mean CPU time of one run over at least
-- half a second of runs after one warm-up run:
--   BM_VMSortComparator <ms>
local N = 100000
local numbers = {}
local x = 1
for i = 1, N do
  x = (x * 1103515245 + 12345) % 2147483648
  numbers[i] = x + 0.0
end

local function run()
  local t = table.move(numbers, 1, N, 1, {})
  table.sort(t, function(a, b) return a < b end)
  return t[1]
end

local sink = run()
local runs, t0 = 0, os.clock()
repeat
  sink = sink + run()
  runs = runs + 1
until os.clock() - t0 >= 0.5
print(string.format("BM_VMSortComparator %.3f", (os.clock() - t0) * 1000 / runs))
