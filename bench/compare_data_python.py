#!/usr/bin/env python3
"""Python 3's peers of bench_buffer and bench_json, and the table.

Usage: compare_data_python.py JSON_FILE RESULTS...
       compare_data_python.py --cold JSON_FILE
  JSON_FILE  the document both sides decode (written here when missing)
  RESULTS    Google Benchmark JSON outputs of bench_json and bench_buffer
  --cold     prints the milliseconds of CPU time of this process's first
             json.loads of the document and the drop of its result, both timed
Prints, per figure, our time, Python's time and the ratio ours / Python
(milliseconds per run; lower is better, below 1 means faster than Python).
"""
import json
import os
import struct
import sys
import time

COUNT = 10_000_000


def make_document():
    # The same rule as bench_json.cpp's MakeDocument.
    parts = []
    size = len('{"records": [')
    i = 0
    while size < 10 * 1024 * 1024:
        record = ('{"id": %d, "name": "record %d", "score": %d.5, "active": %s, '
                  '"tags": ["t%d", "u%d", null], "pos": {"x": %d, "y": %d.25}, "none": null}'
                  % (i, i, i % 1000, "true" if i % 2 == 0 else "false", i % 7, i % 11, i % 640, i % 480))
        if i > 0:
            record = ", " + record
        parts.append(record)
        size += len(record)
        i += 1
    return '{"records": [' + "".join(parts) + '], "version": 3}'


def buffer_write_read():
    # A growing bytearray, values cycling u8, s16, s32, f32, f64, one
    # struct call each; then read back and summed.
    formats = [struct.Struct("<B"), struct.Struct("<h"), struct.Struct("<i"), struct.Struct("<f"),
               struct.Struct("<d")]
    buf = bytearray(64)
    pos = 0
    for i in range(COUNT):
        s = formats[i % 5]
        if pos + s.size > len(buf):
            buf.extend(bytes(len(buf)))
        s.pack_into(buf, pos, (i % 100) if i % 5 < 3 else i * 0.5)
        pos += s.size
    total = 0.0
    pos = 0
    for i in range(COUNT):
        s = formats[i % 5]
        total += s.unpack_from(buf, pos)[0]
        pos += s.size
    return total


def timed(fn):
    start = time.perf_counter()
    fn()
    return (time.perf_counter() - start) * 1000.0


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 1
    if sys.argv[1] == "--cold":
        text = open(sys.argv[2]).read()
        start = time.process_time()
        doc = json.loads(text)
        del doc
        print("%.3f" % ((time.process_time() - start) * 1000.0))
        return 0
    path = sys.argv[1]
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        with open(path, "w") as f:
            f.write(make_document())
        return 0
    ours = {}
    names = {"BM_JsonDecode10MB": "json decode 10 MB", "BM_JsonEncode10MB": "json encode 10 MB",
             "BM_JsonFree10MB": "json free 10 MB", "BM_BufferWriteRead10M": "buffer write+read 10M"}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for result in sys.argv[2:]:
        try:
            data = json.load(open(result))
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            name = b["name"].split("/")[0]
            if name in names and not b.get("error_occurred"):
                ours[names[name]] = b["real_time"] * scale[b["time_unit"]]

    text = open(path).read()
    doc = json.loads(text)
    theirs = {
        "json decode 10 MB": timed(lambda: json.loads(text)),
        "json encode 10 MB": timed(lambda: json.dumps(doc)),
    }
    # The free alone: the drop of a decoded document's last reference.
    held = [json.loads(text)]
    theirs["json free 10 MB"] = timed(held.clear)
    if "buffer write+read 10M" in ours:
        theirs["buffer write+read 10M"] = timed(buffer_write_read)

    print("%-24s %12s %12s %8s" % ("figure", "ours ms", "python ms", "ratio"))
    for name in ("buffer write+read 10M", "json decode 10 MB", "json free 10 MB", "json encode 10 MB"):
        if name not in ours:
            print("%-24s %12s %12s %8s" % (name, "-", "%.1f" % theirs[name] if name in theirs else "-", "-"))
            continue
        print("%-24s %12.1f %12.1f %8.2f" % (name, ours[name], theirs[name], ours[name] / theirs[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
