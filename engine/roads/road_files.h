// Roads files: shapes and templates exchanged between projects. A file is a 36-byte header and
// entries, one per export; the bodies are the project file's road bodies (roads/road_bodies.h).
// The operations below answer 0 or an error code (10, 14, 1101 to 1105, -1 a refused
// argument, 1 exhausted memory, or the stream layer's 12, 19, 9).
#pragma once

#include <cstdint>
#include <string>

struct BinStream;

namespace corvex {
constexpr int16_t kRoadsFileVersion = 881;
constexpr int16_t kRoadsFileFormat = 102;
constexpr uint16_t kRoadsFileMetric = 0x8000u;
constexpr int kRoadsTitleLen = 32;
} // namespace corvex

// An open roads file. A file written goes to a new file beside the named one, which it
// replaces on a clean close.
struct RdFile {
  BinStream *stream = nullptr;
  bool writing = false;
  bool failed = false; // a write failed or an entry stopped part way: the old file is kept
  std::string path;
  std::string temporary;
};

// Opens a file to read (error 10 when it cannot be opened) or creates one to write (error 14,
// with a text to the host's message callback, when it cannot be created). *file: the handle,
// none on failure.
int rd_Open(const char *path, RdFile **file);
int rd_Create(const char *path, RdFile **file);
// Closes the stream and frees the handle; a written file is put in place unless it failed
// (the code of a failed flush or rename; the old file stays whole then).
int rd_Close(RdFile *file);

// kind: 0 shape file, 1 template file.
int rd_WriteHeader(RdFile *file, int kind);
// From the start of the file: sets the unit flag, the format and the project's recorded file
// version. 1101 a wrong or unreadable title, 1102 a format above 102.
int rd_CheckHeader(RdFile *file, int kind);

int rd_ExportShape(RdFile *file, int group, int shape);
int rd_ExportTemplate(RdFile *file, int road, int roadway, int side, int index);

// The group name and, for files of format 100 and older, the shape name of the next entry.
// -1: the file ends inside the group name (no code to report).
int rd_ScanShapeImport(RdFile *file, char *groupName, char *shapeName);
// One shape entry into the project; nothing of an entry that cannot be read is kept (1103).
int rd_ReadShape(RdFile *file);
// `count` entries, or with count 0 the whole file from its header. *imported: the entries
// taken into the project.
int rd_ImportShape(RdFile *file, int count, int *imported);
// A template entry saved at the station and zone of the template list; *changed when the
// project was changed.
int rd_ImportTemplate(RdFile *file, double station, int road, int roadway, int side, int zone,
                      bool *changed);
