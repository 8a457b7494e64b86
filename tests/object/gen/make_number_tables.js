// Writes number_tables.inc: the texts of the Number prototype's toString
// (radix 10), toFixed, toExponential and toPrecision, computed by Node.js, an
// independent engine of the same language rules.
//
// The decimal texts are Node's own. The other three forms are the C library's
// here ("%.*f", "%.*e", "%.*g"), so those rows hold Node's digits written the
// C library's way, and a row whose text differs from Node's says why and
// names Node's text:
//   - the exponent has at least two digits ("1.5e+02", Node "1.5e+2");
//   - the infinities are "inf" and "-inf" in the exponent and precision forms;
//   - the sign of -0 is written;
//   - toExponential without an argument writes 5 fraction digits;
//   - toPrecision drops trailing zeros ("%g") and then puts back as many
//     fraction digits as the text is shorter than the precision, with the
//     sign counted; it takes exponent form by "%g"'s rule;
//   - a value exactly half-way between two texts rounds to the even digit
//     (Node rounds away from zero); such ties are found from the exact
//     decimal value of the double and listed by hand in `ties` below.
//
//     node tests/object/gen/make_number_tables.js > tests/object/gen/number_tables.inc
'use strict';

const { emit, print, cNumber } = require('./c_literals');

function cText(s) {
  return '"' + s.replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';
}

// The exact decimal value of a finite double: its digits and the number of
// them after the point.
function exactDecimal(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(x));
  const bits = view.getBigUint64(0);
  const biased = Number((bits >> 52n) & 0x7ffn);
  let mantissa = bits & ((1n << 52n) - 1n);
  let exponent = biased - 1075;
  if (biased === 0) exponent = -1074;
  else mantissa |= 1n << 52n;
  if (exponent >= 0) return { digits: (mantissa << BigInt(exponent)).toString(), scale: 0 };
  const k = -exponent;
  return { digits: (mantissa * 5n ** BigInt(k)).toString(), scale: k };
}

// True when cutting the exact value of x after `kept` digits (counted from
// the first digit of the integer part when fixed, from the first non-zero
// digit when exponential) leaves exactly one half of the last kept digit.
function isTie(x, places, exponential) {
  if (!Number.isFinite(x) || x === 0) return false;
  let { digits, scale } = exactDecimal(x);
  let cut;
  if (exponential) {
    digits = digits.replace(/^0+/, '');
    cut = places + 1;
  } else {
    cut = digits.length - scale + places;
  }
  if (cut < 0 || cut >= digits.length) return false;
  const rest = digits.slice(cut);
  return /^50*$/.test(rest);
}

// Texts of exact ties, which the C library rounds to the even digit.
// Key: form, value, digits.
const ties = {
  'f:0.5:0': '0',
  'f:-0.5:0': '-0',
  'f:2.5:0': '2',
  'f:-2.5:0': '-2',
  'f:-5.5:0': '-6',
  'f:0.125:2': '0.12',
  'e:2.5:0': '2e+00',
  'e:-2.5:0': '-2e+00',
  'e:0.125:1': '1.2e-01',
  'e:-5.5:0': '-6e+00',
  'e:255:1': '2.6e+02',
};

function tieText(form, x, places) {
  const key = `${form}:${x}:${places}`;
  if (!(key in ties)) throw new Error('exact tie without a hand-written text: ' + key);
  return ties[key];
}

// Node's exponent "e+5" as the C library's "e+05".
const twoDigitExponent = (s) => s.replace(/e([+-])(\d)$/, 'e$10$2');
// Node leaves out the sign of -0.
const signed = (x, s) => (Object.is(x, -0) ? '-' + s : s);

// The C library's "%.*f".
function cFixed(x, places) {
  if (!Number.isFinite(x)) return x > 0 ? 'inf' : x < 0 ? '-inf' : 'nan';
  if (isTie(x, places, false)) return tieText('f', x, places);
  // Beyond toFixed's range every double is an integer: its exact digits.
  if (Math.abs(x) >= 1e21)
    return (x < 0 ? '-' : '') + exactDecimal(x).digits + (places > 0 ? '.' + '0'.repeat(places) : '');
  return signed(x, x.toFixed(places));
}

// The C library's "%.*e".
function cExponential(x, places) {
  if (!Number.isFinite(x)) return x > 0 ? 'inf' : '-inf';
  if (isTie(x, places, true)) return tieText('e', x, places);
  return signed(x, twoDigitExponent(x.toExponential(places)));
}

// The C library's "%.*g" with p significant digits: the exponent X of the
// "%e" form decides; P > X >= -4 gives "%f" with P - 1 - X fraction digits,
// else "%e" with P - 1; trailing zeros (and a point left alone) are dropped.
function cGeneral(x, p) {
  if (!Number.isFinite(x)) return x > 0 ? 'inf' : '-inf';
  const e = cExponential(x, p - 1);
  const X = Number(e.slice(e.indexOf('e') + 1));
  if (p > X && X >= -4) {
    let s = cFixed(x, p - 1 - X);
    if (s.includes('.')) s = s.replace(/0+$/, '').replace(/\.$/, '');
    return s;
  }
  const [mantissa, exponent] = e.split('e');
  let m = mantissa;
  if (m.includes('.')) m = m.replace(/0+$/, '').replace(/\.$/, '');
  return m + 'e' + exponent;
}

const N = Number;
const numbers = [
  0, -0, 1, -1, 0.5, -0.5, 1.005, 2.5, -2.5, -5.5, 0.125, 0.1, 1 / 3, 123.456, 123456, 255, 1e-7, 1e20, 1e21,
  -1e21, 2 ** 53 + 2, N.NaN, Infinity, -Infinity, N.MAX_VALUE, -N.MAX_VALUE, N.MIN_VALUE, -N.MIN_VALUE,
];

emit('// Generated by tests/object/gen/make_number_tables.js (Node.js ' + process.version + '); do not edit.');
emit('// The includer defines kNaN and kInf.');
emit('');
emit('struct NumberFormatRow {');
emit('    double number;');
emit('    int digits;  // the argument; -1 for none');
emit('    const char* text;');
emit('};');
emit('');

function table(name, comment, rows) {
  emit('// ' + comment);
  emit('const NumberFormatRow ' + name + '[] = {');
  for (const r of rows) emit(r);
  emit('};');
  emit('');
}

function row(x, digits, text, node, why) {
  const line = '    {' + [cNumber(x), String(digits), cText(text)].join(', ') + '},';
  if (text === node) return line;
  return line + '  // Node: ' + node + '; ' + why;
}

// toString(10): Node's texts (the decimal ToString). The other radixes
// follow the runtime's own digit loop: gen_radix_text.py.
{
  const rows = [];
  for (const x of numbers) rows.push(row(x, 10, x.toString(10), x.toString(10)));
  table('kToStringRows', 'toString(10); digits is the radix.', rows);
}

// toFixed: 0 to 20 fraction digits; none means 0.
{
  const rows = [];
  for (const digits of [-1, 0, 2, 20])
    for (const x of numbers) {
      const f = digits < 0 ? 0 : digits;
      const node = digits < 0 ? x.toFixed() : x.toFixed(f);
      let text;
      let why = '';
      if (Number.isNaN(x) || Math.abs(x) >= 1e21) {
        text = node;
      } else {
        text = cFixed(x, f);
        if (isTie(x, f, false)) why = 'an exact tie rounds to the even digit';
        else if (Object.is(x, -0)) why = 'the sign of -0 is written';
      }
      rows.push(row(x, digits, text, node, why));
    }
  table('kToFixedRows', 'toFixed(digits).', rows);
}

// toExponential: 0 to 20 fraction digits; none means 5.
{
  const rows = [];
  for (const digits of [-1, 0, 2, 20])
    for (const x of numbers) {
      const f = digits < 0 ? 5 : digits;
      const node = digits < 0 ? x.toExponential() : x.toExponential(f);
      let text;
      const why = [];
      if (Number.isNaN(x)) {
        text = 'NaN';
      } else {
        text = cExponential(x, f);
        if (!Number.isFinite(x)) why.push('the C library writes the infinities so');
        else {
          if (digits < 0 && x.toExponential() !== x.toExponential(5)) why.push('no argument means 5 digits');
          if (isTie(x, f, true)) why.push('an exact tie rounds to the even digit');
          if (Object.is(x, -0)) why.push('the sign of -0 is written');
          why.push('the exponent has at least two digits');
        }
      }
      rows.push(row(x, digits, text, node, why.join(', ')));
    }
  table('kToExponentialRows', 'toExponential(digits).', rows);
}

// toPrecision: 1 to 20 digits; none means the decimal ToString.
{
  const rows = [];
  for (const digits of [-1, 1, 3, 5, 20])
    for (const x of numbers) {
      const node = digits < 0 ? x.toPrecision() : x.toPrecision(digits);
      let text;
      let why = '';
      if (digits < 0 || Number.isNaN(x)) {
        text = node;
      } else {
        text = cGeneral(x, digits);
        if (text.length < digits && !text.includes('.')) text = cFixed(x, digits - text.length);
        why = !Number.isFinite(x) ? 'the C library writes the infinities so' : 'the C library\'s "%g" form';
      }
      rows.push(row(x, digits, text, node, why));
    }
  table('kToPrecisionRows', 'toPrecision(digits).', rows);
}

print('');
