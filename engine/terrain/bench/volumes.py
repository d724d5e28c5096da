"""Volumes of a thickness model's triangles, for dtm_volume_bench.

The file holds the triangles as nine little-endian doubles each (x, y, thickness of the three
corners). Each triangle is split at thickness 0 (values within 0.0001 count as 0) and its
pieces summed as prisms (plan area x mean thickness). Prints the seconds the sum took and the
negative and positive volumes.

    python3 volumes.py triangles.bin
"""
import sys
import time

import numpy as np


def volumes(tri):
    x, y, v = tri[:, :, 0], tri[:, :, 1], tri[:, :, 2].copy()
    v[np.abs(v) <= 0.0001] = 0.0
    area = np.abs((x[:, 1] - x[:, 0]) * (y[:, 2] - y[:, 0])
                  - (x[:, 2] - x[:, 0]) * (y[:, 1] - y[:, 0])) / 2
    total = area * v.sum(axis=1) / 3
    a, b, c = np.sort(v, axis=1).T
    # A triangle that changes sign splits into the corner standing alone with the two points
    # where its edges reach 0 (a prism of a third of that corner's value), and the rest.
    with np.errstate(divide="ignore", invalid="ignore"):
        top = area * c ** 3 / (3 * (c - a) * (c - b))       # c alone above 0
        bottom = area * a ** 3 / (3 * (a - b) * (a - c))    # a alone below 0
    positive = np.where(a >= 0, total,
                        np.where(c <= 0, 0.0,
                                 np.where(b <= 0, top, total - bottom)))
    negative = np.where(c <= 0, -total,
                        np.where(a >= 0, 0.0,
                                 np.where(b >= 0, -bottom, top - total)))
    return negative.sum(), positive.sum()


def main():
    tri = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 3, 3)
    start = time.perf_counter()
    negative, positive = volumes(tri)
    print("%.6f %.10f %.10f" % (time.perf_counter() - start, negative, positive))


if __name__ == "__main__":
    main()
