/* Vistrel: ALN alignment files. An AlnModel is a growable list of element
   records (a name, station interval, centre-line offsets, then the lines,
   arcs and spirals of the alignment) that AlnRead fills from a file and
   AlnWrite puts back.

   Elements are allocated with calloc and released with free; an element
   handed to Aln_InsertElement becomes the model's. Model functions answer 1
   on success and 0 on failure; a failure changes nothing. */
#ifndef VISTREL_H
#define VISTREL_H

#include <stdint.h>

#include "tessik.h" /* TklDecimals */

#if defined(VISTREL_BUILD)
#define VISTREL_API __attribute__((visibility("default")))
#else
#define VISTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ALN_TEXT_SIZE 17 /* 16 characters and the terminator */

/* Element types. */
#define ALN_NAME 1
#define ALN_CL_OFFSET 2
#define ALN_STA_INTERVAL 3
#define ALN_LINE 4
#define ALN_ARC 5
#define ALN_SPIRAL 6

/* The name of a name element shares its storage with the four numbers of
   the others: value (the offset, the interval, or the station of a line,
   arc or spiral), northing, easting and curveValue (the radius of an arc,
   the parameter of a spiral). */
#if defined(__GNUC__)
#define ALN_UNNAMED __extension__ /* unnamed members in C99 and C++ */
#else
#define ALN_UNNAMED
#endif

typedef struct AlnElement {
  int32_t type;
  ALN_UNNAMED union {
    char name[ALN_TEXT_SIZE];
    ALN_UNNAMED struct {
      double value;
      double northing;
      double easting;
      double curveValue;
    };
  };
} AlnElement;

/* capacity slots (a multiple of 16), the first count of them in use and
   the rest null. */
typedef struct AlnModel {
  int32_t capacity;
  int32_t count;
  AlnElement **elements;
} AlnModel;

/* A new empty model of capacity the smallest multiple of 16 above n, or
   null when n is negative, too large or memory is exhausted. */
VISTREL_API AlnModel *AlnAlloc(int32_t n);
/* Frees every element, last first, then the model. Null does nothing. */
VISTREL_API void AlnFree(AlnModel *model);

/* Puts the element at index 0..count, moving the later ones up and growing
   the array by 16 slots when it is full. On failure (0) the element stays
   the caller's. */
VISTREL_API int Aln_InsertElement(AlnModel *model, AlnElement *element, int32_t index);
/* Make an element and insert it at index; nothing is added on failure. */
VISTREL_API int Aln_InsertName(AlnModel *model, int32_t index, const char *name);
VISTREL_API int Aln_InsertClOfs(AlnModel *model, int32_t index, double offset);
VISTREL_API int Aln_InsertStaInt(AlnModel *model, int32_t index, double interval);
VISTREL_API int Aln_InsertLine(AlnModel *model, int32_t index, double station, double northing, double easting);
VISTREL_API int Aln_InsertArc(AlnModel *model, int32_t index, double station, double northing, double easting,
                              double radius);
VISTREL_API int Aln_InsertSpiral(AlnModel *model, int32_t index, double station, double northing, double easting,
                                 double parameter);
/* Removes the element at index 0..count-1, copying it first into *element
   when given, and frees it. */
VISTREL_API int Aln_DeleteElement(AlnModel *model, int32_t index, AlnElement *element);

/* Reader and writer statuses. */
#define ALN_OK 0
#define ALN_NO_MEMORY 100
#define ALN_CANNOT_OPEN 101
#define ALN_PARSE_ERROR 102 /* also a file without an element */
#define ALN_CANNOT_CREATE 103
#define ALN_WRITE_ERROR 104

/* Reads the ALN file at path into a new model (the caller frees it with
   AlnFree), or answers null. *status (when given) receives a status above.
   On success *decimals (when given) receives the decimals of the labels 80,
   37, 38, 64, 81, 82 and 83, its other fields left as they were; on failure
   it is untouched. A parse error is shown in a message box titled
   "Vistrel". */
VISTREL_API AlnModel *AlnRead(const char *path, TklDecimals *decimals, int32_t *status);

/* Writes the model's elements in order, with the given decimals. The file is
   written beside its target and renamed over it once complete, so a failure
   leaves the old file whole. A list the reader would reject (out of order,
   a name empty or longer than 15 characters, no line, arc or spiral, an
   unknown type) is refused with 104 and no file is touched. Answers a
   status above. */
VISTREL_API int AlnWrite(const char *path, const AlnModel *model, const TklDecimals *decimals);

/* The open and save dialogs for ALN files, as those for TKL files. */
VISTREL_API int AlnGetOpenFileName(void *owner, char *fileName, int32_t fileNameSize, char *fileTitle,
                                   int32_t fileTitleSize, const char *initialDirectory);
VISTREL_API int AlnGetSaveFileName(void *owner, char *fileName, int32_t fileNameSize, char *fileTitle,
                                   int32_t fileTitleSize, const char *initialDirectory);

#ifdef __cplusplus
}
#endif

#endif
