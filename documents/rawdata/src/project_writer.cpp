#include <corvex.h>
#include <obrin/project_writer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr double kUnsetElevation = -9.99e29;

// The writer's own transaction context, made once for the process: the engine leaves no
// project current after a context is destroyed, so the program's could not be made current
// again after a context of each write.
TransactionContext* WriterContext() {
  static std::mutex mutex;
  static TransactionContext* context = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!context && DN_ContextCreate(&context) != 0) context = nullptr;
  return context;
}

// The writer's context made current for the life of the object, with the user, application
// and machine names of the context that was; that one is made current again at the end.
class OwnContext {
 public:
  OwnContext() {
    TransactionContext* own = WriterContext();
    if (!own || DN_SetTransactionContext(own, &previous_) != 0) return;
    active_ = true;
    for (int32_t item : {0, 1, 2}) {
      char buffer[256] = {};
      int32_t found = 0, done = 0;
      if (previous_ && DN_ContextGetItem(previous_, item, sizeof buffer, &found, buffer) == 0 && found)
        DN_ContextPutItem(own, item, static_cast<int32_t>(strnlen(buffer, sizeof buffer - 1) + 1), buffer, &done);
    }
  }
  ~OwnContext() {
    if (!active_) return;
    TransactionContext* ignored = nullptr;
    DN_SetTransactionContext(previous_, &ignored);
  }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;
  bool ok() const { return active_; }

 private:
  bool active_ = false;
  TransactionContext* previous_ = nullptr;
};

constexpr int kNameBytes = 17;         // an alphanumeric point name and its NUL
constexpr int kDescriptionBytes = 81;  // a record name and its NUL

// Stores one point under its own name through the engine's named-point put: digits a numeric
// point (one in use takes the next free number at or above it), any other name of at most 16
// characters an alphanumeric point (commas become underscores; a name in use takes the next
// free number). The record is named after the code. 0 when the name gave no point.
int32_t PutNamedPoint(const QBXyzPoint& p, double z, int32_t layer) {
  if (p.number.size() > kNameBytes - 1) return 0;
  char name[kNameBytes] = {};
  p.number.copy(name, kNameBytes - 1);
  char description[kDescriptionBytes] = {};
  p.code.copy(description, kDescriptionBytes - 1);
  const char* digitsEnd = name + std::strspn(name, "0123456789");
  const int32_t firstNew = *name && !*digitsEnd && digitsEnd - name <= 8 ? std::atoi(name) : 1;
  int32_t stored = 0, point = 0, record = 0;
  if (DN_PutPtArray(&p.easting, &p.northing, &z, name, 1, layer, 0, nullptr, 0, 0, 0, std::max(firstNew, 1),
                    description, &stored, &point, &record, nullptr, nullptr, nullptr, nullptr, nullptr) != 0 ||
      stored != 1)
    return 0;
  return record;
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool Write(const char* path, const char* layer, const QBXyzPoint* points, int count, std::string* error) {
  const std::string where = std::string("cannot write ") + path + ": ";
  int32_t lock = 0;
  if (DN_NewProject(path, &lock) != 0) return Fail(error, where + "the project cannot be made (is it open?)");
  int32_t layerIndex = 0;
  if (layer && *layer) {
    if (DN_GetLayerIndex(layer, &layerIndex) != 0 || layerIndex < 0) {
      if (DN_NewLayer(7, 7, 255, 1, 0, 1, 0, layer, &layerIndex) != 0)
        return Fail(error, where + "the layer \"" + layer + "\" cannot be made");
    }
  }
  for (int i = 0; i < count; ++i) {
    const QBXyzPoint& p = points[i];
    const double z = p.elevationText.empty() ? kUnsetElevation : p.elevation;
    if (PutNamedPoint(p, z, layerIndex)) continue;
    // A name that gives no point (empty, 0, signed, longer than 16): the next free number.
    int32_t pointOut = 0, record = 0;
    if (DN_PutPtRec(p.easting, p.northing, z, layerIndex, 0, 1, 0, 1, &pointOut, &record) != 0)
      return Fail(error, where + "point " + p.number + " cannot be stored");
    if (!p.code.empty() &&
        DN_PutRecName(record, static_cast<int32_t>(p.code.size()), p.code.c_str()) != 0)
      return Fail(error, where + "the code of point " + p.number + " cannot be stored");
  }
  if (DN_WriteProject(0, path, &lock) != 0) return Fail(error, where + "the project file cannot be written");
  return true;
}

}  // namespace

int WriteDesignProject(const char* path, const char* layer, const QBXyzPoint* points, int count,
                       std::string* error) {
  if (!path || !*path) return Fail(error, "cannot write a project without a file name");
  if (count < 0 || (count > 0 && !points)) return Fail(error, std::string("cannot write ") + path);
  OwnContext context;
  if (!context.ok()) return Fail(error, std::string("cannot write ") + path + ": the engine has no room");
  const bool ok = Write(path, layer, points, count, error);
  DN_CloseProject();
  return ok ? 1 : 0;
}

void InstallProjectWriter() { CQBXyzParser::SetProjectWriter(WriteDesignProject); }
