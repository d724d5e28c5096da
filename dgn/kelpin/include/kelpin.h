/* Kelpin: the DGN translator between design files and the engine's current project.
   The translation maps of both directions live in one sectioned text file, the map
   configuration file. One map object exists at a time, made for one direction by an
   InitCfg call and freed by DN_DGNEndCfg (or by the next InitCfg). Every export returns
   an int: 0, or -1 for a failure. Table entries hold -1 when unset. The library keeps
   its state in static storage: one thread, one call at a time. */
#ifndef KELPIN_H
#define KELPIN_H

#include <stdint.h>

#if defined(KELPIN_BUILD)
#define KELPIN_API __attribute__((visibility("default")))
#else
#define KELPIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes of the fixed tables. */
#define KELPIN_OUT_COLOURS 255   /* engine colours 0 to 254 */
#define KELPIN_OUT_FONTS 64      /* engine fonts 0 to 63 */
#define KELPIN_IN_COLOURS 256    /* DGN colours 0 to 255 */
#define KELPIN_IN_FONTS 256      /* DGN fonts 0 to 255 */
#define KELPIN_IN_LINETYPES 8    /* DGN line styles 0 to 7 */
#define KELPIN_IN_LAYERS 64      /* DGN levels 0 to 63 */

/* ---- Engine to DGN ("DN to DGN" sections)

   The layer and linetype tables hold one entry per layer and linetype of the project
   current when the object is made. A layer entry goes across packed as
   weight + 64 x style + 1024 x level (-1 when unset). */
KELPIN_API int DN_DGNOutInitCfg(const char *path);
KELPIN_API int DN_DGNOutGetColorMap(int32_t map[KELPIN_OUT_COLOURS]);
KELPIN_API int DN_DGNOutSetColorMap(const int32_t map[KELPIN_OUT_COLOURS]);
KELPIN_API int DN_DGNOutGetFontMap(int32_t map[KELPIN_OUT_FONTS]);
KELPIN_API int DN_DGNOutSetFontMap(const int32_t map[KELPIN_OUT_FONTS]);
/* Entries first to end - 1 (end lowered to the project's count) in map[0], map[1], ... */
KELPIN_API int DN_DGNOutGetLinetypeMap(int32_t first, int32_t end, int32_t *map);
KELPIN_API int DN_DGNOutSetLinetypeMap(int32_t first, int32_t end, const int32_t *map);
KELPIN_API int DN_DGNOutGetLayerMap(int32_t first, int32_t end, int32_t *map);
/* A value of -1 leaves that layer's entry as it is. */
KELPIN_API int DN_DGNOutSetLayerMap(int32_t first, int32_t end, const int32_t *map);
KELPIN_API int DN_DGNOutWriteCfgFile(const char *path);

/* ---- DGN to engine ("DGN to DN" sections) */
KELPIN_API int DN_DGNInInitCfg(const char *path);
KELPIN_API int DN_DGNInGetColorMap(int32_t map[KELPIN_IN_COLOURS]);
KELPIN_API int DN_DGNInSetColorMap(const int32_t map[KELPIN_IN_COLOURS]);
KELPIN_API int DN_DGNInGetFontMap(int32_t map[KELPIN_IN_FONTS]);
KELPIN_API int DN_DGNInSetFontMap(const int32_t map[KELPIN_IN_FONTS]);
KELPIN_API int DN_DGNInGetLinetypeMap(int32_t map[KELPIN_IN_LINETYPES]);
KELPIN_API int DN_DGNInSetLinetypeMap(const int32_t map[KELPIN_IN_LINETYPES]);
KELPIN_API int DN_DGNInGetLayerMap(int32_t map[KELPIN_IN_LAYERS]);
KELPIN_API int DN_DGNInSetLayerMap(const int32_t map[KELPIN_IN_LAYERS]);
KELPIN_API int DN_DGNInWriteCfgFile(const char *path);

/* Frees the map object; nothing happens when there is none. */
KELPIN_API int DN_DGNEndCfg(void);

/* ---- Import and export. Each call loads Draxel (libdraxel.so beside this library) and
   unloads it before it returns; the maps of its direction are read from mapPath at the
   start and ended at the end, so a map object made before is gone afterwards. */

/* Reads the design file into the current project: view 0 to 7 (99: the file's own, view
   0); points for zero-length lines and for circles of radius 1 (and full arcs of radius up
   to 1) on request; class 1 elements only on request; with skipLayerZero the elements
   whose level maps to layer 0 are left out. elementCount: the elements converted. 0, or
   -1 when Draxel cannot be loaded, the file cannot be opened or read to its end, or the
   user aborts (error 6; what was made stays). */
KELPIN_API int DN_DgnIn(int32_t view, int32_t shortLinesAsPoints, int32_t smallCirclesAsPoints,
                        int32_t withClassOneElements, int32_t skipLayerZero, const char *dgnPath,
                        const char *mapPath, int32_t *elementCount);

/* Writes the selected records (select set 1) of a view into dgnPath, a new design file
   copied from seedName (found on the engine's search path, never written itself). The
   file is written beside dgnPath and renamed into place when complete (a file replaced
   keeps its mode). keepSetPoints 0: the points of set records are unselected first.
   Returns -5 (status -5 too) when Draxel cannot be loaded, else 0 with status:
      0  written
     -1  memory exhausted
     -2  the records lie wholly outside the seed's design plane (or its header cannot be
         read); no file
     -3  written, but cut to the seed's design plane: the view box, or the elements that
         reach past the plane (lines and line strings are cut at its edge, markers,
         circles, arcs, texts and cell instances that do not fit are left out, each named
         with its position through the host's message, code -1)
     -4  the file cannot be created
     -5  Draxel cannot be loaded
     -6  the seed is not found (nothing made)
   and after these:
     -7  the drawing stopped (an engine error, the user's abort, an element Draxel refused)
     -8  the file system failed (a write, the close or the rename into place: a full disk,
         a file-size limit)
     -9  written, but a block inserted in another block could not be exported (it is not
         defined, holds more objects than the limit DgnExportMaxObjsInBlock, or has no
         free cell name) and is left out of the cell that inserts it; the host's message
         (code -1) names it, the block that inserts it and the insert's position. It
         stands before -3 when both apply.
   With -7 and -8 no file is installed, nothing is left beside dgnPath and an earlier
   dgnPath stays whole. The texts of the host's messages stay valid until the next
   export starts. The engine's transfer callbacks stay registered; while no export
   runs they take nothing. */
KELPIN_API int DN_DgnOut(int32_t view, int32_t keepSetPoints, const char *dgnPath,
                         const char *seedName, const char *mapPath, int32_t *status);

#ifdef __cplusplus
}
#endif

#endif
