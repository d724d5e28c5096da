#include <corvex.h>
#include <obrin/project_writer.h>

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

// The number of a point text made of digits alone, else 0.
int32_t NumericPoint(const std::string& text) {
  if (text.empty() || text.size() > 9) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
  }
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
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
    const int32_t number = NumericPoint(p.number);
    const double z = p.elevationText.empty() ? kUnsetElevation : p.elevation;
    int32_t pointOut = 0, record = 0;
    if (DN_PutPtRec(p.easting, p.northing, z, layerIndex, 0, number > 0 ? number : 1, 0, 1, &pointOut,
                    &record) != 0)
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
