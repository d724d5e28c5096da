/* regex: basic regular expressions and wildcard masks.

   Expression syntax (basic form): a literal character; "." any character;
   "[...]" a set with ranges "a-z", "[^...]" its complement, "]" first stands
   for itself; "*" repeats the previous atom zero or more times ("*" first, or
   after "^", is literal); "^" at the start and "$" at the end anchor; "\c"
   stands for c itself. The search finds the leftmost, then longest, match. */
#ifndef SUPPORT_REGEX_H
#define SUPPORT_REGEX_H

#if defined(REGEX_BUILD)
#define REGEX_API __attribute__((visibility("default")))
#else
#define REGEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of RegComp. */
#define REGX_IGNORECASE 2

/* Results of RegComp and RegExec. */
#define REGX_OK 0
#define REGX_NOMATCH 1   /* RegExec: the text does not match */
#define REGX_BADARGS 2     /* a missing argument or an expression not compiled */
#define REGX_BADBRACKET 3  /* "[" without its "]" */
#define REGX_BADESCAPE 4   /* "\" at the end of the expression */
#define REGX_NOMEMORY 5

/* A compiled expression. Zero it before the first RegComp; free with RegFree. */
typedef struct RegExp {
  void *program;
  int flags;
} RegExp;

/* One match: offsets of its first character and of the character after it;
   -1 in both when the slot is unused. */
typedef struct RegMatch {
  long start;
  long end;
} RegMatch;

/* Compiles `pattern` into `expr`; answers REGX_OK (0) or an error code. */
REGEX_API int RegComp(RegExp *expr, const char *pattern, int flags);

/* Searches `text`; answers 0 when it matches and fills slot 0 of `match`
   (when nmatch >= 1) with the match, the further slots with -1. `flags` is
   reserved (0). */
REGEX_API int RegExec(const RegExp *expr, const char *text, int nmatch, RegMatch *match, int flags);

/* Releases what RegComp allocated; the expression may be compiled again. */
REGEX_API void RegFree(RegExp *expr);

/* Turns a wildcard mask ("*" any run, "?" any one character, everything else
   literal) into an anchored expression in `out` (`size` characters with the
   terminator). Answers the position in `mask` where the conversion stopped:
   the mask's end when it was all converted, an earlier position when `out`
   ran out of room. `flags` is reserved (0). `*inverted` (when given) tells
   whether the mask asks for the names that do not match; this mask syntax has
   no negation, so it is always set to 0. */
REGEX_API const char *Mask2RegExp(const char *mask, char *out, int size, int flags, int *inverted);

#ifdef __cplusplus
}
#endif

#endif
