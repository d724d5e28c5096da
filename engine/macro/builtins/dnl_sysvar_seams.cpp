// SEAM (system and sheet variables): see dnl_sysvar_seams.h.
#include "macro/builtins/dnl_sysvar_seams.h"

DnlSysVarSeams &dnl_SysVarSeams() {
  static DnlSysVarSeams seams;
  return seams;
}

DnlXsSheetSeam &dnl_XsSheetSeam() {
  static DnlXsSheetSeam sheet;
  return sheet;
}
