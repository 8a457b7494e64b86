// The Node.js side of bench/compare_js_node.sh: the same work as
// bench_js_objects (JSON.parse and JSON.stringify of the same 1 MB
// document, 10,000 appends through String.prototype.concat called on the
// empty string, new String(s).length of a 256 KB text) and bench_vm (10,000 appends with +, the text's length read
// at the end or after every append, and 100,000 numbers copied and sorted
// with a comparator). Prints one line
// per figure: name and milliseconds per run, the mean over at least half a
// second of runs after one warm-up run.
'use strict';

function makeDocument() {
  const records = [];
  let size = 1;
  for (let i = 0; size < (1 << 20); ++i) {
    const r = { id: i, name: 'item-' + i, x: i * 0.25, flags: [i % 2, i % 3, i % 5],
                pos: { x: i % 640, y: i % 480 }, label: 'abcdefghij' };
    records.push(r);
    size += JSON.stringify(r).length + (i > 0 ? 1 : 0);
  }
  return JSON.stringify(records);
}

function time(name, work) {
  work();
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  do {
    work();
    ++runs;
    elapsed = process.hrtime.bigint() - start;
  } while (elapsed < 500000000n);
  console.log(name, Number(elapsed) / 1e6 / runs);
}

const text = makeDocument();
let sink = 0;
time('json_parse', () => { sink += JSON.parse(text).length; });
const value = JSON.parse(text);
time('json_stringify', () => { sink += JSON.stringify(value).length; });

// 100,000 whole numbers: x = x * 1103515245 + 12345 modulo 2^31 (exact in
// doubles: the product stays below 2^62, and BigInt keeps it exact).
const numbers = new Array(100000);
let x = 1n;
for (let i = 0; i < numbers.length; ++i) {
  x = (x * 1103515245n + 12345n) % 2147483648n;
  numbers[i] = Number(x);
}
time('array_sort_comparator', () => { sink += numbers.slice().sort((a, b) => a - b)[0]; });

time('string_append', () => {
  let s = '';
  for (let i = 0; i < 10000; ++i) s = s + 'abcdefgh';
  sink += s.length;
});
time('string_append_read_length', () => {
  let s = '';
  let n = 0;
  for (let i = 0; i < 10000; ++i) {
    s = s + 'abcdefgh';
    n += s.length;
  }
  sink += n;
});

time('string_concat', () => {
  let s = '';
  for (let i = 0; i < 10000; ++i) s = ''.concat(s, 'abcdefgh');
  sink += s.length;
});
let longText = '';
for (let i = 0; i < 256 * 1024; ++i) longText += String.fromCharCode(97 + (i % 26));
time('string_wrapper_256k', () => { sink += new String(longText).length; });
if (sink === 42) console.log('');
