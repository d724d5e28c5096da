#!/usr/bin/env python3
"""Runs a DNL macro file against a project through the engine's macro entry: compiles the
file, runs its command (the function DNL<name> for name.dnl) with the output file's name
in the exchange string S0, then prints the file the macro wrote and the texts it added to
the project.

    examples/macro.py [--library build/dev/bin] project.pro lot.dnl out.txt"""
import ctypes
import os
import sys

from corvex_host import argument_parser, load, transaction_context

i32 = ctypes.c_int32
dbl = ctypes.c_double
P = ctypes.POINTER


def declare(engine):
    engine.DN_ReadProject.argtypes = [ctypes.c_char_p, P(i32)]
    engine.DN_DnlPutString.argtypes = [i32, i32, ctypes.c_char_p]
    engine.DN_DnlGetString.argtypes = [i32, i32, ctypes.c_char_p]
    engine.DN_DnlCompile.argtypes = [i32, ctypes.c_char_p, P(i32)]
    engine.DN_DnlExecute.argtypes = [i32, i32, i32, ctypes.c_char_p, P(ctypes.c_void_p),
                                     P(i32)]
    engine.DN_DnlInterpret.argtypes = [i32, i32, ctypes.c_void_p, P(i32), P(i32)]
    engine.DN_DnlKillMacro.argtypes = [ctypes.c_void_p]
    engine.DN_GetObjectCount.argtypes = [P(i32)]
    engine.DN_GetRecInfo.argtypes = [i32] + [P(i32)] * 9
    engine.DN_GetTextRec.argtypes = [i32, i32] + [P(i32)] * 4 + [P(dbl)] * 7 + [
        ctypes.c_char_p]
    return engine


def register_string(engine, n):
    text = ctypes.create_string_buffer(3000)
    engine.DN_DnlGetString(n, len(text), text)
    return text.value.decode("cp1252")


def run_macro(engine, source, output):
    """Compiles the macro file and runs its command to the end; its result."""
    result = i32()
    engine.DN_DnlCompile(0, os.fsencode(source), ctypes.byref(result))
    if result.value != 1:
        # 2: a compile error, reported in S0 with the line in S1; 0: no such file.
        raise SystemExit(f"{source}: not compiled: {register_string(engine, 0)}")
    engine.DN_DnlPutString(0, 0, os.fsencode(output))
    macro, ok = ctypes.c_void_p(), i32()
    name = os.path.splitext(os.path.basename(source))[0].encode()
    engine.DN_DnlExecute(0, 0, 0, name, ctypes.byref(macro), ctypes.byref(ok))
    if ok.value != 1:
        raise SystemExit(f"{source}: no macro command {name.decode()}")
    try:
        ret, status = i32(), i32()
        engine.DN_DnlInterpret(1, 0, macro, ctypes.byref(ret), ctypes.byref(status))
        # A status above 0 is a request to the host (a dialog, a pick), which a host
        # answers and resumes with DN_DnlInterpret(0, answer, ...); this one has no user.
        if status.value > 0:
            raise SystemExit(f"{source}: asks the host for request {status.value}")
        if status.value != 0:
            raise SystemExit(f"{source}: stopped: {register_string(engine, 0)}")
        return ret.value
    finally:
        engine.DN_DnlKillMacro(macro)


def texts(engine):
    """The TEXT records (type 4) of the project: position and string."""
    count = i32()
    engine.DN_GetObjectCount(ctypes.byref(count))
    for record in range(1, count.value + 1):
        info = [i32() for _ in range(9)]
        if engine.DN_GetRecInfo(record, *[ctypes.byref(v) for v in info]) or info[0].value != 4:
            continue
        ints = [i32() for _ in range(4)]
        reals = [dbl() for _ in range(7)]
        text = ctypes.create_string_buffer(256)
        engine.DN_GetTextRec(record, len(text), *[ctypes.byref(v) for v in ints + reals], text)
        yield reals[0].value, reals[1].value, text.value.decode("cp1252")


def main():
    parser = argument_parser("Run a DNL macro file on a project.")
    parser.add_argument("project")
    parser.add_argument("macro")
    parser.add_argument("output")
    args = parser.parse_args()
    engine = declare(load(args.library))
    with transaction_context(engine):
        lock = i32()
        if engine.DN_ReadProject(os.fsencode(args.project), ctypes.byref(lock)) or \
                lock.value in (4, 5, 6):
            sys.exit(f"{args.project}: cannot read the project (lock state {lock.value})")
        result = run_macro(engine, args.macro, args.output)
        print(f"{os.path.basename(args.macro)} returned {result}")
        with open(args.output, encoding="cp1252") as written:
            sys.stdout.write(written.read())
        for x, y, text in texts(engine):
            print(f"text at {x:.3f} {y:.3f}: {text}")


if __name__ == "__main__":
    main()
