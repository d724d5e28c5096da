#!/usr/bin/env python3
"""The ridge (ridge.pts) worked by hand, apart from the engine: the figures of
terrain.expected. The ground is two planes meeting along the crest, the line from
(E 1000, N 2100) to (E 1320, N 2180) that the breakline follows. With u = (N - 2100) -
(E - 1000) / 4, the distance north of the crest along a northing,

    z = 110.37 + 0.02 (E - 1000) - 0.05 u   north of the crest (u >= 0),
    z = 110.37 + 0.02 (E - 1000) + 0.03 u   south of it (u <= 0),

over the rectangle E 1000..1320, N 2000..2300 levelled on a 20 m grid (272 points). With the breakline no
triangle crosses the crest, so every triangle lies in one plane and the model is the ground
itself: a contour is the plane's level line on each side, and a volume is the planes'
integral over polygons cut from the square. Contours run with the higher ground on their
left. The figures are printed as the example prints them, to 0.001 (the tolerance: each one
is checked to lie at least 1e-6 from a rounding boundary, so the engine's round-off of a
correct result cannot change a digit)."""
import sys
from fractions import Fraction as F

E0, N0, E1, N1, STEP = 1000, 2000, 1320, 2300, 20
PLANE = 105


def u(e, n):
    return (n - 2100) - F(e - E0) / 4


# Each side: its plane as z = a + b (E - 1000) + c (N - 2000), and its outline (the square
# cut by the crest), anticlockwise.
north = (F(11037, 100) + F(5, 100) * 100, F(2, 100) + F(5, 400), F(-5, 100))
south = (F(11037, 100) - F(3, 100) * 100, F(2, 100) - F(3, 400), F(3, 100))
outline = {
    "north": [(1000, 2100), (1320, 2180), (1320, 2300), (1000, 2300)],
    "south": [(1000, 2000), (1320, 2000), (1320, 2180), (1000, 2100)],
}
planes = {"north": north, "south": south}


def z(e, n):
    a, b, c = planes["north" if u(e, n) >= 0 else "south"]
    return a + b * (e - E0) + c * (n - N0)


def exact(value):
    """The value as the example prints it, refused when it lies too near a rounding step."""
    scaled = float(value) * 1000
    assert abs(scaled - int(scaled) - 0.5) > 1e-3, value
    return f"{float(value):.3f}"


def clip(polygon, plane, keep_above, level):
    """The part of a convex polygon where the plane lies above (or below) the level."""
    a, b, c = plane
    height = lambda p: a + b * (p[0] - E0) + c * (p[1] - N0) - level
    out = []
    for i, p in enumerate(polygon):
        q = polygon[(i + 1) % len(polygon)]
        hp, hq = height(p), height(q)
        inside_p = hp >= 0 if keep_above else hp <= 0
        inside_q = hq >= 0 if keep_above else hq <= 0
        if inside_p:
            out.append(p)
        if inside_p != inside_q and hp != hq:
            t = hp / (hp - hq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out


def area(polygon):
    return sum(p[0] * q[1] - q[0] * p[1]
               for p, q in zip(polygon, polygon[1:] + polygon[:1])) / 2


def integral(polygon, plane, level):
    """The integral of (plane - level) over a polygon: its area times the value at its
    centroid."""
    a2 = area(polygon)
    if a2 == 0:
        return F(0)
    cx = sum((p[0] + q[0]) * (p[0] * q[1] - q[0] * p[1])
             for p, q in zip(polygon, polygon[1:] + polygon[:1])) / (6 * a2)
    cy = sum((p[1] + q[1]) * (p[0] * q[1] - q[0] * p[1])
             for p, q in zip(polygon, polygon[1:] + polygon[:1])) / (6 * a2)
    a, b, c = plane
    return a2 * (a + b * (cx - E0) + c * (cy - N0) - level)


def level_line(side, level):
    """The level line's piece on one side: its two ends (where it meets the side's
    outline), or None."""
    a, b, c = planes[side]
    poly = outline[side]
    found = []
    for i, p in enumerate(poly):
        q = poly[(i + 1) % len(poly)]
        hp = a + b * (p[0] - E0) + c * (p[1] - N0) - level
        hq = a + b * (q[0] - E0) + c * (q[1] - N0) - level
        if hp == hq or (hp > 0) == (hq > 0) and hp != 0 and hq != 0:
            continue
        t = hp / (hp - hq)
        if 0 <= t <= 1:
            point = (p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]))
            if point not in found:
                found.append(point)
    return found if len(found) == 2 else None


def on_crest(p):
    return u(*p) == 0 and E0 < p[0] < E1


def oriented(ends, side):
    """The ends in the contour's direction: the higher ground on the left."""
    (x0, y0), (x1, y1) = ends
    _, b, c = planes[side]
    # Left of the direction (dx, dy) is (-dy, dx); uphill is (b, c).
    return ends if -(y1 - y0) * b + (x1 - x0) * c > 0 else [ends[1], ends[0]]


columns, rows = (E1 - E0) // STEP + 1, (N1 - N0) // STEP + 1
if sys.argv[1:] == ["--points"]:
    # The fixture itself: the grid row by row from the south-west corner, its elevations
    # exact to the centimetre.
    print(";A grid levelling of a ridge: 17 by 16 points 20 m apart from (E 1000, N 2000).")
    print(";The crest runs from point 86 (E 1000, N 2100) by 107, 128 and 149 to 170")
    print(";(E 1320, N 2180); ridge_worked.py gives the two planes. Written by")
    print(";examples/data/ridge_worked.py --points.")
    print(";number,northing,easting,elevation,code")
    for j in range(rows):
        for i in range(columns):
            e, n = E0 + STEP * i, N0 + STEP * j
            print(f"{j * columns + i + 1},{n:.3f},{e:.3f},{float(z(e, n)):.3f},GRD")
    sys.exit(0)
lowest = min(z(e, n) for e in (E0, E1) for n in (N0, N1))
highest = z(1320, 2180)
lines = []
for level in range(int(lowest) + 1, int(highest) + 1):
    pieces = {side: level_line(side, level) for side in ("north", "south")}
    pieces = {s: oriented(p, s) for s, p in pieces.items() if p}
    if len(pieces) == 2 and on_crest(pieces["north"][1]) and pieces["north"][1] == pieces["south"][0]:
        # One line over the crest: along the north side to it, on along the south side.
        parts = [pieces["north"], pieces["south"]]
        lines.append((level, parts[0][0], parts[1][1], parts))
    else:
        for side, piece in pieces.items():
            lines.append((level, piece[0], piece[1], [piece]))
lines.sort(key=lambda l: (l[0], float(l[1][0]), float(l[1][1])))


def length(parts):
    return sum(((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in parts)


if sys.argv[1:2] == ["--check"]:
    # The lines of a DXF or DGN file as GDAL reads it (ogr_check.py beside the examples):
    # each one a worked contour, its length within 0.05 m of the contour's, and every
    # vertex on the ridge at its level. A DGN file holds no elevations (a vertex must lie
    # on some whole metre), and its units hold a position to about 0.01 m, under 0.001 m of
    # elevation on these slopes.
    sys.path.insert(0, str(__import__("pathlib").Path(__file__).resolve().parent.parent))
    from ogr_check import features, vertices
    path, found, off = sys.argv[2], 0, []
    wanted = [(level, float(length(parts))) for level, _, _, parts in lines]
    for fields, geometry in features(path):
        if "Text" in fields or "LINESTRING" not in geometry:
            continue
        found += 1
        points = vertices(geometry)
        for x, y, *height in points:
            here = float(z(x, y))
            if abs(here - (height[0] if height else round(here))) > 0.001:
                off.append(f"  vertex {x:.3f} {y:.3f} lies at {here:.3f}")
        level = round(float(z(*points[0][:2])))
        # A line's parts (of a DGN complex chain) may meet: their common ends add nothing.
        got = sum(((q[0] - p[0]) ** 2 + (q[1] - p[1]) ** 2) ** 0.5 for p, q in zip(points, points[1:]))
        match = [w for w in wanted if w[0] == level and abs(w[1] - got) < 0.05]
        if match:
            wanted.remove(match[0])
        else:
            off.append(f"  a line at {level} of length {got:.3f} is no worked contour")
    off += [f"  no line for the contour at {level} of length {got:.3f}" for level, got in wanted]
    name = path.rsplit("/", 1)[-1]
    print(f"{name}: the {found} lines are the worked contours, every vertex on the ridge" if not off
          else f"{name}:\n" + "\n".join(off[:10]))
    sys.exit(0)
points = columns * rows
hull = 2 * (columns - 1) + 2 * (rows - 1)
# A triangulation of n points with h of them on the hull has 2n - 2 - h triangles.
print(f"model: {points} points, {2 * points - 2 - hull} triangles")

for level, start, end, parts in lines:
    kind = "major" if level % 5 == 0 else "minor"
    print(f"contour {level:.3f} {kind}: {exact(start[0])} {exact(start[1])} to "
          f"{exact(end[0])} {exact(end[1])}, length {exact(length(parts))}")
print(f"{len(lines)} contours")

above = below = area_above = area_below = 0
for side in ("north", "south"):
    up = clip(outline[side], planes[side], True, PLANE)
    down = clip(outline[side], planes[side], False, PLANE)
    if len(up) >= 3:
        above += integral(up, planes[side], PLANE)
        area_above += area(up)
    if len(down) >= 3:
        below -= integral(down, planes[side], PLANE)
        area_below += area(down)
print(f"above {PLANE:.2f}: area {exact(area_above)} volume {exact(above)}; "
      f"below: area {exact(area_below)} volume {exact(below)}")
