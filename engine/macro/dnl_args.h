// Argument readers shared by the builtin families. Argument k (from 1) of n lies at
// position n - k; every reader checks the tag and raises the bad-argument-type error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "macro/dnl.h"

namespace dnlargs {

inline int Position(int n, int k) { return n - k; }

inline DnlCell &Arg(int n, int k) { return dnl_ArgCell(n - k); }

inline int32_t Int(int n, int k) {
  const DnlCell &c = Arg(n, k);
  if (c.tag != kDnlInteger)
    dnl_ArgTypeError(n - k, kDnlInteger);
  return c.v.i;
}

inline double Number(int n, int k) {
  dnl_CheckNumberArg(n - k);
  return dnl_CellToDouble(Arg(n, k));
}

// The text cut to size - 1 bytes.
inline char *String(int n, int k, char *buffer, size_t size) {
  const DnlCell &c = Arg(n, k);
  if (c.tag != kDnlString)
    dnl_ArgTypeError(n - k, kDnlString);
  return dnl_GetStringArg(buffer, size, c);
}

inline DnlString *StringObject(int n, int k) {
  const DnlCell &c = Arg(n, k);
  if (c.tag != kDnlString || !c.v.p)
    dnl_ArgTypeError(n - k, kDnlString);
  return static_cast<DnlString *>(c.v.p);
}

inline DnlVector *Vector(int n, int k) {
  const DnlCell &c = Arg(n, k);
  if (c.tag != kDnlVector || !c.v.p)
    dnl_ArgTypeError(n - k, kDnlVector);
  return static_cast<DnlVector *>(c.v.p);
}

inline DnlStream *Stream(int n, int k) {
  const DnlCell &c = Arg(n, k);
  if (c.tag != kDnlFile || !c.v.p)
    dnl_ArgTypeError(n - k, kDnlFile);
  return static_cast<DnlStream *>(c.v.p);
}

// A new string cell of the text; kept when stored into `place` (a vector or object).
inline DnlCell StringCell(std::string_view text) {
  return dnl_Ref(kDnlString, dnl_NewStringOf(text));
}

} // namespace dnlargs
