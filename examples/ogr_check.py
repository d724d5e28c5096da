#!/usr/bin/env python3
"""What GDAL's ogrinfo reads from a DXF or DGN file: the number of line, shape and text
features, and the lines and shapes whose field has the value given, with their ends and
elevation.

    examples/ogr_check.py contours.dxf Layer=CONTOUR5
    examples/ogr_check.py contours.dgn ColorIndex=1"""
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


def main():
    path, (field, value) = sys.argv[1], sys.argv[2].split("=", 1)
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
        vertices = re.findall(r"[-\d.]+(?: [-\d.]+)+", geometry)
        first, last = vertices[0].split(), vertices[-1].split()
        z = f" at {float(first[2]):.3f}" if len(first) > 2 else ""
        kind = "shape" if "POLYGON" in geometry else "line"
        print(f"  {kind}{z}: {float(first[0]):.3f} {float(first[1]):.3f} to "
              f"{float(last[0]):.3f} {float(last[1]):.3f}")


if __name__ == "__main__":
    main()
