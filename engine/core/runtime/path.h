// The engine's file search (project directory, support directories, engine directory,
// then the name as given) and small file functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// `path` holds corvex::kPathLen bytes. `mode` and `size` may be omitted.
int path_FindFile(const char *name, char *path, int flag, uint32_t *mode, int64_t *size);
int path_FindFileInDirList(const char *list, const char *name, char *path, uint32_t *mode,
                           int64_t *size);
// Joins the directory, name and new extension of `path` into `out` (kPathLen bytes).
void path_ChangeExt(const char *path, const char *extension, char *out);

struct FileCloser {
  void operator()(std::FILE *file) const {
    if (file)
      std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

int file_FindOnPath(const char *name, int flag);
FilePtr file_OpenOnPath(const char *name, const char *mode, int flag);
int file_FindWithExt(const char *name, const char *extension, int flag);
void file_Create(const char *path, int32_t *error);
void file_Delete(const char *path);
// Makes a new empty file "TP_..." in the temporary directory; 1 done (name in `out`,
// kPathLen bytes), 0 failed (empty name).
int file_TempName(char *out);
// The same, keeping the new file open for reading and writing: its descriptor, or -1
// (empty name).
int file_TempOpen(char *out);
// Flushes the folder entry of `path` to the disk (after a rename into that folder).
void file_SyncFolder(const char *path);
// Writes all of `text` to the open descriptor, again after an interrupted write; false on
// an error (errno tells which).
bool file_WriteAll(int fd, const std::string &text);
// Reads one line without its line feed, keeping at most `max` characters of it (the rest
// of a longer line is dropped); false at the end of the file.
bool file_ReadLine(std::FILE *file, std::string &line, std::size_t max);
// The same into a buffer of `size` bytes (at most size - 1 characters), without CR or LF.
bool file_ReadLine(std::FILE *file, char *line, int size);
