// Point records: the point-number tables, storing and renumbering points, alphanumeric
// names, the text form of point numbers and the terrain-model link words.
#pragma once

#include <cstdint>

struct RecordBody;
struct PointBody;

// ---- Number tables and lookups
int dntype_PtExists(int32_t number);
void dntype_PtSetIndex(int32_t number, int32_t record);
int32_t dntype_PtNumberOfRec(int32_t record);
int32_t dntype_GetNodePt(int32_t record, int i);
int dntype_PtGetLayer(int32_t number);
void dntype_PtGetXyz(int32_t number, double *x, double *y, double *z);
void dntype_PtGetXyzVec(int32_t number, double xyz[3]);
const double *dntype_PtXyzPtr(int32_t number); // x, y, z; none without the point
int dntype_PtSetXyz(int32_t number, const double xyz[3]);
void dntype_PtGet(int32_t number, double *x, double *y, double *z, char *name, int *found);
void dntype_PtInverse(int32_t a, int32_t b, double *azimuth, double *zenith, double *distance,
                      int *code, int *found);
int32_t dntype_PtHighestNumber();
int32_t dntype_PtHighestAlpha();
int32_t dntype_PtFirstFree();
void dntype_PtFindAtXyz(int view, int layer, const double xyz[3], int32_t *number);
// The lowest numeric point number whose x and y both lie within 0.0001 of the position (as a
// scan from number 1 upward finds it), 0 when none; answered from the position index.
int32_t dntype_PtFindAt(double x, double y);

// ---- Storing points
int32_t dntype_PtPut(int layer, int32_t oldNumber, int autoFlag, int32_t *number, double x,
                     double y, double z, const char *name, int32_t *error);
// dntype_PtPut, then the record it made or moved goes to the drawing layer.
int32_t dntype_PtPutAndDraw(int layer, int32_t oldNumber, int autoFlag, int32_t *number,
                            double x, double y, double z, const char *name, int32_t *error);
void dntype_PtSetFlags(int32_t number, uint32_t value);
uint32_t dntype_PtGetFlags(int32_t number);
int dntype_PtPutRawFlag(int32_t number, int32_t value);
int32_t dntype_PtGetRawFlag(int32_t number);
void pt_Renumber(int mode, int32_t value, int32_t *error);

// ---- Alphanumeric names and text
int dntype_PtPutAlphaName(int32_t number, char *name);
int dntype_PtGetAlphaName(int32_t number, char *out);
int dntype_CommasToUnderscores(char *text);
int dntype_PtParseNum(const char *text, int32_t *number);
int dntype_PtFormatNum(int32_t number, char *out);
// Looks a point number up without claiming one: a decimal number (a leading '+' or '-'
// allowed; '-' negates it) or the name of an existing alphanumeric point (case ignored,
// commas read as underscores). 1 when read, else 0 with number 0; a numeric point need not
// exist.
int dntype_PtFindNum(const char *text, int32_t *number);
// 1 when the point exists: its coordinates in the local system of its layer for its view
// (the layer's world offset taken off in view 1) and its record; else 0, outputs unchanged.
int dntype_PtGetLocal(int32_t number, double *x, double *y, double *z, int32_t *record);

// ---- Terrain-model links
int dntype_PtLinkCount(int32_t p);
int dntype_PtRingSize(int32_t p);
int dntype_PtTriangleCount(int32_t p);
void dntype_PtSetLinkCount(int32_t p, int capacity, int32_t *error);
void dntype_PtSetLink(PointBody *body, int i, int32_t neighbour);
void dntype_PtClearLinks(int32_t p);
void dntype_PtUnlinkDtm(int32_t p);
// The model of the point's layer is due to be linked again (a breakline through the point
// changed); its rings stay as they are.
void dntype_PtStaleDtm(int32_t p);
int32_t dntype_PtGetLinkPt(int32_t p, int i);
int dntype_PtIsBreakLink(int32_t p, int i);
int dntype_PtGetLinkKind(int32_t p, int i);
int dntype_PtGetLinkFlag30(int32_t p, int i);
int dntype_PtGetLinkMark(int32_t p, int i);
void dntype_PtSetLinkMark(int32_t p, int i, int v);
void dntype_PtClearLinkMarks(int32_t p);
void dntype_PtSetLinkKind(int32_t p, int i, int kind);
int dntype_PtGetMark(int32_t p);
void dntype_PtSetMark(int32_t p, int v);
int dntype_PtIsEdge(int32_t p);
int dntype_PtFindLink(int32_t p, int32_t q);
int dntype_PtIsEdgeLink(int32_t p, int32_t q);
int dntype_PtIsLow(int32_t p);

// ---- Record names (any record type with a name part)
int dntype_PutRecName(int32_t record, int length, const char *text);
