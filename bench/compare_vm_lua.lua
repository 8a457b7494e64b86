-- The interpreter cases of bench_vm.cpp in Lua 5.4, under the same names:
--   VMArithLoop:   i = 0; s = 0; while i < 1000000 do s = s + i * 2 - 1; i = i + 1 end
--   VMScriptCalls: fib(22) by recursive calls (57,313 calls)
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
