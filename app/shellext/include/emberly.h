/* Emberly: the "Data Collectors" namespace folder, which lists the instruments the
 * application has open and their files. Its four entry points are looked up by name by
 * whoever loads the module: the application to register it, file dialogs to show it. */
#ifndef EMBERLY_H
#define EMBERLY_H

#include <stdint.h>

#if defined(EMBERLY_BUILD)
#define EMBERLY_API __attribute__((visibility("default")))
#else
#define EMBERLY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A class or interface id, laid out as the usual 16-byte GUID. */
typedef struct EmberlyGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} EmberlyGuid;

/* Result codes (HRESULT values). */
#define EMBERLY_S_OK ((int32_t)0)
#define EMBERLY_S_FALSE ((int32_t)1)
#define EMBERLY_E_OUTOFMEMORY ((int32_t)0x8007000EL)
#define EMBERLY_CLASS_E_CLASSNOTAVAILABLE ((int32_t)0x80040111L)
#define EMBERLY_SELFREG_E_CLASS ((int32_t)0x80040201L)

/* The class factory of `clsid` answering `riid` (IUnknown or IClassFactory) into *result. */
EMBERLY_API int32_t DllGetClassObject(const EmberlyGuid *clsid, const EmberlyGuid *riid, void **result);
/* S_OK when no object of the module is alive, else S_FALSE. */
EMBERLY_API int32_t DllCanUnloadNow(void);
/* Writes (or removes) the folder's class entries and its desktop entry in the registry. */
EMBERLY_API int32_t DllRegisterServer(void);
EMBERLY_API int32_t DllUnregisterServer(void);

typedef int32_t (*EmberlyGetClassObjectProc)(const EmberlyGuid *, const EmberlyGuid *, void **);
typedef int32_t (*EmberlyServerProc)(void);

#ifdef __cplusplus
}
#endif

#endif /* EMBERLY_H */
