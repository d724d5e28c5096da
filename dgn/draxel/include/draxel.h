/* Draxel: reading and writing DGN version 7 design files.
   Up to five files are open at a time, each known by a handle 1 to 5. Every export
   returns a 16-bit signed result: a handle from the open functions, 0 for success or
   one of the negative codes below. Coordinates are in master units of the design file,
   angles in degrees. The library keeps its state in static storage: one thread, one
   call at a time. */
#ifndef DRAXEL_H
#define DRAXEL_H

#include <stdint.h>

#if defined(DRAXEL_BUILD)
#define DRAXEL_API __attribute__((visibility("default")))
#else
#define DRAXEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define DGN_OK 0
#define DGN_ERR_IO (-1)          /* cannot open, cannot copy the seed, or an I/O failure */
#define DGN_ERR_NOT_OPEN (-2)    /* the handle's slot is not open */
#define DGN_ERR_CONVERT (-3)     /* not a design-file header / element not convertible */
#define DGN_ERR_NO_SLOT (-4)     /* all five slots are in use */
#define DGN_ERR_NOT_DESIGN (-5)  /* first element neither a header nor a type-5 on level 8 */
#define DGN_ERR_HANDLE (-10)     /* the handle is not 1 to 5 */
#define DGN_ERR_TYPE (-20)       /* the record's type cannot be written */
#define DGN_END_OF_DESIGN (-99)  /* no element where one was required */

#define DGN_MAX_FILES 5
#define DGN_MAX_VERTICES 101
#define DGN_MAX_CLIP 64
#define DGN_NAME_SIZE 13         /* 12 characters and a zero byte */
#define DGN_TEXT_SIZE 256        /* 255 characters and a zero byte */
#define DGN_END_MARKER 101       /* type of the record that closes a complex element or cell */

/* Properties of an open design file. */
typedef struct DgnFileHeader {
  int16_t dimension;             /* 2 or 3 */
  int16_t view;                  /* view given at open, 0 = none */
  char fileName[255];            /* first 80 characters of the name the file was opened with */
  char units[3];                 /* sub-unit name when 12 sub-units per master unit, else master */
  double origin[3];              /* origin offset: -(global origin) / uorPerMaster */
  double uorPerMaster;
  double planeLow[3];            /* origin - 2^31 / uorPerMaster */
  double planeHigh[3];           /* origin + 2^31 / uorPerMaster */
} DgnFileHeader;

/* One element as read or to be written. Points are x, y, z; matrices are nine values in
   row order. Lists of vertices, poles, knots and weights hold DGN_MAX_VERTICES entries. */
typedef struct DgnEntity {
  int32_t position;              /* byte offset of the element in the file; 0 in an end marker */
  int16_t type;                  /* element type 1 to 127, or DGN_END_MARKER */
  int16_t level;
  int16_t colour;
  int16_t style;
  int16_t weight;
  int16_t graphicGroup;
  int16_t elementClass;
  int16_t component;             /* 1 for a component of a complex element or cell */
  int16_t filled;                /* 1 when the element carries the fill linkage */
  union {
    struct {                     /* 1: cell library header */
      int16_t pointCell;
      char name[DGN_NAME_SIZE];
    } cellLibrary;
    struct {                     /* 2: cell header; 35: shared cell instance */
      int16_t matrixFlag;
      int16_t pointCell;
      char name[DGN_NAME_SIZE];
      double matrix[9];
      double origin[3];
      double scale[3];
      double rotation;
    } cell;
    struct {                     /* 3: line */
      double start[3];
      double end[3];
    } line;
    struct {                     /* 4 line string, 6 shape, 11 curve, 22 point string */
      int16_t count;
      double points[DGN_MAX_VERTICES][3];
    } vertices;
    struct {                     /* 12 complex chain, 14 complex shape */
      int16_t count;
    } complexHeader;
    struct {                     /* 15: ellipse */
      int16_t matrixFlag;
      double matrix[9];
      double primaryAxis;
      double secondaryAxis;
      double origin[3];
      double rotation;
    } ellipse;
    struct {                     /* 16: arc */
      int16_t matrixFlag;
      double matrix[9];
      double sweepAngle;
      double startAngle;
      double primaryAxis;
      double secondaryAxis;
      double origin[3];
      double rotation;
    } arc;
    struct {                     /* 17: text */
      int16_t matrixFlag;
      double matrix[9];
      double origin[3];          /* lower left of the text */
      double anchor[3];          /* justification point */
      double height;
      double width;
      double rotation;
      int16_t font;
      int16_t justification;     /* 0 to 14 */
      int16_t textFlag;
      int16_t length;            /* number of characters */
      char text[DGN_TEXT_SIZE];
    } text;
    struct {                     /* 18 surface, 19 solid header (3D files) */
      int16_t surfaceType;
      int16_t count;
      int16_t boundaryCount;
    } surface;
    struct {                     /* 27: B-spline curve with its poles, knots and weights */
      int16_t order;
      int16_t rational;
      int16_t closed;
      int16_t poleCount;
      int16_t knotCount;
      double poles[DGN_MAX_VERTICES][3];
      double knots[DGN_MAX_VERTICES];
      double weights[DGN_MAX_VERTICES];
    } bspline;
    struct {                     /* 34: shared cell definition */
      int16_t pointCell;
      char name[DGN_NAME_SIZE];
    } sharedCell;
    struct {                     /* 5 on level 9, 66 on level 5: reference file attachment */
      double matrix[9];
      double refOrigin[3];       /* UORs */
      double masterOrigin[3];    /* UORs */
      double refScaleX;
      double refScaleY;
      double rotation;
      double value244;           /* element words 244 and 245 */
      double clip[DGN_MAX_CLIP][2];
      int16_t clipCount;
      int16_t word180;           /* element word 180 */
      char bytes362[126];        /* element bytes 362 to 487, as stored */
      char viewBytes[8];         /* the attachment's bytes for the open view, as stored */
      char fileSpec[80];         /* lower case */
      char logicalName[80];
    } reference;
  } body;
} DgnEntity;

/* Library start and end. dgnInit frees all five slots without closing any file. */
DRAXEL_API int16_t dgnInit(void);
DRAXEL_API int16_t dgnTerm(void);

/* Opening: a handle 1 to 5 or a negative code. view is 0 (none) to 8. */
DRAXEL_API int16_t dgnOpen(const char *fileName, int16_t view);
DRAXEL_API int16_t dgnOpenR(const char *fileName, int16_t view);
/* Makes fileName a copy of seedName and opens it for reading and writing, view 0. */
DRAXEL_API int16_t dgnOpenCreate(const char *fileName, const char *seedName);
DRAXEL_API int16_t dgnClose(int16_t handle);

DRAXEL_API int16_t dgnGetFileHeader(int16_t handle, DgnFileHeader *header);
/* Takes header->origin as the new lower corner of the design plane. */
DRAXEL_API int16_t dgnWriteFileHeader(int16_t handle, const DgnFileHeader *header);

/* Reading elements in file order. The header element is never delivered; deleted
   elements, elements on levels the view hides and types not delivered are passed over.
   The components of a complex element or cell come between their header and an end
   marker (type DGN_END_MARKER). A B-spline curve arrives with its poles, knots and
   weights as one record. dgnEntRead gives 0, -3 for an element that cannot be
   converted (the next call goes on after it), -99 at the end of design, -1, -2 or -10. */
DRAXEL_API int16_t dgnStartEntityRead(int16_t handle);
/* position: a record's position value. */
DRAXEL_API int16_t dgnEntGoTo(int16_t handle, int32_t position);
DRAXEL_API int16_t dgnEntRead(int16_t handle, DgnEntity *entity);
/* As dgnEntRead, filling the head only; the element stays for dgnEntDataRead, which
   fills the head again and the body (and gathers a B-spline curve's components). */
DRAXEL_API int16_t dgnEntHeaderRead(int16_t handle, DgnEntity *entity);
DRAXEL_API int16_t dgnEntDataRead(int16_t handle, DgnEntity *entity);

/* Appends the element of the record at the end of design: 0, -10, -2, -20 for a type or
   record that cannot be written (nothing written), or -1 when a write fails. Types 12
   and 14 open a complex chain or shape, types 2 and 34 a cell or shared cell
   definition, whose components follow; DGN_END_MARKER completes the innermost one open
   (0 with nothing open); one whose components pass 65535 words after its header's
   word 18 is taken out of the file with them and refused with -20. Only one complex element and one cell are open at a time
   across all files; dgnClose completes what is left open. For types 2, 15, 16, 17 and
   35 with matrixFlag 0 the matrix built from the rotation (and scale) is stored into
   the record's matrix; a cell's matrix (rotation times scales) is written so that the
   reader gives it back row by row as it stands. */
DRAXEL_API int16_t dgnEntWrite(int16_t handle, DgnEntity *entity);

#ifdef __cplusplus
}
#endif

#endif
