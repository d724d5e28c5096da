// Images placed in a project and their exports.
#include "core/records/image.h"

#include <cstring>
#include <new>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "core/runtime/str.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Keeps the project's images in a vector in the main block, where an image's index is simply its
// position. The reading exports run under Export and the changing ones under Shell with these
// flags. Each change tests its index and texts before it writes a field, so a refused call leaves
// the stored images as they were.
constexpr unsigned kChange = kNeedsProject | kClearBits | kMarkDirty | kFlushBits;

// The pointer holds only until the list grows or shrinks, so it should not be kept between calls.
ImageEntry *Entry(int index) {
  ImageList *list = image_List();
  if (!list || index < 0 || index >= static_cast<int>(list->entries.size()))
    return nullptr;
  return &list->entries[static_cast<std::size_t>(index)];
}

// Writes without checking; both callers test the path with str_FitsField first.
void SetInfo(ImageEntry &e, double p0, double p1, double p2, double p3, int32_t info1,
             int32_t info2, const char *path) {
  e.placement[0] = p0;
  e.placement[1] = p1;
  e.placement[2] = p2;
  e.placement[3] = p3;
  e.info1 = info1;
  e.info2 = info2;
  str_SetField(e.path, path);
}

} // namespace

ImageList *image_List() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->images : nullptr;
}

void image_FreeAll() {
  if (ImageList *list = image_List())
    std::vector<ImageEntry>().swap(list->entries);
}

extern "C" {

CORVEX_API int DN_NumImages(int32_t *count) {
  return Export([&] {
    if (count)
      *count = static_cast<int32_t>(image_List()->entries.size());
    return 0;
  });
}

CORVEX_API int DN_NewImage(double p0, double p1, double p2, double p3, int32_t info1,
                           int32_t info2, const char *path, int32_t *index) {
  return Shell(kChange, 0, [&] {
    // Tested before the list grows, so a path that is too long leaves no blank entry behind.
    if (!str_FitsField<sizeof ImageEntry::path>(path))
      return kRefused;
    ImageList *list = image_List();
    try {
      list->entries.emplace_back();
    } catch (const std::bad_alloc &) {
      return kRefused;
    }
    SetInfo(list->entries.back(), p0, p1, p2, p3, info1, info2, path);
    // The new image is the last one: with three images already present the index is 3.
    if (index)
      *index = static_cast<int32_t>(list->entries.size()) - 1;
    return 0;
  });
}

CORVEX_API int DN_GetImageInfo(int32_t index, double *p0, double *p1, double *p2, double *p3,
                               int32_t *info1, int32_t *info2, char *path) {
  return Export([&] {
    const ImageEntry *e = Entry(index);
    // A bad index gives -1 here, while the changing exports answer it with kRefused.
    if (!e)
      return -1;
    double *outs[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i)
      if (outs[i])
        *outs[i] = e->placement[i];
    if (info1)
      *info1 = e->info1;
    if (info2)
      *info2 = e->info2;
    str_GetField(path, e->path);
    return 0;
  });
}

// The index comes after the four placement values here, but first in DN_GetImageInfo.
CORVEX_API int DN_SetImageInfo(double p0, double p1, double p2, double p3, int32_t index,
                               int32_t info1, int32_t info2, const char *path) {
  return Shell(kChange, 0, [&] {
    ImageEntry *e = Entry(index);
    if (!e || !str_FitsField<sizeof ImageEntry::path>(path))
      return kRefused;
    SetInfo(*e, p0, p1, p2, p3, info1, info2, path);
    return 0;
  });
}

CORVEX_API int DN_GetExtraImageInfo(int32_t index, int32_t *extraInfo, char *extraText,
                                    int32_t *extraInfo2, char *extraText2) {
  return Export([&] {
    const ImageEntry *e = Entry(index);
    if (!e)
      return -1;
    // The whole array is copied, so the caller's buffer must have room for all of its elements,
    // not for a single number.
    if (extraInfo)
      std::memcpy(extraInfo, e->extraInfo, sizeof e->extraInfo);
    if (extraInfo2)
      std::memcpy(extraInfo2, e->extraInfo2, sizeof e->extraInfo2);
    str_GetField(extraText, e->extraText);
    str_GetField(extraText2, e->extraText2);
    return 0;
  });
}

CORVEX_API int DN_SetExtraImageInfo(int32_t index, const int32_t *extraInfo,
                                    const char *extraText, const int32_t *extraInfo2,
                                    const char *extraText2) {
  return Shell(kChange, 0, [&] {
    ImageEntry *e = Entry(index);
    // Both texts are tested before the first copy; otherwise a second text that is too long would
    // leave the entry half changed.
    if (!e || !str_FitsField<sizeof ImageEntry::extraText>(extraText) ||
        !str_FitsField<sizeof ImageEntry::extraText2>(extraText2))
      return kRefused;
    // A null array leaves the stored numbers as they are.
    if (extraInfo)
      std::memcpy(e->extraInfo, extraInfo, sizeof e->extraInfo);
    if (extraInfo2)
      std::memcpy(e->extraInfo2, extraInfo2, sizeof e->extraInfo2);
    str_SetField(e->extraText, extraText);
    str_SetField(e->extraText2, extraText2);
    return 0;
  });
}

CORVEX_API int DN_DeleteImage(int32_t index) {
  return Shell(kChange, 0, [&] {
    ImageList *list = image_List();
    // Entry serves as the range check here, so the erase below gets a valid position.
    if (!Entry(index))
      return kRefused;
    // Later images move down one place: after image 1 is deleted, old image 2 answers to index 1.
    // Indices held by a caller must be adjusted.
    list->entries.erase(list->entries.begin() + index);
    // The last deletion frees the storage outright by a swap, since shrink_to_fit is only a
    // request that the library may ignore.
    if (list->entries.empty())
      image_FreeAll();
    else
      list->entries.shrink_to_fit();
    return 0;
  });
}

} // extern "C"
