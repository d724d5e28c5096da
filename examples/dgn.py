#!/usr/bin/env python3
"""DGN both ways through Kelpin: imports a DGN version 7 design file into a new project,
lists what it made (plines with their control points), and exports the drawing again
into a copy of a seed design file.

    examples/dgn.py [--library build/dev/bin] in.dgn project.pro out.dgn seed.dgn

--library names the folder of libcorvex.so and libkelpin.so (or one of them); Kelpin loads
Draxel (libdraxel.so) from the folder it was loaded from. All three come with the engine in
the build's bin folder."""
import ctypes
import os
import sys

from corvex_host import argument_parser, load, transaction_context

i32 = ctypes.c_int32
dbl = ctypes.c_double
P = ctypes.POINTER
PLINE = 3


def declare(library):
    # Kelpin calls the engine: it is loaded first, for every library after it.
    folder = library if not library or os.path.isdir(library) else os.path.dirname(library)
    engine = load(folder, "libcorvex.so", ctypes.RTLD_GLOBAL)
    kelpin = load(folder, "libkelpin.so")
    engine.DN_NewProject.argtypes = [ctypes.c_char_p, P(i32)]
    engine.DN_WriteProject.argtypes = [i32, ctypes.c_char_p, P(i32)]
    engine.DN_GetObjectCount.argtypes = [P(i32)]
    engine.DN_GetRecInfo.argtypes = [i32] + [P(i32)] * 9
    engine.DN_SetRecInfo.argtypes = [i32, i32, i32]
    engine.DN_GetLayerName.argtypes = [i32, ctypes.c_char_p]
    engine.DN_PlineCpCount.argtypes = [i32, P(i32)]
    engine.DN_PlineGetCp.argtypes = [i32, i32, P(dbl), P(dbl)]
    kelpin.DN_DgnIn.argtypes = [i32] * 5 + [ctypes.c_char_p, ctypes.c_char_p, P(i32)]
    kelpin.DN_DgnOut.argtypes = [i32, i32, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                 P(i32)]
    return engine, kelpin


def records(engine):
    """Each record: its number, type and layer."""
    count = i32()
    engine.DN_GetObjectCount(ctypes.byref(count))
    for record in range(1, count.value + 1):
        info = [i32() for _ in range(9)]
        if engine.DN_GetRecInfo(record, *[ctypes.byref(v) for v in info]) == 0:
            yield record, info[0].value, info[1].value


def main():
    parser = argument_parser("Import and export DGN files.")
    parser.add_argument("dgn")
    parser.add_argument("project")
    parser.add_argument("out")
    parser.add_argument("seed")
    args = parser.parse_args()
    engine, kelpin = declare(args.library)
    with transaction_context(engine):
        lock = i32()
        if engine.DN_NewProject(os.fsencode(args.project), ctypes.byref(lock)):
            sys.exit(f"{args.project}: cannot make the project")
        # View 0, no points for short lines or small circles, no class 1 elements, level 0
        # kept; the empty map path takes the default maps.
        elements = i32()
        if kelpin.DN_DgnIn(0, 0, 0, 0, 0, os.fsencode(args.dgn), b"", ctypes.byref(elements)):
            sys.exit(f"{args.dgn}: not imported")
        print(f"{os.path.basename(args.dgn)}: {elements.value} elements imported")
        for record, kind, layer in records(engine):
            engine.DN_SetRecInfo(record, 64, 1)  # selected for the export
            if kind != PLINE:
                continue
            name = ctypes.create_string_buffer(32)
            engine.DN_GetLayerName(layer, name)
            cps = i32()
            engine.DN_PlineCpCount(record, ctypes.byref(cps))
            corners = []
            for cp in range(1, cps.value + 1):
                x, y = dbl(), dbl()
                engine.DN_PlineGetCp(record, cp, ctypes.byref(x), ctypes.byref(y))
                corners.append(f"{x.value:.3f} {y.value:.3f}")
            print(f"  pline on {name.value.decode()}: " + ", ".join(corners))

        status = i32()
        if kelpin.DN_DgnOut(0, 1, os.fsencode(args.out), os.fsencode(args.seed), b"",
                            ctypes.byref(status)) or status.value not in (0, -3):
            sys.exit(f"{args.out}: not written (status {status.value})")
        print(f"{os.path.basename(args.out)}: written")
        if engine.DN_WriteProject(0, os.fsencode(args.project), ctypes.byref(lock)):
            sys.exit(f"{args.project}: not written")


if __name__ == "__main__":
    main()
