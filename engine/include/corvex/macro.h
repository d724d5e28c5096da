/* Corvex: Macro language. Part of corvex.h, which hosts include. */
#ifndef CORVEX_MACRO_H
#define CORVEX_MACRO_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Macro language ==== */

/* A running or suspended macro; it belongs to the host from DN_DnlExecute to
   DN_DnlKillMacro. */
typedef struct DnlMacro DnlMacro;

/* Compiles the macro source file (".dnl" added when missing, found on the search path):
   result 1 compiled or, for a name without ".dnl", already defined; 2 compile error (the
   report in S0, the caret line in S1); 0 not found or no runtime. */
CORVEX_API int DN_DnlCompile(int32_t reserved, const char *file, int32_t *result);
/* Makes the activation of the macro command (kind 0, "DNL" + name), the dialog procedure
   (kind 1, "DLG" + name) or the function named (any other kind): result 1 prepared, else 0
   and *macro null. */
CORVEX_API int DN_DnlExecute(int32_t kind, int32_t hostValue, int32_t reserved,
                             const char *name, DnlMacro **macro, int32_t *result);
/* Starts (start non-zero) or resumes the macro with the host's answer. status: a request
   code (> 0), 0 returned (ret its last integer result), -1 runtime error, -2 cannot run. */
CORVEX_API int DN_DnlInterpret(int32_t start, int32_t value, DnlMacro *macro, int32_t *ret,
                               int32_t *status);
/* Frees the activation; null is ignored. */
CORVEX_API int DN_DnlKillMacro(DnlMacro *macro);
/* The macro's start values (macro may be null) and I1..I5. */
CORVEX_API int DN_DnlPut5Ints(DnlMacro *macro, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t e);

/* Exchange registers: I0..I19, D0..D19, P0..P19, S0..S5 (2999 characters). A register number
   out of range, a size below 1 or a null pointer gives -1 with nothing read or written. */
CORVEX_API int DN_DnlPutRecInfo(const double *d6, const int32_t *i20);
CORVEX_API int DN_DnlGetRecInfo(double *d6, int32_t *i20);
CORVEX_API int DN_DnlGetInt(int32_t n, int32_t *value);
CORVEX_API int DN_DnlPutInt(int32_t n, int32_t value);
CORVEX_API int DN_DnlGetDbl(int32_t n, double *value);
CORVEX_API int DN_DnlPutDbl(int32_t n, double value);
CORVEX_API int DN_DnlGet4Dbl(int32_t n, double *a, double *b, double *c, double *d);
CORVEX_API int DN_DnlPut4Dbl(int32_t n, double a, double b, double c, double d);
CORVEX_API int DN_DnlGetXYZ(int32_t n, double *x, double *y, double *z);
CORVEX_API int DN_DnlPutXYZ(int32_t n, double x, double y, double z);
/* Copies Sn, at most size - 1 bytes, and a terminating zero. */
CORVEX_API int DN_DnlGetString(int32_t n, int32_t size, char *buffer);
/* Sn = text, cut to 2999 bytes. */
CORVEX_API int DN_DnlPutString(int32_t n, int32_t reserved, const char *text);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_MACRO_H */
