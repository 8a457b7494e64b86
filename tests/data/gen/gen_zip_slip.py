#!/usr/bin/env python3
"""Archive for tests/data/zip_builtin_test.cpp with entries that try to leave
the folder they are extracted into.

The `zip` tool refuses to store such names, so Python's zipfile writes
../data/zip_slip.zip: one harmless entry "ok.txt" and three hostile ones
("../escape.txt", "/tmp/zip_slip_absolute.txt", "a/../../escape2.txt").
Deterministic: fixed entry times, stored without compression.
"""
import os
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "zip_slip.zip")

ENTRIES = [
    ("ok.txt", b"fine"),
    ("../escape.txt", b"escaped"),
    ("/tmp/zip_slip_absolute.txt", b"absolute"),
    ("a/../../escape2.txt", b"escaped too"),
]


def main():
    with zipfile.ZipFile(OUT, "w", zipfile.ZIP_STORED) as archive:
        for name, data in ENTRIES:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.create_system = 3  # Unix
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
