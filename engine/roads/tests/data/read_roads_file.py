#!/usr/bin/env python3
"""Reads a roads file field by field and prints one line per record."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0


def take(fmt):
    global pos
    values = struct.unpack_from("<" + fmt, data, pos)
    pos += struct.calcsize("<" + fmt)
    return values


def name():
    (raw,) = take("17s")
    return raw.split(b"\0")[0].decode("latin-1")


def material(tag):
    flags, factor = take("Id")
    text = name()
    (colour,) = take("h")
    print(f"material{tag} {flags} {factor:g} {text} {colour}")


def shape_entry():
    (group,) = take("i")
    group_name = name()
    kind, count = take("hi")
    print(f"group {group} {group_name} {kind} {count}")
    owner = name()
    (index,) = take("i")
    shape_name = name()
    a1, a2, code, m1, v1, v2, v3 = take("7h")
    (real,) = take("d")
    m3, first, last = take("3h")
    (points,) = take("i")
    mirror, m2 = take("2h")
    print(f"shape {owner} {index} {shape_name} {a1} {a2} {code} {m1} {v1} {v2} {v3} {real:g} "
          f"{m3} {first} {last} {points} {mirror} {m2}")
    if m3 >= 0:
        material(3)
    if code == 3:
        material(1)
    (m2_index,) = take("h")
    print(f"material2 index {m2_index}")
    if m2_index >= 0:
        material(2)
    for _ in range(points):
        g, s, p = take("3i")
        x, y = take("2d")
        flags, length = take("Ii")
        text = data[pos:pos + length].decode("latin-1")
        take(f"{length}s")
        print(f"point {g} {s} {p} {x:g} {y:g} {flags} {length} {text}")


title = take("32s")[0].rstrip(b"\0").decode("latin-1")
version, form = take("hH")
print(f"{title}|{version} {form & 0x7FFF} {form >> 15}")
while pos < len(data):
    if title == "Roads Shape File":
        shape_entry()
        continue
    counts = []
    for lst in (0, 1):
        (count,) = take("i")
        print(f"list {lst} {count}")
        for _ in range(count):
            shape_entry()
    road, roadway, side, index = take("4i")
    (station,) = take("d")
    zone, n0, n1 = take("3i")
    print(f"template {road} {roadway} {side} {index} {station:g} {zone} {n0} {n1} {name()}")
    for _ in range(n0 + n1):
        ids = take("6i")
        (depth,) = take("f")
        group_name, shape_name = name(), name()
        fa, fb = take("HH")
        hal2, val2, w4, w5, w6 = take("5h")
        (attach,) = take("I")
        (offset,) = take("f")
        material_, hal1, seq, node = take("4h")
        (real4,) = take("f")
        phase, kind = take("2h")
        (angle,) = take("f")
        (val1,) = take("h")
        print(f"sit {' '.join(map(str, ids))} {depth:g} {group_name} {shape_name} {fa:#06x} "
              f"{fb:#06x} {hal2} {val2} {w4} {w5} {w6} {attach:#x} {offset:g} {material_} "
              f"{hal1} {seq} {node} {real4:g} {phase} {kind} {angle:g} {val1}")
print(f"end {pos} {len(data)}")
