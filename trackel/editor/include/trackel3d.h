/* Trackel3d: the 3D Trackel editor, a window over one Trackel file set
   (Pcodes and layers, horizontal and vertical alignment, typical
   cross-sections, their placement and cross-slope changes). */
#ifndef TRACKEL3D_H
#define TRACKEL3D_H

#if defined(TRACKEL3D_BUILD)
#define TRACKEL3D_API __attribute__((visibility("default")))
#else
#define TRACKEL3D_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the editor until it is closed and answers 1; 0 when it cannot be
   shown (the host runs a Qt application without widgets). owner: the host's
   window (a QWidget pointer) or null; it stays usable while the editor runs.
   instance and unused: not used. fileName: the file set to open at start, or
   null or empty for none. A host without a Qt application gets one for the
   editor's lifetime; message boxes and file dialogs are shown with Qt unless
   the host has installed its own. */
TRACKEL3D_API int Trackel3dMain(void *owner, void *instance, int unused, const char *fileName);

#ifdef __cplusplus
}
#endif

#endif
