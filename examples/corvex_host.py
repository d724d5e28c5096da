"""What the Python example hosts share: finding and loading the engine's libraries, and a
transaction context (the host's project slot) for the length of a `with` block."""
import argparse
import contextlib
import ctypes
import os
import sys


def library_path(library, name="libcorvex.so"):
    """The library `name` in the folder given, the file given, or for the dynamic loader
    to find through LD_LIBRARY_PATH."""
    if library and os.path.isdir(library):
        return os.path.join(library, name)
    return library or name


def argument_parser(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--library", help="libcorvex.so or the folder that holds it")
    return parser


def load(library, name="libcorvex.so", mode=ctypes.DEFAULT_MODE):
    try:
        return ctypes.CDLL(library_path(library, name), mode=mode)
    except OSError as error:
        sys.exit(f"cannot load the engine: {error}")


@contextlib.contextmanager
def transaction_context(engine):
    """A new project slot made current; destroyed, with its project, at the end."""
    context, previous = ctypes.c_void_p(), ctypes.c_void_p()
    if engine.DN_ContextCreate(ctypes.byref(context)) != 0 or \
            engine.DN_SetTransactionContext(context, ctypes.byref(previous)) != 0:
        sys.exit("the engine has no free project slot")
    try:
        yield context
    finally:
        engine.DN_ContextDestroy(context)
