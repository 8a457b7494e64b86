#!/usr/bin/env python3
"""Prints the rows of the texts-and-bools sort table of
tests/data/ds_containers_test.cpp. The list sort's rule is an insertion sort
that swaps a later cell towards the front while the comparison says the
earlier one may not stay ahead (ascending: while it compares greater;
descending: while it does not). The comparison is modelled here on its own:
numbers (reals and bools) by value, apart only beyond 1e-8; texts by their
bytes; a number before a text on the left says less, anything else says
greater, so a bool and a text each say they are the greater. Only lists on
which a stable merge sort would give another order are kept: those are the
lists that must be left to the insertion sort."""
import random

EPS = 1e-8

# (C++ initialiser, kind, value)
POOL = [
    ("Bool(0)", "bool", 0.0), ("Bool(1)", "bool", 1.0),
    ('QXRValue("a")', "text", b"a"), ('QXRValue("b")', "text", b"b"), ('QXRValue("")', "text", b""),
    ("QXRValue(0.5)", "real", 0.5),
]


def compare(a, b):
    (_, ka, va), (_, kb, vb) = a, b
    numbers = ("bool", "real")
    if ka in numbers and kb in numbers:
        d = va - vb
        return 0 if abs(d) <= EPS else (-1 if d < 0 else 1)
    if ka == "text" and kb == "text":
        return (va > vb) - (va < vb)
    return -1 if ka == "real" else 1


def before(ascending):
    return (lambda a, b: compare(a, b) <= 0) if ascending else (lambda a, b: compare(a, b) > 0)


def insertion(cells, ascending):
    order = list(range(len(cells)))
    ok = before(ascending)
    for i in range(1, len(order)):
        j = i
        while j >= 1 and not ok(cells[order[j - 1]], cells[order[j]]):
            order[j - 1], order[j] = order[j], order[j - 1]
            j -= 1
    return order


def merge(cells, ascending):
    order = list(range(len(cells)))
    ok = before(ascending)
    width = 1
    while width < len(order):
        out = []
        for lo in range(0, len(order), 2 * width):
            left, right = order[lo:lo + width], order[lo + width:lo + 2 * width]
            while left and right:
                out.append(left.pop(0) if ok(cells[left[0]], cells[right[0]]) else right.pop(0))
            out += left + right
        order = out
        width *= 2
    return order


rng = random.Random(8)
rows = []
while len(rows) < 12:
    size = rng.randint(3, 9)
    cells = [rng.choice(POOL) for _ in range(size)]
    kinds = {c[1] for c in cells}
    if "bool" not in kinds or "text" not in kinds:
        continue
    if len(rows) < 10 and "real" in kinds:
        continue  # mostly texts and bools alone
    ascending = len(rows) % 2 == 0
    expected = insertion(cells, ascending)
    if expected == merge(cells, ascending):
        continue
    rows.append((cells, ascending, expected))

for cells, ascending, expected in rows:
    print("        {{%s}, %s, {%s}}," % (", ".join(c[0] for c in cells), "true" if ascending else "false",
                                       ", ".join(map(str, expected))))
