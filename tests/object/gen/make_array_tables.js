// Writes array_tables.inc: the Array methods called on small receivers, with
// the result and the receiver afterwards as Node.js gives them. Where the
// runtime's own rules differ (holes closing up in join and concat, other
// items of concat becoming their text, relative starts of indexOf, the
// in-place quicksort that is not stable, an empty reduce, ...), the row holds
// the runtime's values and a one-line comment says why and what Node gives.
//
//     node tests/object/gen/make_array_tables.js > tests/object/gen/array_tables.inc
'use strict';

const { emit, print, cText, cNumber } = require('./c_literals');

// Markers for values Node cannot hold: no value at all (the runtime's unset
// result), and the receiver itself.
const UNSET = { unset: true };
const RECEIVER = { receiver: true };

// Callbacks by name: the test binds each name to a native function object
// that does the same.
let calls = 0;
const callbacks = {
  ascending: (a, b) => a - b,
  descending: (a, b) => b - a,
  halfDifference: (a, b) => (a - b) / 2,
  notANumber: () => NaN,
  throwsOnThirdCall: (a, b) => {
    if (++calls === 3) throw new TypeError('third call');
    return a - b;
  },
  isEven: (x) => x % 2 === 0,
  isPositive: (x) => x > 0,
  double: (x) => x * 2,
  indexColonValue: (x, i) => String(i) + ':' + String(x),
  argumentCount: function () { return arguments.length; },
  joinTwo: (acc, x) => String(acc) + String(x),
  throws: () => { throw new TypeError('callback'); },
  localeTag: () => 'L',
};
const fn = (name) => ({ fn: name });
// A plain object with the given properties (callbacks by name).
const obj = (props) => ({ obj: props });

function resolve(v) {
  if (v && v.fn) return callbacks[v.fn];
  if (v && v.obj) {
    const o = {};
    for (const [k, x] of Object.entries(v.obj)) o[k] = resolve(x);
    o.__form = v;
    return o;
  }
  if (Array.isArray(v)) {
    const a = new Array(v.length);
    for (let i = 0; i < v.length; ++i) if (i in v) a[i] = resolve(v[i]);
    return a;
  }
  return v;
}

function cValue(v) {
  if (v === UNSET) return 'Unset()';
  if (v === RECEIVER) return 'Self()';
  if (v === undefined) return 'U()';
  if (v === null) return 'Z()';
  if (typeof v === 'number') return 'N(' + cNumber(v) + ')';
  if (typeof v === 'string') return 'S(' + cText(v) + ')';
  if (typeof v === 'boolean') return 'B(' + v + ')';
  if (typeof v === 'function') {
    const name = Object.keys(callbacks).find((k) => callbacks[k] === v);
    return 'F(' + cText(name) + ')';
  }
  if (v.fn) return 'F(' + cText(v.fn) + ')';
  if (v.__form) return cValue(v.__form);
  if (v.obj) return 'O({' + Object.entries(v.obj).map(([k, x]) => '{' + cText(k) + ', ' + cValue(x) + '}').join(', ') + '})';
  if (Array.isArray(v)) {
    const items = [];
    for (let i = 0; i < v.length; ++i) items.push(i in v ? cValue(v[i]) : 'H()');
    return 'A({' + items.join(', ') + '})';
  }
  throw new Error('no form for ' + String(v));
}

// The order the runtime's in-place quicksort leaves (middle element as
// pivot, moved to the left end; a comparison counts as less when its
// result is negative), and the error a comparison threw. Used only
// for rows whose order differs from Node's stable sort.
function runtimeSort(array, compare) {
  const a = array.slice();
  const sign = (r) => (r > 0 ? 1 : r < 0 ? -1 : 0);
  const cmp = compare
    ? (x, y) => sign(compare(x, y))
    : (x, y) => {
        if (x === undefined) return 1;
        if (y === undefined) return -1;
        const t = (v) => (v === HOLE ? '[[unknown]]' : String(v));
        return t(x) < t(y) ? -1 : t(x) > t(y) ? 1 : 0;
      };
  const HOLE = {};
  for (let i = 0; i < a.length; ++i) if (!(i in a)) a[i] = HOLE;
  const swap = (i, j) => { const t = a[i]; a[i] = a[j]; a[j] = t; };
  let thrown = null;
  const ranges = [[0, a.length - 1]];
  try {
    while (ranges.length) {
      const [left, right] = ranges.pop();
      if (left >= right) continue;
      swap(left, (left + right) >> 1);
      let last = left;
      for (let i = left + 1; i <= right; ++i) if (cmp(a[i], a[left]) < 0) swap(++last, i);
      swap(left, last);
      ranges.push([last + 1, right], [left, last - 1]);
    }
  } catch (e) {
    thrown = e.constructor.name;
  }
  const result = new Array(a.length);
  for (let i = 0; i < a.length; ++i) if (a[i] !== HOLE) result[i] = a[i];
  return { after: result, thrown };
}

// Each case: the method, the receiver, the arguments and, where the runtime
// differs, `ours` ({result, after, thrown}: the fields that differ) and `why`.
const cases = [
  // toString and join
  { m: 'toString', recv: [1, 'a', true, null, undefined], args: [] },
  { m: 'toString', recv: [1, [2, [3, 4]], []], args: [] },
  { m: 'join', recv: [1, undefined, null, 2], args: [] },
  { m: 'join', recv: [], args: ['-'] },
  { m: 'join', recv: ['a', , 'c'], args: [], ours: { result: 'a,c' }, why: 'a hole closes up: no separator after it' },
  { m: 'join', recv: [, , 'x', , ], args: ['+'], ours: { result: 'x+' }, why: 'a hole closes up: no separator after it' },
  { m: 'join', recv: [1, 2], args: [undefined], ours: { result: '1undefined2' }, why: 'an explicit undefined separator is its text' },
  { m: 'join', recv: [1.5, -0, 'é'], args: [' | '] },
  { m: 'join', recv: [1, 2, 3], args: [0] },
  // toLocaleString: elements with their own toLocaleString
  { m: 'toLocaleString', recv: [obj({ toLocaleString: fn('localeTag') }), undefined, null, obj({ toLocaleString: fn('localeTag') })], args: [] },
  { m: 'toLocaleString', recv: [obj({ toLocaleString: fn('localeTag') }), , obj({ toLocaleString: fn('localeTag') })], args: [], ours: { result: 'L,L' }, why: 'a hole closes up: no separator after it' },
  { m: 'toLocaleString', recv: [obj({ toLocaleString: 5 }), obj({ toLocaleString: fn('localeTag') })], args: [], ours: { result: ',L', thrown: null }, why: 'no toLocaleString function: nothing appended, no TypeError' },
  // concat
  { m: 'concat', recv: [1, 2], args: [[3, 4], [5]] },
  { m: 'concat', recv: [1, , 2], args: [3], ours: { result: [1, 2, '3'] }, why: 'holes close up and other items become their text' },
  { m: 'concat', recv: [], args: [true, null, 'x', [[1, 2]]], ours: { result: ['true', 'null', 'x', [1, 2]] }, why: 'items other than Arrays become their text' },
  // pop and push
  { m: 'pop', recv: [1, 2, 3], args: [] },
  { m: 'pop', recv: [], args: [] },
  { m: 'pop', recv: [1, , ], args: [] },
  { m: 'push', recv: [1], args: [2, 'x', undefined] },
  { m: 'push', recv: [], args: [] },
  { m: 'push', recv: [1, , ], args: [3] },
  // reverse
  { m: 'reverse', recv: [1, 2, 3, 4], args: [] },
  { m: 'reverse', recv: ['a', 'b', 'c'], args: [] },
  { m: 'reverse', recv: [, 2, 3], args: [], ours: { after: [3, 2, undefined], result: RECEIVER }, why: 'a deleted element holds undefined, not a hole' },
  // shift
  { m: 'shift', recv: [1, 2, 3], args: [] },
  { m: 'shift', recv: [], args: [] },
  { m: 'shift', recv: [1, , 3], args: [], ours: { after: [undefined, 3] }, why: 'a deleted element holds undefined, not a hole' },
  // slice
  { m: 'slice', recv: [1, 2, 3, 4, 5], args: [1, 3] },
  { m: 'slice', recv: [1, 2, 3, 4, 5], args: [-2] },
  { m: 'slice', recv: [1, 2, 3, 4, 5], args: [2, -1] },
  { m: 'slice', recv: [1, 2, 3], args: [] },
  { m: 'slice', recv: [1, 2, 3], args: [5, 1] },
  { m: 'slice', recv: [1, 2, 3], args: [1.7, 2.9] },
  { m: 'slice', recv: [1, , 3, , ], args: [0], ours: { result: [1, undefined, 3] }, why: 'a gap fills with undefined; a trailing hole adds no length' },
  // splice
  { m: 'splice', recv: [1, 2, 3, 4, 5], args: [1, 2] },
  { m: 'splice', recv: [1, 2, 3, 4, 5], args: [1, 2, 'a', 'b', 'c'] },
  { m: 'splice', recv: [1, 2, 3], args: [-1, 1, 'z'] },
  { m: 'splice', recv: [1, 2, 3], args: [1, 0, 'x'] },
  { m: 'splice', recv: [1, 2, 3], args: [0, 99] },
  { m: 'splice', recv: [1, 2, 3], args: [1], ours: { result: [], after: [1, 2, 3] }, why: 'an absent deleteCount is 0' },
  // sort
  { m: 'sort', recv: [3, 1, 2], args: [] },
  { m: 'sort', recv: [10, 9, 1, 100], args: [] },
  { m: 'sort', recv: ['b', undefined, 'a', 'c'], args: [] },
  { m: 'sort', recv: [5, 3, 8, 1, 9, 2], args: [fn('ascending')] },
  { m: 'sort', recv: [5, 3, 8, 1, 9, 2], args: [fn('descending')] },
  { m: 'sort', recv: [], args: [fn('ascending')] },
  { m: 'sort', recv: [6e9, -6e9, 0, 3e9, -1], args: [fn('ascending')] },
  { m: 'sort', recv: [0.3, -0.25, 0.1, 0.2, 0.15], args: [fn('ascending')] },
  { m: 'sort', recv: ['b', , 'a', 'z'], args: [], simulate: true, why: 'a hole sorts as its text "[[unknown]]"' },
  { m: 'sort', recv: [2, 3, 1, 4], args: [fn('halfDifference')] },
  { m: 'sort', recv: [4, 1, 3, 2, 5], args: [fn('notANumber')], simulate: true, why: 'every comparison equal: the quicksort still moves its pivots' },
  { m: 'sort', recv: [4, 1, 3, 2, 5], args: [fn('throwsOnThirdCall')], simulate: true, why: 'the sort works in place: swaps made before the throw stay' },
  { m: 'sort', recv: [1, 2], args: [undefined], ours: { thrown: 'TypeError', after: [1, 2] }, why: 'an explicit undefined comparator is no function' },
  { m: 'sort', recv: [1, 2], args: [3] },
  // unshift
  { m: 'unshift', recv: [1, 2], args: [-1, 0] },
  { m: 'unshift', recv: [], args: ['a'] },
  { m: 'unshift', recv: [1, , 3], args: [0] },
  { m: 'unshift', recv: [1], args: [] },
  // indexOf and lastIndexOf
  { m: 'indexOf', recv: [1, 2, 3], args: [2] },
  { m: 'indexOf', recv: [1, 2, 3, 2], args: [2, 2] },
  { m: 'indexOf', recv: [NaN], args: [NaN] },
  { m: 'indexOf', recv: [-0], args: [0] },
  { m: 'indexOf', recv: ['1', 1], args: [1] },
  { m: 'indexOf', recv: [undefined, null], args: [null] },
  { m: 'indexOf', recv: [, undefined], args: [] },
  { m: 'indexOf', recv: [1, 2, 3], args: [3, -1], ours: { result: -1 }, why: 'a negative start finds nothing (no start from the end)' },
  { m: 'indexOf', recv: [], args: [1] },
  { m: 'lastIndexOf', recv: [1, 2, 1], args: [1] },
  { m: 'lastIndexOf', recv: [1, 1], args: [1, 99] },
  { m: 'lastIndexOf', recv: [1, 1], args: [1, -1], ours: { result: -1 }, why: 'a negative start finds nothing (no start from the end)' },
  { m: 'lastIndexOf', recv: [true, false, true], args: [false] },
  // every, some, forEach, map and filter
  { m: 'every', recv: [2, 4, 6], args: [fn('isEven')] },
  { m: 'every', recv: [2, 3, 6], args: [fn('isEven')] },
  { m: 'every', recv: [], args: [fn('isEven')] },
  { m: 'every', recv: [2, , 4], args: [fn('isEven')] },
  { m: 'some', recv: [1, 3, 4], args: [fn('isEven')] },
  { m: 'some', recv: [1, 3], args: [fn('isEven')] },
  { m: 'forEach', recv: [1, 2], args: [fn('double')] },
  { m: 'forEach', recv: [1], args: [fn('throws')] },
  { m: 'map', recv: [1, 2, 3], args: [fn('double')] },
  { m: 'map', recv: [1, , 3, , ], args: [fn('double')] },
  { m: 'map', recv: ['a', 'b'], args: [fn('indexColonValue')] },
  { m: 'map', recv: [7], args: [fn('argumentCount')] },
  { m: 'map', recv: [1, 2], args: [fn('throws')] },
  { m: 'map', recv: [1], args: [] },
  { m: 'filter', recv: [1, 2, 3, 4, , 6], args: [fn('isEven')] },
  { m: 'filter', recv: [-1, 0, 5], args: [fn('isPositive')] },
  { m: 'every', recv: [1], args: [5] },
  // reduce and reduceRight
  { m: 'reduce', recv: ['a', 'b', 'c'], args: [fn('joinTwo')] },
  { m: 'reduce', recv: ['a', 'b'], args: [fn('joinTwo'), '>'] },
  { m: 'reduce', recv: [1], args: [fn('argumentCount'), 0] },
  { m: 'reduce', recv: [], args: [fn('joinTwo'), 'x'] },
  { m: 'reduce', recv: [], args: [fn('joinTwo')], ours: { result: UNSET, thrown: null }, why: 'an empty Array without a start value gives no value, no TypeError' },
  { m: 'reduce', recv: [, 'b', 'c'], args: [fn('joinTwo')], ours: { result: '[[unknown]]bc' }, why: 'the start value is element 0 even when it is a hole' },
  { m: 'reduceRight', recv: ['a', 'b', 'c'], args: [fn('joinTwo')] },
  { m: 'reduceRight', recv: ['a', , 'c'], args: [fn('joinTwo'), '<'] },
  { m: 'reduceRight', recv: [], args: [fn('joinTwo')], ours: { result: UNSET, thrown: null }, why: 'an empty Array without a start value gives no value, no TypeError' },
  { m: 'reduce', recv: [1, 2], args: [fn('throws'), 0] },
];

function render(v, receiver) {
  return v === receiver ? 'Self()' : cValue(v);
}

emit('// Generated by tests/object/gen/make_array_tables.js (Node.js ' + process.version + '); do not edit.');
emit('// The includer defines the value builders (N, S, U, Z, B, H, A, O, F, Unset, Self),');
emit('// kNaN and MethodRow {method, receiver, arguments, result, thrown, after}.');
emit('');
emit('const MethodRow kArrayMethodRows[] = {');
for (const c of cases) {
  calls = 0;
  const receiver = resolve(c.recv);
  const args = c.args.map(resolve);
  let result = UNSET;
  let thrown = null;
  try {
    result = Array.prototype[c.m].apply(receiver, args);
  } catch (e) {
    thrown = e.constructor.name;
  }
  let after = receiver;
  let node = null;
  if (c.simulate) {
    calls = 0;
    const sim = runtimeSort(resolve(c.recv), args[0]);
    node = cValue(receiver) + (thrown ? ' ' + thrown : '');
    after = sim.after;
    thrown = sim.thrown;
    result = thrown ? UNSET : RECEIVER;
  } else if (c.ours) {
    node = (thrown ? thrown : render(result, receiver)) + ' ' + cValue(receiver);
    if ('result' in c.ours) result = c.ours.result;
    if ('after' in c.ours) after = c.ours.after;
    if ('thrown' in c.ours) thrown = c.ours.thrown;
  }
  const fields = [
    cText(c.m),
    cValue(c.recv),
    '{' + c.args.map(cValue).join(', ') + '}',
    thrown ? 'Unset()' : render(result, receiver),
    thrown ? cText(thrown) : 'nullptr',
    cValue(after === receiver ? receiver : after),
  ];
  let comment = '';
  if (c.why || node !== null) comment = '  // ' + (c.why || 'no callback: the argument check throws') + (node !== null ? ' (node: ' + node + ')' : '');
  emit('    {' + fields.join(', ') + '},' + comment);
}
emit('};');
print();
