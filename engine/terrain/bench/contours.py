"""Contours of a triangulation with matplotlib's triangle contour generator, for
dtm_contour_bench.

The file holds, little-endian: the counts of points, triangles and levels (int64 each), the
levels (doubles), the points' x, y and z (doubles, all x, then all y, then all z) and the
triangles' corners (int32, three to a triangle, numbering the points from 0). Times, in this
process and without reading the file, the triangulation object, the generator and every
level's contour lines, the best of the runs asked for (1 by default); the triangulation's
neighbours and boundaries are found before, and timed apart: the time with them is printed
second. Then, untimed, the lines go through the node filter contouring applies
(a node within 1e-9 of the one before goes, and so does a node within 0.001 of the stretch
between its neighbours), each line started and run as the same line of ours (ends.bin: x, y
of our lines' first and last node and 1 for a closed one, five doubles each), and it prints the seconds of the lines alone and with the set-up, the segments of the lines as generated,
the segments left after the filter and the total plan length.

    python3 contours.py contours.bin ends.bin [runs]
"""
import math
import sys
import time

import numpy as np
from matplotlib import _tri
from matplotlib.tri import Triangulation

FILTER = 0.001


def read(path):
    raw = np.fromfile(path, dtype=np.uint8)
    n, m, levels = np.frombuffer(raw[:24].tobytes(), dtype="<i8")
    at = 24
    lv = np.frombuffer(raw[at:at + 8 * levels].tobytes(), dtype="<f8")
    at += 8 * levels
    xyz = np.frombuffer(raw[at:at + 24 * n].tobytes(), dtype="<f8").reshape(3, n)
    at += 24 * n
    tri = np.frombuffer(raw[at:at + 12 * m].tobytes(), dtype="<i4").reshape(m, 3)
    return lv, xyz[0].copy(), xyz[1].copy(), xyz[2].copy(), tri.astype(np.int32)


def filtered(line, closed=False):
    """Nodes left by the filter, in order, as contouring drops them while tracing; a closed
    line's last node (its first again) is added as it is."""
    out = []
    for x, y in (line[:-1] if closed else line):
        if out and abs(out[-1][0] - x) < 1e-9 and abs(out[-1][1] - y) < 1e-9:
            continue
        if len(out) >= 2:
            ax, ay = out[-2]
            bx, by = out[-1]
            dx, dy = x - ax, y - ay
            len2 = dx * dx + dy * dy
            u = ((bx - ax) * dx + (by - ay) * dy) / len2 if len2 > 0 else 0.0
            u = min(max(u, 0.0), 1.0)
            ex, ey = ax + u * dx - bx, ay + u * dy - by
            if ex * ex + ey * ey <= FILTER * FILTER:
                out.pop()
        out.append((x, y))
    if closed:
        out.append(out[0])
    return out


class Ends:
    """The first and last node of each of our lines (the last before the first again on a
    closed one), to start and run each of matplotlib's lines as ours: the filter's result
    depends on where a line starts and which way it runs."""

    def __init__(self, path):
        e = np.fromfile(path, dtype="<f8").reshape(-1, 5)
        self.first = {}
        for x0, y0, x1, y1, closed in e:
            self.first.setdefault(self.key(x0, y0), []).append((x0, y0, x1, y1, closed))

    @staticmethod
    def key(x, y):
        return (round(x * 1e5), round(y * 1e5))

    def find(self, x, y):
        kx, ky = self.key(x, y)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for e in self.first.get((kx + dx, ky + dy), ()):
                    if abs(e[0] - x) < 1e-6 and abs(e[1] - y) < 1e-6:
                        return e
        return None

    def run_as_ours(self, p):
        """The line's nodes from where ours starts, the way ours runs, and whether closed."""
        closed = len(p) > 3 and p[0][0] == p[-1][0] and p[0][1] == p[-1][1]
        near = lambda q, x, y: abs(q[0] - x) < 1e-6 and abs(q[1] - y) < 1e-6
        if not closed:
            e = self.find(*p[-1])
            return (p[::-1] if e is not None and not e[4] else p), False
        ring = p[:-1]
        for i in range(len(ring)):
            e = self.find(*ring[i])
            if e is None or not e[4]:
                continue
            forward = np.concatenate([ring[i:], ring[:i]])
            if near(forward[-1], e[2], e[3]):
                return np.concatenate([forward, forward[:1]]), True
            backward = forward[::-1]
            backward = np.concatenate([backward[-1:], backward[:-1]])
            return np.concatenate([backward, backward[:1]]), True
        return p, True


def may_filter(p, closed):
    """Whether any node of the line could go: a short step, or a node near the chord."""
    if closed:
        return True
    if len(p) < 3:
        return bool(len(p) == 2 and np.all(np.abs(p[1] - p[0]) < 1e-9))
    d = np.diff(p, axis=0)
    if np.any(np.all(np.abs(d) < 1e-9, axis=1)):
        return True
    a, b, c = p[:-2], p[1:-1], p[2:]
    ac = c - a
    len2 = np.einsum("ij,ij->i", ac, ac)
    u = np.clip(np.einsum("ij,ij->i", b - a, ac) / np.where(len2 > 0, len2, 1), 0, 1)
    e = a + u[:, None] * ac - b
    return bool(np.any(np.einsum("ij,ij->i", e, e) <= (2 * FILTER) ** 2))


def main():
    levels, x, y, z, tri = read(sys.argv[1])
    ends = Ends(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    seconds = whole = math.inf
    for _ in range(runs):
        begin = time.perf_counter()
        triangulation = Triangulation(x, y, tri)
        triangulation.get_cpp_triangulation().get_neighbors()
        generator = _tri.TriContourGenerator(triangulation.get_cpp_triangulation(), z)
        generator.create_contour(float(z.min()) - 1)  # the boundaries
        start = time.perf_counter()
        lines = [generator.create_contour(level)[0] for level in levels]
        end = time.perf_counter()
        seconds = min(seconds, end - start)
        whole = min(whole, end - begin)
    raw = kept = 0
    length = 0.0
    for per_level in lines:
        for p in per_level:
            raw += len(p) - 1
            p, closed = ends.run_as_ours(p)
            if may_filter(p, closed):
                q = filtered(p, closed)
                kept += len(q) - 1
                length += sum(math.hypot(q[k][0] - q[k - 1][0], q[k][1] - q[k - 1][1])
                              for k in range(1, len(q)))
            else:
                kept += len(p) - 1
                length += float(np.hypot(*np.diff(p, axis=0).T).sum())
    print("%.6f %.6f %d %d %.9f" % (seconds, whole, raw, kept, length))


if __name__ == "__main__":
    main()
