// Record bodies in the project file: the body of each record type as chunk 2001 carries it
// after the record number and the flag word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/rec_body.h"
#include "core/file/stream.h"

// Writes the body by its type; nothing for none or a type without a body.
void recio_WriteRecord(const RecordBody *body, BinStream *s);
// For a writer that packs point bodies straight into its buffer: the most bytes the body of
// point `b` can take, and the body packed at `at` (its bytes in the file form; the count used
// is returned, never more than the room).
std::size_t recio_PointRoom(const RecordBody &b);
std::size_t recio_PackPoint(const RecordBody &b, unsigned char *at);
// Reads a body of `type` written by a project of `fileVersion`. None when the type has no
// body or the file announces another type; none with `error` 12 when a count in the body is
// more than the rest of the file can hold, and with `error` 1 when memory runs out (the
// stream then stands somewhere in the body).
RecordBodyPtr recio_ReadRecord(int type, BinStream *s, int32_t fileVersion, int32_t *error);
// The same from `n` bytes of the file held in memory at `at` (stream_Window), with `rest`
// bytes of the file from `at` to its end: the body and error recio_ReadRecord would give,
// and in `used` the bytes it would read. False, with nothing changed, for a body it leaves
// to recio_ReadRecord (a type other than a point, or a body that runs past the `n` bytes).
bool recio_ReadRecordAt(int type, const unsigned char *at, std::size_t n, int64_t rest,
                        int32_t fileVersion, int32_t *error, RecordBodyPtr *body,
                        std::size_t *used);
// The part of recio_ReadRecordAt that reads a point body held whole in the `n` bytes (or
// one whose start names another type, which gives no body and 16 bytes used); no error is
// possible there. False, with nothing read, for any other and where memory runs out
// (recio_ReadRecordAt then decides).
bool recio_ReadPointHeld(const unsigned char *at, std::size_t n, int64_t rest, int32_t fileVersion,
                         RecordBodyPtr *body, std::size_t *used);

// Justification letters of set label blocks.
char recio_HJustToLetter(int justify);
int recio_LetterToHJust(char letter);
