#!/usr/bin/env python3
"""The site road (road.c) worked apart from the engine: the figures of road.expected.

The ground is the site's plane z = 100.53 + 0.02 (E - 1000) + 0.01 (N - 2000). The
alignment runs east from (1060, 2080) to the PI (1250, 2080) and on to (1400, 2230): a
45-degree left turn by a clothoid of 30, an arc of radius 100 and a clothoid of 30. The
profile rises 2 % to the PVI at 200 (108.000) and falls 1 % after it, with a parabola of
100. Each side: a lane of 3.5 falling 2 %, then a 1:2 slope to the ground, down in fill and
up in cut. Sections every 20 m square to the alignment; volumes by average end areas with
the curvature correction (Pappus) on the curve."""
import math


def add(*vectors):
    return tuple(sum(c) for c in zip(*vectors))


def scale(k, v):
    return (k * v[0], k * v[1])


def norm(v):
    return math.hypot(v[0], v[1])

R, LS, DELTA = 100.0, 30.0, math.radians(45)
A, PI, B = (1060.0, 2080.0), (1250.0, 2080.0), (1400.0, 2230.0)
AHEAD = scale(1 / norm(add(B, scale(-1, PI))), add(B, scale(-1, PI)))
EAST = (1.0, 0.0)


def plane(p):
    return 100.53 + 0.02 * (p[0] - 1000) + 0.01 * (p[1] - 2000)


GRADIENT = (0.02, 0.01)


def clothoid(length):
    """The clothoid from its tangent point: along and across the tangent after `length`."""
    n, x, y = 2000, 0.0, 0.0  # Simpson's rule
    for i in range(n + 1):
        t = length * i / n
        w = (1 if i in (0, n) else 4 if i % 2 else 2) * length / (3 * n)
        phi = t * t / (2 * R * LS)
        x, y = x + w * math.cos(phi), y + w * math.sin(phi)
    return x, y


theta = LS / (2 * R)
xs, ys = clothoid(LS)
p = ys - R * (1 - math.cos(theta))  # the shift of the arc
k = xs - R * math.sin(theta)
tangent = (R + p) * math.tan(DELTA / 2) + k
ts = add(PI, scale(-tangent, EAST))
st = add(PI, scale(tangent, AHEAD))
s_ts = norm(add(ts, scale(-1, A)))
s_st = s_ts + R * DELTA + LS
sc = add(ts, clothoid(LS))
centre = add(sc, scale(R, (-math.sin(theta), math.cos(theta))))


def left(heading):
    return (-math.sin(heading), math.cos(heading))


def alignment(s):
    """The point and heading (radians anticlockwise from east) at a station."""
    if s <= s_ts:
        return add(A, scale(s, EAST)), 0.0
    if s <= s_ts + LS:
        return add(ts, clothoid(s - s_ts)), (s - s_ts) ** 2 / (2 * R * LS)
    if s <= s_st - LS:
        heading = theta + (s - s_ts - LS) / R
        return add(centre, scale(R, (math.sin(heading), -math.cos(heading)))), heading
    if s <= s_st:
        x, y = clothoid(s_st - s)
        return add(st, scale(-x, AHEAD), scale(y, left(DELTA))), \
            DELTA - (s_st - s) ** 2 / (2 * R * LS)
    return add(st, scale(s - s_st, AHEAD)), DELTA


def profile(s):
    if s <= 150:
        return 104 + 0.02 * s
    if s <= 250:
        x = s - 150
        return 107 + 0.02 * x - 0.03 * x * x / 200
    return 108 - 0.01 * (s - 200)


def section(s):
    """Fill and cut areas with their centroid offsets (positive to the right)."""
    point, heading = alignment(s)
    normal = left(heading)
    # the ground's rise per metre to the right
    ground_centre, fall = plane(point), -(GRADIENT[0] * normal[0] + GRADIENT[1] * normal[1])
    ground = lambda o: ground_centre + fall * o
    z = profile(s)
    design = [(0.0, z)]
    for side in (-1, 1):
        edge, ze = 3.5 * side, z - 0.07
        ge, outward = ground(edge), fall * side
        if ze >= ge:  # fill: down 1:2
            u = (ze - ge) / (0.5 + outward)
            tie = (edge + side * u, ze - 0.5 * u)
        else:  # cut: up 1:2
            u = (ge - ze) / (0.5 - outward)
            tie = (edge + side * u, ze + 0.5 * u)
        design += [(edge, ze), tie]
    design.sort()
    fill = cut = fill_moment = cut_moment = 0.0
    for (o1, d1), (o2, d2) in zip(design, design[1:]):
        h1, h2 = d1 - ground(o1), d2 - ground(o2)
        pieces = [(o1, h1, o2, h2)]
        if h1 * h2 < 0:  # the design crosses the ground
            oc = o1 + (o2 - o1) * h1 / (h1 - h2)
            pieces = [(o1, h1, oc, 0.0), (oc, 0.0, o2, h2)]
        for a, ha, b, hb in pieces:
            area = (b - a) * (ha + hb) / 2
            moment = (b - a) * (ha * (2 * a + b) + hb * (a + 2 * b)) / 6
            if ha + hb > 0:
                fill, fill_moment = fill + area, fill_moment + moment
            else:
                cut, cut_moment = cut - area, cut_moment - moment
    # Slivers under 0.0001 m2 do not count.
    fill, cut = (fill if fill >= 0.0001 else 0), (cut if cut >= 0.0001 else 0)
    return point, (fill, fill_moment / fill if fill else 0), (cut, cut_moment / cut if cut else 0)


def circle_radius(p1, p2, p3):
    d = lambda u, v: norm(add(u, scale(-1, v)))
    a, b, c = d(p2, p3), d(p1, p3), d(p1, p2)
    cross = (p2[0] - p1[0]) * (p3[1] - p1[1]) - (p2[1] - p1[1]) * (p3[0] - p1[0])
    return a * b * c / (2 * abs(cross)) if abs(cross) > 1e-9 else None


stations = list(range(0, int(s_st + norm(add(B, scale(-1, st)))) + 1, 20))
print("station     east     north    fill     cut  fill sum   cut sum")
totals, before = [0.0, 0.0], None
ordinates = {"FILL": [], "EARTH": []}  # a material's ordinate from the station before its first volume
for s in stations:
    point, fill, cut = section(float(s))
    if before is not None:
        s0, point0, fill0, cut0 = before
        m = alignment((s0 + s) / 2)[0]
        radius = circle_radius(point0, m, point)
        for i, (now, then) in enumerate(((fill, fill0), (cut, cut0))):
            volume = (s - s0) * (now[0] + then[0]) / 2
            if radius and volume >= 0.0001:
                # Pappus: a centroid right of a left-hand curve runs the longer way round.
                volume += (s - s0) / (2 * radius) * (now[1] * now[0] + then[1] * then[0])
            totals[i] += volume
            name, sign = ("FILL", -1) if i == 0 else ("EARTH", 1)
            if ordinates[name] or volume > 0:
                if not ordinates[name]:
                    ordinates[name].append((s0, 0.0))
                ordinates[name].append((s, sign * totals[i]))
    before = (s, point, fill, cut)
    print(f"{s:7.3f} {point[0]:8.3f} {point[1]:9.3f} {fill[0]:7.3f} {cut[0]:7.3f} "
          f"{totals[0]:9.3f} {totals[1]:9.3f}")
# The mass haul: each material's cumulative volume, cut positive and fill negative.
for name, points in ordinates.items():
    print(f"mass ordinate of {name}:")
    for s, volume in points:
        print(f"  {s:7.3f} {volume:10.3f}")
print(f"{len(stations)} sections")
