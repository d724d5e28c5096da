/* Tessik: the in-memory Trackel road (TklModel), its accessors, and the
   reader and writer of TKL file sets.

   Model functions answer 1 on success and 0 on failure; a failure changes
   nothing and writes no output. Text outputs need buffers of at least 17
   bytes. Side codes: 0 the right side of the road, any other value the left. */
#ifndef TESSIK_H
#define TESSIK_H

#include <stdint.h>

#if defined(TESSIK_BUILD)
#define TESSIK_API __attribute__((visibility("default")))
#else
#define TESSIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TKL_TEXT_SIZE 17 /* 16 characters and the terminator */
#define TKL_MAX_PCODES 16
#define TKL_MAX_LAYERS 8
#define TKL_MAX_HORZ 256
#define TKL_MAX_VERT 256
#define TKL_MAX_TEMPLATES 512
#define TKL_MAX_TEMPLATE_POINTS 32
#define TKL_MAX_PER_SIDE 512

typedef struct TklLayer {
  double thickness;
  char id[TKL_TEXT_SIZE];
  char information[TKL_TEXT_SIZE];
} TklLayer;

typedef struct TklPcode {
  double station;
  char pcode[TKL_TEXT_SIZE];
  int32_t layerCount;
  TklLayer layers[TKL_MAX_LAYERS];
} TklPcode;

typedef struct TklHorzPoint {
  int32_t type; /* 1 line, 2 arc, 3 spiral */
  double station;
  double northing;
  double easting;
  double value; /* radius of an arc, parameter of a spiral, 0 for a line */
} TklHorzPoint;

typedef struct TklVertPoint {
  int32_t type; /* 4 line, 5 arc, 6 parabola */
  double station;
  double elevation;
  double slope;
  double value; /* radius of an arc, parabola value; 0 for a line */
} TklVertPoint;

typedef struct TklTemplatePoint {
  double offset;
  double verticalOffset;
  double radius;
  char pcode[TKL_TEXT_SIZE];
} TklTemplatePoint;

typedef struct TklTemplate {
  char name[TKL_TEXT_SIZE];
  int32_t pointCount;
  TklTemplatePoint points[TKL_MAX_TEMPLATE_POINTS];
} TklTemplate;

typedef struct TklPlacement {
  double startStation;
  double endStation;
  int32_t kind; /* 1 no end station, 2 with one */
  char templateName[TKL_TEXT_SIZE];
} TklPlacement;

typedef struct TklSlope {
  double station;
  double slope;
  double offset;
} TklSlope;

/* One Trackel road. Placements and slopes of side 0 live in slots 0..511,
   those of side 1 in slots 512..1023. */
typedef struct TklModel {
  char name[TKL_TEXT_SIZE];
  double stationInterval;
  int32_t pcodeCount;
  TklPcode pcodes[TKL_MAX_PCODES];
  int32_t horzCount;
  TklHorzPoint horz[TKL_MAX_HORZ];
  int32_t vertCount;
  TklVertPoint vert[TKL_MAX_VERT];
  int32_t templateCount;
  TklTemplate templates[TKL_MAX_TEMPLATES];
  int32_t placementCount[2];
  TklPlacement placements[2 * TKL_MAX_PER_SIDE];
  int32_t slopeCount[2];
  TklSlope slopes[2 * TKL_MAX_PER_SIDE];
} TklModel;

/* Decimals with which the writer puts each label's values. */
typedef struct TklDecimals {
  int32_t slopeDecimals;     /* 44 */
  int32_t northingDecimals;  /* 37 */
  int32_t eastingDecimals;   /* 38 */
  int32_t elevationDecimals; /* 39 */
  int32_t radiusDecimals;    /* 64 */
  int32_t stationDecimals;   /* 80 */
  int32_t spiralDecimals;    /* 81 */
  int32_t intervalDecimals;  /* 82 */
  int32_t offsetDecimals;    /* 83 */
  int32_t thicknessDecimals; /* 87 */
} TklDecimals;

/* Allocation. TklAlloc answers null when memory is exhausted. */
TESSIK_API TklModel *TklAlloc(int32_t unused);
TESSIK_API void TklFree(TklModel *model);

/* Inserters take a position: a negative one, or one past the count, appends;
   one inside the table inserts there and moves the later entries up. Side 1
   always appends. */

/* Header and Pcodes. */
TESSIK_API int Tkl_InsertName(TklModel *model, int32_t unused, const char *name);
TESSIK_API int Tkl_InsertStaInt(TklModel *model, int32_t unused, double interval);
TESSIK_API int Tkl_InsertClOfs(TklModel *model, int32_t unused, double offset);
TESSIK_API int Tkl_InsertPcode(TklModel *model, int32_t index, double station, const char *pcode,
                               const char *layerId, const char *layerInformation, double thickness);
/* The entry is pcodeIndex when it names an entry or the next one to be
   filled, else the last entry (the first when there is none). */
TESSIK_API int Tkl_InsertLayer(TklModel *model, int32_t pcodeIndex, int32_t layerIndex, const char *id,
                               const char *information, double thickness);
TESSIK_API int Tkl_GetMainHdr(const TklModel *model, char *name, double *interval, int32_t *pcodeCount);
TESSIK_API int Tkl_GetLayer(const TklModel *model, int32_t index, char *pcode, double *station,
                            int32_t *layerCount);
TESSIK_API int Tkl_GetSubgrade(const TklModel *model, int32_t pcodeIndex, int32_t layerIndex, char *id,
                               char *information, double *thickness);

/* Horizontal alignment. */
TESSIK_API int Tkl_InsertLine(TklModel *model, int32_t index, double station, double northing, double easting);
TESSIK_API int Tkl_InsertArc(TklModel *model, int32_t index, double station, double northing, double easting,
                             double radius);
TESSIK_API int Tkl_InsertSpiral(TklModel *model, int32_t index, double station, double northing,
                                double easting, double parameter);
TESSIK_API int Tkl_GetNumHorzSegments(const TklModel *model, int32_t *count);
TESSIK_API int Tkl_GetHorzSegmentType(const TklModel *model, int32_t index, int32_t *type);
TESSIK_API int Tkl_GetHorzLineSegment(const TklModel *model, int32_t index, double *station, double *northing,
                                      double *easting);
TESSIK_API int Tkl_GetHorzArcSegment(const TklModel *model, int32_t index, double *station, double *northing,
                                     double *easting, double *value);
TESSIK_API int Tkl_GetHorzSpiralSegment(const TklModel *model, int32_t index, double *station,
                                        double *northing, double *easting, double *value);

/* Vertical alignment. */
TESSIK_API int Tkl_InsertVLine(TklModel *model, int32_t index, double station, double elevation);
TESSIK_API int Tkl_InsertVArc(TklModel *model, int32_t index, double station, double elevation, double slope,
                              double radius);
TESSIK_API int Tkl_InsertVParabola(TklModel *model, int32_t index, double station, double elevation,
                                   double slope, double value);
TESSIK_API int Tkl_GetNumVertSegments(const TklModel *model, int32_t *count);
TESSIK_API int Tkl_GetVertSegmentType(const TklModel *model, int32_t index, int32_t *type);
TESSIK_API int Tkl_GetVertLineSegment(const TklModel *model, int32_t index, double *station, double *elevation);
TESSIK_API int Tkl_GetVertArcSegment(const TklModel *model, int32_t index, double *station, double *elevation,
                                     double *slope, double *value);
TESSIK_API int Tkl_GetVertParabolaSegment(const TklModel *model, int32_t index, double *station,
                                          double *elevation, double *slope, double *value);

/* Templates; a point's template is chosen like a layer's Pcode entry. */
TESSIK_API int Tkl_InsertTDef(TklModel *model, int32_t index, const char *name);
TESSIK_API int Tkl_InsertTPoint(TklModel *model, int32_t templateIndex, int32_t pointIndex, const char *pcode,
                                double offset, double verticalOffset, double radius);
TESSIK_API int Tkl_GetNumXsTemplates(const TklModel *model, int32_t *count);
TESSIK_API int Tkl_GetNumXsTemplHdr(const TklModel *model, int32_t index, char *name, int32_t *pointCount);
TESSIK_API int Tkl_GetXsTemplPt(const TklModel *model, int32_t templateIndex, int32_t pointIndex, char *pcode,
                                double *offset, double *verticalOffset, double *radius);

/* Placements and cross-slope changes: inserters take the index before the
   side, getters the side before the index. */
TESSIK_API int Tkl_InsertPlace(TklModel *model, int32_t index, int32_t side, double startStation,
                               const char *templateName, double endStation);
TESSIK_API int Tkl_InsertXSlope(TklModel *model, int32_t index, int32_t side, double station, double slope);
TESSIK_API int Tkl_InsertOffset(TklModel *model, int32_t index, int32_t side, double station, double offset,
                                double slope);
TESSIK_API int Tkl_GetNumXsPlacements(const TklModel *model, int32_t side, int32_t *count);
TESSIK_API int Tkl_GetNumXsSlopes(const TklModel *model, int32_t side, int32_t *count);
TESSIK_API int Tkl_GetXsPlacement(const TklModel *model, int32_t side, int32_t index, double *startStation,
                                  double *endStation, int32_t *kind, char *templateName);
TESSIK_API int Tkl_GetXsSlope(const TklModel *model, int32_t side, int32_t index, double *station,
                              double *slope, double *offset);

/* Reader and writer statuses. */
#define TKL_OK 0
#define TKL_NO_MEMORY 1
#define TKL_PARSE_ERROR 3
#define TKL_CANNOT_OPEN 4

/* Reads the single-file form at path into a new model (the caller frees it
   with TklFree), or answers null. *status (when given) receives a status
   above. On success *decimals (when given) receives the decimals kept per
   label, its elevationDecimals left as the caller set it; on failure it is
   untouched. A parse error is shown in a message box titled "Tessik". */
TESSIK_API TklModel *TklRead(const char *path, TklDecimals *decimals, int32_t *status);

/* Writes the model: form 0 the single-file form at path, any other value the
   eight-file form (section k in the file whose base name has "#k" appended).
   Trailing blanks are removed from the model's texts. Every file is written
   beside its target and renamed over it only when all are complete; a failure
   leaves the old files whole. A model the reader would reject is refused.
   Answers 1 on success, 0 on failure. */
TESSIK_API int TklWrite(const char *path, TklModel *model, const TklDecimals *decimals, int32_t form);

/* The open and save dialogs for TKL files. They answer 1 when the user chose
   a file (fileName and, when given, fileTitle then hold its path and name),
   else 0; a failed dialog is reported in a message box. */
TESSIK_API int TklGetOpenFileName(void *owner, char *fileName, int32_t fileNameSize, char *fileTitle,
                                  int32_t fileTitleSize, const char *initialDirectory);
TESSIK_API int TklGetSaveFileName(void *owner, char *fileName, int32_t fileNameSize, char *fileTitle,
                                  int32_t fileTitleSize, const char *initialDirectory);

#ifdef __cplusplus
}
#endif

#endif
