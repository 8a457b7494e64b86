// What the make_*_tables.js generators share: the lines they emit, written
// to standard output at the end, and the C++ literals of their rows.
'use strict';

const out = [];
const emit = (line) => out.push(line);

// Writes the emitted lines, one a line, followed by `end`.
const print = (end = '\n') => process.stdout.write(out.join('\n') + end);

// A C string literal of the UTF-8 bytes of s; octal escapes cannot run into
// a following digit the way hexadecimal ones can.
function cText(s) {
  let r = '"';
  for (const b of Buffer.from(s, 'utf8')) {
    if (b === 0x22) r += '\\"';
    else if (b === 0x5c) r += '\\\\';
    else if (b >= 0x20 && b < 0x7f) r += String.fromCharCode(b);
    else r += '\\' + b.toString(8).padStart(3, '0');
  }
  return r + '"';
}

// A C++ double expression for x that reads back as the same double.
function cNumber(x) {
  if (Number.isNaN(x)) return 'kNaN';
  if (x === Infinity) return 'kInf';
  if (x === -Infinity) return '-kInf';
  if (Object.is(x, -0)) return '-0.0';
  const s = String(x);
  return /[.e]/.test(s) ? s : s + '.0';
}

// One initializer row of a table, with an optional one-line comment.
function row(fields, why) {
  return '    {' + fields.join(', ') + '},' + (why ? '  // ' + why : '');
}

module.exports = { emit, print, cText, cNumber, row };
