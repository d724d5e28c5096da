#!/usr/bin/env python3
"""The yard traverse (yard.raw) worked by hand, apart from the engine: the figures of
traverse.expected. Angles right are carried from the backsight azimuth, balanced equally,
and the linear misclosure is spread by the compass rule."""
import math


def dms(text):
    d, rest = text.split(".")
    return int(d) + int(rest[:2]) / 60 + int(rest[2:4]) / 3600


# occupied, foresight, angle right (FS reading - BS reading), slope distance, zenith
legs = [(1, 2, dms("95.2130"), 160.702, dms("90.0000")),
        (2, 3, dms("90.5610"), 136.873, dms("88.4500")),
        (3, 4, dms("101.2455") - 10, 134.231, dms("91.1000")),
        (4, 1, dms("99.0625"), 145.213, dms("90.3000")),
        (1, 100, dms("343.1111"), 0.0, 90.0)]
start = (1000.0, 1000.0, 50.0)  # x (east), y (north), z
backsight = 0.0  # azimuth from 1 to the mark 100

# Angular misclosure: the azimuth carried round to the mark against the backsight's.
azimuth = backsight - 180  # turned back by the first leg's 180 below
for _, _, angle, _, _ in legs:
    azimuth = (azimuth + 180 + angle) % 360
error = (azimuth - backsight + 180) % 360 - 180
correction = -error / len(legs)
print(f"angular misclosure {error * 3600:+.1f}\" over {len(legs)} angles, "
      f"{correction * 3600:+.1f}\" each")

def courses_with(correction):
    """Each leg's occupied and foresight points, horizontal distance, height difference,
    latitude and departure, with the angles turned by the correction."""
    azimuth, courses = backsight - 180, []
    for occupied, foresight, angle, slope, zenith in legs:
        # the backsight lies behind the leg before, 180 from its azimuth
        azimuth = (azimuth + 180 + angle + correction) % 360
        if slope > 0:
            h = slope * math.sin(math.radians(zenith))
            v = slope * math.cos(math.radians(zenith))
            courses.append((occupied, foresight, h, v, h * math.cos(math.radians(azimuth)),
                            h * math.sin(math.radians(azimuth))))
    return courses


def bearing(north, east):
    """The quadrant bearing of a direction, to the second."""
    angle = math.degrees(math.atan2(abs(east), abs(north)))
    seconds = round(angle * 3600)
    return (f"{'N' if north >= 0 else 'S'}{seconds // 3600}\u00b0{seconds // 60 % 60:02d}'"
            f"{seconds % 60:02d}\"{'E' if east >= 0 else 'W'}")


for title, c in (("unbalanced", 0.0), ("angles balanced", correction)):
    courses = courses_with(c)
    length = sum(k[2] for k in courses)
    latitude = sum(k[4] for k in courses)
    departure = sum(k[5] for k in courses)
    line = math.hypot(latitude, departure)
    # the closing line runs from the computed end back to the closing point
    print(f"{title}: length {length:.3f} latitude {latitude:+.4f} departure {departure:+.4f}"
          f" closing line {bearing(-latitude, -departure)} {line:.4f}"
          f" accuracy 1 in {length / line:.0f}")
print(f"vertical misclosure {-sum(k[3] for k in courses):.3f}")

# Compass rule: each leg corrected in proportion to its length.
x, y, z = start
for occupied, foresight, h, v, lat, dep in courses:
    x += dep - departure * h / length
    y += lat - latitude * h / length
    z += v  # the instrument and target heights are equal
    print(f"point {foresight}: {x:.3f} {y:.3f} {z:.3f}")
