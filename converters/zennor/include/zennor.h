/* Zennor: converts an XYZ file (label=value lines) into the point file of
   another firm's survey software, in one modal dialog: eight built-in
   formats, script formats (".znf" files along the search path) and
   conversion plug-ins (see zennor_plugin.h). */
#ifndef ZENNOR_H
#define ZENNOR_H

#if defined(ZENNOR_BUILD)
#define ZENNOR_API __attribute__((visibility("default")))
#else
#define ZENNOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Shows the conversion dialog modally and answers 1 when it was shown, 0
   when it could not be (the host runs a Qt application without widgets).
   owner: the host's parent window (a QWidget pointer) or null; instance: the
   host's handle, kept for the file dialogs; unused: not used; source: the
   source file to start with (found along the search path) or null. A host
   without a Qt application gets one for the dialog's lifetime. */
ZENNOR_API int ZennorMain(void *owner, void *instance, int unused, const char *source);

#ifdef __cplusplus
}
#endif

#endif
