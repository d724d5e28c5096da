#pragma once
// The design-project writer of the XYZ parser's RenderPro, over the engine's exports.

#include <qbparsers/xyz_parser.h>

#include <string>

// Writes the points into a new project file at `path`, on the named layer (made when the
// project has none of that name; layer "0" for an empty name). Numeric point numbers are
// kept and other names of up to 16 characters become alphanumeric points of that name (a
// number or name in use takes the next free number); points with no usable name get the
// next free number. Each point record is named after its code. The work runs in a transaction context of its
// own: the context that was current, and its project, are current and unchanged afterwards.
// Non-zero on success; otherwise `error` says why.
int WriteDesignProject(const char* path, const char* layer, const QBXyzPoint* points, int count,
                       std::string* error);

// Makes WriteDesignProject the XYZ parser's project writer.
void InstallProjectWriter();
