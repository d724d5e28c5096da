#!/usr/bin/python3
# Reference ephemeris for the astronomic tests, from astropy (no network).
# Input lines: "year month day ut body" (ut in hours, taken as UT1; body 0 sun, 1 Polaris).
# Output lines: "gha dec" in degrees (apparent place, true equator and equinox of date).
import sys
import warnings

warnings.simplefilter("ignore")

from astropy.utils import iers

iers.conf.auto_download = False
iers.conf.auto_max_age = None

from astropy import log

log.setLevel("ERROR")

import numpy as np
import astropy.units as u
from astropy.coordinates import FK5, TETE, SkyCoord, get_sun
from astropy.time import Time


def main():
    rows = [line.split() for line in sys.stdin if line.strip()]
    if not rows:
        return
    jd = []
    for year, month, day, ut, _ in rows:
        base = Time(f"{int(year):04d}-{int(month):02d}-{int(day):02d}", scale="ut1")
        jd.append(base.jd + float(ut) / 24.0)
    t = Time(jd, format="jd", scale="ut1")
    t.delta_ut1_utc = np.zeros(len(jd))
    bodies = np.array([int(r[4]) for r in rows])
    gast = t.sidereal_time("apparent", longitude=0 * u.deg).deg

    sun = get_sun(t).transform_to(TETE(obstime=t))
    # Polaris: FK5 J2000 catalogue place, proper motion applied linearly in right ascension
    # and declination (degrees per Julian century from J2000.0).
    centuries = (t.tt.jd - 2451545.0) / 36525.0
    ra = 37.95598753 + 0.082821 * centuries
    dec = 89.264158333 - 0.0004222 * centuries
    star = SkyCoord(ra=ra * u.deg, dec=dec * u.deg, frame=FK5(equinox="J2000"))
    star = star.transform_to(TETE(obstime=t))

    for k in range(len(rows)):
        place = sun[k] if bodies[k] == 0 else star[k]
        gha = (gast[k] - place.ra.deg) % 360.0
        print(f"{gha:.9f} {place.dec.deg:.9f}")


main()
