#!/usr/bin/env python3
"""What GDAL's ogrinfo reads from a DXF or DGN file: the number of line, shape and text
features, and the lines and shapes whose field has the value given, with their ends and
elevation, or with --vertices every vertex of each.

    examples/ogr_check.py contours.dxf Layer=CONTOUR5
    examples/ogr_check.py contours.dgn ColorIndex=1
    examples/ogr_check.py --vertices yard_out.dgn Level=1"""
import re
import subprocess
import sys


def features(path):
    """Each feature ogrinfo lists: its fields and its geometry text."""
    listing = subprocess.run(["ogrinfo", "-ro", "-q", "-al", path], check=True,
                             capture_output=True, text=True).stdout
    for block in re.split(r"\n(?=OGRFeature)", listing)[1:]:
        fields, geometry = {}, ""
        for line in block.splitlines()[1:]:
            field = re.match(r"\s+(\w+) \(\w+(?:\(\w+\))?\) = (.*)", line)
            if field:
                fields[field.group(1)] = field.group(2)
            elif re.match(r"\s+(MULTI)?(LINESTRING|POLYGON|POINT)", line):
                geometry = line.strip()
        yield fields, geometry


def vertices(geometry):
    """The vertices of a geometry text, each a list of its coordinates as numbers."""
    return [[float(c) for c in v.split()] for v in re.findall(r"[-\d.]+(?: [-\d.]+)+", geometry)]


def main():
    arguments = sys.argv[1:]
    every = arguments[:1] == ["--vertices"]
    if every:
        arguments = arguments[1:]
    path, (field, value) = arguments[0], arguments[1].split("=", 1)
    lines, shapes, texts, chosen = 0, 0, 0, []
    for fields, geometry in features(path):
        if "Text" in fields:
            texts += 1
            continue
        if "LINESTRING" in geometry:
            lines += 1
        elif "POLYGON" in geometry:
            shapes += 1
        else:
            continue
        if fields.get(field) == value:
            chosen.append(geometry)
    name = path.rsplit("/", 1)[-1]
    print(f"{name}: {lines} lines, {shapes} shapes, {texts} texts")
    for geometry in chosen:
        points = vertices(geometry)
        first, last = points[0], points[-1]
        z = f" at {first[2]:.3f}" if len(first) > 2 else ""
        kind = "shape" if "POLYGON" in geometry else "line"
        if every:
            print(f"  {kind}{z}: " + ", ".join(f"{p[0]:.3f} {p[1]:.3f}" for p in points))
        else:
            print(f"  {kind}{z}: {first[0]:.3f} {first[1]:.3f} to {last[0]:.3f} {last[1]:.3f}")


if __name__ == "__main__":
    main()
