/* Trackel3d: the 3D Trackel editor, a window over one Trackel file set
   (Pcodes and layers, horizontal and vertical alignment, typical
   cross-sections, their placement and cross-slope changes), and the export
   of a file set into the host's engine project. */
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

/* Turns the Trackel file set at tklPath into road-design objects of the
   host's current engine project, without any window: a HAL and a VAL named
   "Meridel" (else "Meridel" and a number), a road of roadName (else with a
   number) with the roadways "Left" and "Right", one shape group per typical
   cross-section and the templates placed along the roadways. Answers 0 when
   everything was exported; 801 the file set could not be read, 802 it failed
   validation (the project unchanged), 101/102 the HAL not made/saved, 201/202
   the VAL, 901 the road (also for an empty road name), 902 a roadway, 301
   the shape groups, 501 the left placements, 401 the right ones. Objects made
   before a failure stay in the project. */
TRACKEL3D_API int ExportTrackelToRoads(const char *tklPath, const char *roadName);

#ifdef __cplusplus
}
#endif

#endif
