#!/usr/bin/env python3
"""The site (site.pts) worked by hand, apart from the engine: the figures of
terrain.expected. The ground is the plane z = 100.53 + 0.02 (E - 1000) + 0.01 (N - 2000)
over the rectangle E 1000..1435, N 2000..2285, which any triangulation of the grid
reproduces exactly."""
columns, rows, spacing = 30, 20, 15.0
e0, n0, e1, n1 = 1000.0, 2000.0, 1000.0 + 29 * spacing, 2000.0 + 19 * spacing


def z(e, n):
    return 100.53 + 0.02 * (e - e0) + 0.01 * (n - n0)


# A triangulation of n points with h of them on the hull has 2n - 2 - h triangles.
points, hull = columns * rows, 2 * (columns - 1) + 2 * (rows - 1)
print(f"model: {points} points, {2 * points - 2 - hull} triangles")


def ends(level):
    """Where the contour meets the rectangle's edges, from the west or north edge on."""
    found = []
    for n in (n1, n0):  # north and south edges
        e = e0 + (level - z(e0, n)) / 0.02
        if e0 <= e <= e1:
            found.append((e, n))
    for e in (e0, e1):  # west and east edges
        n = n0 + (level - z(e, n0)) / 0.01
        if n0 < n < n1:
            found.append((e, n))
    return sorted(found, key=lambda p: (p[0], -p[1]))


levels = range(101, 113)  # every metre between the lowest and the highest corner
for level in levels:
    (ea, na), (eb, nb) = ends(level)
    length = ((eb - ea) ** 2 + (nb - na) ** 2) ** 0.5
    # One straight segment: one label, at its middle, when it is long enough for it.
    if length > 20:
        print(f"  label {level} at {(ea + eb) / 2:.3f} {(na + nb) / 2:.3f}")
    kind = "major" if level % 5 == 0 else "minor"
    print(f"contour {level:.3f} {kind}: {ea:.3f} {na:.3f} to {eb:.3f} {nb:.3f}")
print(f"{len(levels)} contours, {len(levels) - 1} labels")

# Above the plane 100 everywhere: the volume is the area times the mean thickness, the
# thickness at the rectangle's centre.
area = (e1 - e0) * (n1 - n0)
volume = area * (z((e0 + e1) / 2, (n0 + n1) / 2) - 100)
print(f"above 100.00: area {area:.3f} volume {volume:.3f}; below: area 0.000 volume 0.000")
