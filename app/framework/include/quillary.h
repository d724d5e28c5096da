/* Quillary: the document/view and grid framework of the desktop program.
   Its classes are C++ (see the headers under quillary/); this header carries only the export
   macro, so it compiles as C as well. */
#ifndef QUILLARY_H
#define QUILLARY_H

#if defined(QUILLARY_BUILD)
#define QUILLARY_API __attribute__((visibility("default")))
#else
#define QUILLARY_API
#endif

/* The export every document plug-in defines: adds the plug-in's document template. The
   program looks it up by name after loading the plug-in and calls it once. */
#ifdef __cplusplus
extern "C" {
#endif
__attribute__((visibility("default"))) void RegisterQBDocumentTemplate(void);
#ifdef __cplusplus
}
#endif
typedef void (*QBRegisterDocumentTemplateProc)(void);
#define QB_REGISTER_TEMPLATE_EXPORT "RegisterQBDocumentTemplate"

#endif
