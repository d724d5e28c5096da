// Report exports: definitions, report parameters, the built-in reports and the report file
// that carries the report data stream to the host.
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

#include "api/report.h"
#include "core/runtime/shell.h"
#include "core/runtime/path.h"
#include "core/file/stream.h"
#include "corvex.h"

using namespace corvex;

// The block a host holds as a report file handle.
struct ReportFileHandle {
  // Set in each handle that NewReportFile gives out, so the file operations can rely on it.
  BinStream *stream = nullptr;
  // Kept for the life of the handle because CloseReportFile deletes the file by this name.
  char path[kPathLen] = {};
};

namespace {

// The pointer is cast without a check, so it must be null or a handle from NewReportFile that has
// not been closed.
BinStream *StreamOf(const void *handle) {
  return handle ? static_cast<const ReportFileHandle *>(handle)->stream : nullptr;
}

// Operation 1: a new report file, made and opened in one step (mode 0600) so that no other
// user can put a file of that name in its place.
int NewReportFile(void *out, int size, void *buffer) {
  // With nothrow a lack of memory gives null, and so a plain -1, instead of an exception.
  auto *handle = new (std::nothrow) ReportFileHandle;
  if (!handle)
    return -1;
  int fd = file_TempOpen(handle->path);
  if (fd < 0) {
    delete handle;
    return -1;
  }
  // If no stream can be made, the descriptor still belongs to this function, so it is closed here
  // and the file and the handle are removed as well. The host then gets a null handle together
  // with a result of 0, so it has to check the handle too.
  handle->stream = stream_OpenDescriptor(fd, "rb+");
  if (!handle->stream) {
    ::close(fd);
    file_Delete(handle->path);
    delete handle;
    handle = nullptr;
  } else {
    // A new file becomes the current report stream at once; DN_ReportData can write to it without
    // DN_SetReportFileHandle.
    report_SetStream(handle->stream);
    // The path is copied only if its terminator fits too: a size of 10 takes at most 9 characters.
    // A negative size counts as 0, since the cast alone would turn it into a huge number.
    if (buffer && std::strlen(handle->path) < static_cast<std::size_t>(size > 0 ? size : 0))
      std::strcpy(static_cast<char *>(buffer), handle->path);
  }
  if (out)
    *static_cast<void **>(out) = handle;
  return 0;
}

void CloseReportFile(ReportFileHandle *handle) {
  if (handle->stream) {
    // The shared stream is dropped before it is closed, so that later report data is not written
    // to a closed stream. If another report file is current, it stays current.
    if (report_GetStream() == handle->stream)
      report_SetStream(nullptr);
    stream_Close(handle->stream);
  }
  // The file goes away with its handle, so the host must read or copy the contents before closing.
  file_Delete(handle->path);
  delete handle;
}

} // namespace

extern "C" {

CORVEX_API int DN_LoadReportFile(const char *baseName, int32_t *error) {
  // The result is 0 even when loading fails; the failure shows only in the error code.
  return Export([&] {
    int32_t code = 0;
    report_LoadRdf(baseName, &code);
    if (error)
      *error = code;
    return 0;
  });
}

CORVEX_API int DN_NumReports(int32_t *count) {
  return Export([&] {
    if (!count)
      return -1;
    *count = report_Count();
    return 0;
  });
}

CORVEX_API int DN_GetReportName(int32_t index, char *name) {
  return Export([&] {
    if (!name)
      return -1;
    return report_GetName(index, name);
  });
}

CORVEX_API int DN_FindReportIndex(const char *name, int32_t *index, int32_t *option1,
                                  int32_t *option2, int32_t *option3) {
  return Export([&] {
    int o1 = 0, o2 = 0, o3 = 0;
    // A negative index means no such report, and the three options are then left untouched.
    int found = report_FindByName(name, &o1, &o2, &o3);
    if (index)
      *index = found;
    if (found >= 0) {
      if (option1)
        *option1 = o1;
      if (option2)
        *option2 = o2;
      if (option3)
        *option3 = o3;
    }
    return 0;
  });
}

CORVEX_API int DN_SetReportData(double stationInterval, double verticalInterval, double direction,
                                int32_t referencePoint) {
  return Export([&] {
    ReportParams &p = report_Params();
    p.stationInterval = stationInterval;
    p.verticalInterval = verticalInterval;
    // Kept as an azimuth; DN_GetReportData turns it back into a direction.
    p.referenceAzimuth = DirectionToAzimuth(direction);
    p.referencePoint = referencePoint;
    return 0;
  });
}

CORVEX_API int DN_GetReportData(double *stationInterval, double *verticalInterval,
                                double *direction, int32_t *referencePoint) {
  return Export([&] {
    const ReportParams &p = report_Params();
    if (stationInterval)
      *stationInterval = p.stationInterval;
    if (verticalInterval)
      *verticalInterval = p.verticalInterval;
    if (direction)
      *direction = AzimuthToDirection(p.referenceAzimuth);
    if (referencePoint)
      *referencePoint = p.referencePoint;
    return 0;
  });
}

CORVEX_API int DN_Report(void *handle, int32_t kind, int32_t record) {
  return Export([&] {
    BinStream *s = StreamOf(handle);
    // A report needs a current definition as well as an open file; without them nothing is written
    // and the current stream does not change.
    if (!report_Current() || !s || kind < 1 || kind > 3)
      return -1;
    // This stream stays current after the call, so data sent by DN_ReportData follows the report
    // in the same file.
    report_SetStream(s);
    int32_t error = 0;
    if (kind == 1)
      report_Traverse(record, &error);
    else if (kind == 2)
      report_Profile(record, &error);
    else
      report_FreePoints(&error);
    // what is still buffered goes to the disk, so that a full disk shows here
    stream_Sync(s);
    return stream_Error(s) ? -1 : 0;
  });
}

CORVEX_API int DN_ReportFree(void) {
  return Export([&] {
    report_FreeAll();
    return 0;
  });
}

CORVEX_API int DN_FileControl(void *handle, int32_t operation, int32_t offset, int32_t size,
                              void *out, void *buffer) {
  return Export([&] {
    // Creation is handled first because it needs no handle and because its out is a pointer to a
    // handle, whereas the operations below use out as a pointer to an int32_t.
    if (operation == 1)
      return NewReportFile(out, size, buffer);
    if (operation < 1 || operation > 8)
      return -1;
    auto *h = static_cast<ReportFileHandle *>(handle);
    // A null handle is accepted and does nothing, so closing one is harmless.
    if (!h)
      return 0;
    BinStream *s = h->stream;
    int32_t *value = static_cast<int32_t *>(out);
    switch (operation) {
    case 2:
      // The handle and its stream are gone after this; nothing below the switch may use them.
      CloseReportFile(h);
      break;
    case 3: {
      int32_t n = 0;
      auto *bytes = static_cast<unsigned char *>(buffer);
      if (s && bytes) {
        while (n < size) {
          unsigned char c = 0;
          // The end of the file shows only after a read has failed, so the flags are tested after
          // the read and before the byte is stored. The count therefore covers real bytes only;
          // one smaller than size means the end or an error.
          stream_Read1(&c, s);
          if (stream_Eof(s) || stream_Error(s))
            break;
          bytes[n++] = c;
        }
      }
      if (value)
        *value = n;
      break;
    }
    case 4:
      stream_Rewind(s);
      break;
    case 5:
      if (value)
        *value = stream_Tell(s);
      break;
    default: {
      // Operations 6, 7 and 8 pass 0, 1 and 2 as the origin of the seek.
      int r = stream_Seek(s, offset, operation - 6);
      if (value)
        *value = r;
      break;
    }
    }
    return 0;
  });
}

CORVEX_API int DN_SetReportFileHandle(void *handle) {
  return Export([&] {
    BinStream *s = StreamOf(handle);
    if (!s)
      return -1;
    // Switches between report files that are open at the same time; a refused handle leaves the
    // current stream in place.
    report_SetStream(s);
    return 0;
  });
}

CORVEX_API int DN_ReportData(int32_t command, const char *text) {
  return Export([&] {
    report_WriteCommand(command, text);
    BinStream *s = report_GetStream();
    // Having no current stream counts as success; only a stream in error gives -1.
    return s && stream_Error(s) ? -1 : 0;
  });
}

} // extern "C"
