/* Ludden: where the application's files are. The install directory (the
   folder of this library, beside the program), the INI file, the project
   directory, the customization search path and the search path made of the
   three; a wildcard finder over a ";"-list of folders; a finder of one file
   along the search path. Every process keeps its own paths.
   "size" is the capacity of the caller's buffer with its terminator; results
   that do not fit are cut. Name buffers of the FF_ functions and of FindFile
   hold LUDDEN_MAX_PATH characters. */
#ifndef LUDDEN_H
#define LUDDEN_H

#if defined(LUDDEN_BUILD)
#define LUDDEN_API __attribute__((visibility("default")))
#else
#define LUDDEN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define LUDDEN_MAX_PATH 260

/* The INI file, located on the first successful call and kept for the life of
   the process: the file the environment variable `variable` names when it is
   set (then nothing else is tried), else `name` in the install directory.
   Answers the length copied, 0 when there is no such file. */
LUDDEN_API int GetAppIniFile(const char *name, const char *variable, int size, char *buffer);
/* Sets the INI file; 1 when `path` names an existing regular file, else 0. */
LUDDEN_API int SetAppIniFile(const char *path);

/* The project directory (the install directory until one is set). */
LUDDEN_API int GetAppProjectDir(int size, char *buffer);
/* Sets the project directory when it is an existing folder (trailing
   separators aside); stores it as given and writes it to the INI file
   (section "System", key "ProjectDirectory"). 1 stored, 0 refused. */
LUDDEN_API int SetAppProjectDir(const char *folder);

/* The customization search path (the install directory until one is set). */
LUDDEN_API int GetAppCustomizationSearchPath(int size, char *buffer);
/* Keeps the existing folders of a ";"-list, each followed by ";".
   0 when the list is longer than 260 characters, else 1. */
LUDDEN_API int SetAppCustomizationSearchPath(const char *list);

/* The install directory, ending in "/"; 0 when it cannot be had. */
LUDDEN_API int GetAppInstallDir(int size, char *buffer);
/* "project;customization;install"; 1, or 0 when it does not fit. */
LUDDEN_API int GetAppSearchPath(int size, char *buffer);

/* Result of FF_Find: the folders listed and the files found. */
typedef struct FF_Result FF_Result;

/* Lists every folder of the ";"-list `path` and finds the entries whose names
   match the wildcard `mask` (null for "*"), letter case ignored. Folders come
   in list order (one that cannot be listed is skipped and counts not), files
   folder by folder in name order. A file hides every later file of the same
   name. Null when nothing was found or the mask is not valid; free with FF_Free. */
LUDDEN_API FF_Result *FF_Find(const char *path, const char *mask);
LUDDEN_API int FF_DirCount(const FF_Result *result);
LUDDEN_API int FF_FileCount(const FF_Result *result);
/* Folder `index` as written in the search path (empty beyond the count). */
LUDDEN_API void FF_Dir(const FF_Result *result, int index, char *dir);
/* Folder and name of file `index` (both empty beyond the count); *shadowed 1
   and *shadowIndex the 1-based number of the earlier file that hides it, or
   0 and 0. Any output may be null. */
LUDDEN_API void FF_File(const FF_Result *result, int index, char *dir, char *name, int *shadowed,
                        int *shadowIndex);
LUDDEN_API void FF_Free(FF_Result *result);

/* A list or combo box of the host's toolkit, as seen by the finder. */
typedef struct FF_ListControl {
  void *context;
  /* Adds `text` with `itemData`; answers its position, or -1. */
  int (*addItem)(void *context, const char *text, long itemData);
  /* The item data of the selection; answers 0 when nothing is selected. */
  int (*selectedItem)(void *context, long *itemData);
} FF_ListControl;

/* Adds the name of every file that is not hidden, its file index as item data. */
LUDDEN_API void FF_FilesToComboBox(const FF_Result *result, const FF_ListControl *combo);
LUDDEN_API void FF_FilesToListBox(const FF_Result *result, const FF_ListControl *list);
/* 1 with folder and name of the selected file; 0 when nothing is selected. */
LUDDEN_API int FF_FileFromComboBox(const FF_Result *result, const FF_ListControl *combo, char *dir,
                                   char *name);
LUDDEN_API int FF_FileFromListBox(const FF_Result *result, const FF_ListControl *list, char *dir,
                                  char *name);

/* Finds a file: a name with ":", "/" or "\" as it is; otherwise, when
   `search` is non-zero, in the project directory, the customization search
   path and the install directory. 1 with the path in `buffer` and the file's
   mode bits, size in bytes and last-access time (seconds since 1970); 0 when
   there is no such regular file. */
LUDDEN_API int FindFile(const char *name, char *buffer, int search, unsigned int *mode,
                        long long *size, long long *accessTime);

/* The search-path browser: a modal dialog shown by the host's view (see
   SetBrowseSearchPathView) over the browser of ludden_browser.h. `buffer`
   (LUDDEN_MAX_PATH) holds the mask and receives the chosen file's path.
   1 chosen, 0 cancelled, or when no view is installed. */
LUDDEN_API int BrowseSearchPath(void *owner, char *buffer);

#ifdef __cplusplus
}
#endif

#endif
