#!/usr/bin/env python3
"""A design host of the engine through ctypes: opens the project named on the command
line, lists its numeric points and gives the inverse from the first point to the second.

    examples/engine_host.py [--library build/dev/bin] project

The library is libcorvex.so in the folder (or the file) given with --library, else the
one the dynamic loader finds through LD_LIBRARY_PATH."""
import ctypes
import math
import os
import sys

from corvex_host import argument_parser, load, transaction_context

i32 = ctypes.c_int32
dbl = ctypes.c_double


def declare(engine):
    engine.DN_ReadProjectHeader.argtypes = [ctypes.c_char_p] + [ctypes.POINTER(i32)] * 10 + [
        ctypes.c_char_p, ctypes.POINTER(i32)]
    engine.DN_ReadProject.argtypes = [ctypes.c_char_p, ctypes.POINTER(i32)]
    engine.DN_ValidPoint.argtypes = [i32]
    engine.DN_FormatPtNum.argtypes = [i32, ctypes.c_char_p]
    engine.DN_GetPtXyz.argtypes = [i32] + [ctypes.POINTER(dbl)] * 3
    engine.DN_Inverse.argtypes = [dbl] * 4 + [ctypes.POINTER(dbl)] * 2
    return engine


def main():
    parser = argument_parser("List a project's points through Corvex.")
    parser.add_argument("project")
    args = parser.parse_args()
    engine = declare(load(args.library))
    with transaction_context(engine):
        path = os.fsencode(args.project)
        header = [i32() for _ in range(10)]
        lock, highest = header[0], header[3]
        user = ctypes.create_string_buffer(32)
        if engine.DN_ReadProjectHeader(path, *[ctypes.byref(v) for v in header], user, None) \
                or engine.DN_ReadProject(path, ctypes.byref(lock)) or lock.value in (4, 5, 6):
            # A busy project (5 or 6) or one locked by another user (4) is not read.
            sys.exit(f"{args.project}: cannot read the project (lock state {lock.value})")
        found = []
        for point in range(1, highest.value + 1):
            x, y, z = dbl(), dbl(), dbl()
            number = ctypes.create_string_buffer(32)
            if engine.DN_ValidPoint(point) or engine.DN_FormatPtNum(point, number) or \
                    engine.DN_GetPtXyz(point, ctypes.byref(x), ctypes.byref(y), ctypes.byref(z)):
                continue
            print(f"point {number.value.decode()}: {x.value:.3f} {y.value:.3f} {z.value:.3f}")
            found.append((point, x.value, y.value))
        if len(found) >= 2:
            (p1, x1, y1), (p2, x2, y2) = found[:2]
            direction, distance = dbl(), dbl()
            engine.DN_Inverse(x1, y1, x2, y2, ctypes.byref(direction), ctypes.byref(distance))
            # Counter-clockwise from east in the engine; a bearing runs clockwise from north.
            azimuth = math.fmod(450.0 - math.degrees(direction.value), 360.0)
            print(f"inverse {p1}-{p2}: distance {distance.value:.3f} azimuth {azimuth:.4f}")


if __name__ == "__main__":
    main()
