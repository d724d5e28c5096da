// Reads arbitrary bytes as the three coordinate-system dictionaries ("Ellipsoid", "Datum"
// and "Coordsys", cut apart at form feeds): every key is listed and the first and last few
// of each dictionary looked up (each lookup reads the whole dictionary, so looking up every
// key would read it once a key), the first systems are located and convert a point, and an
// ellipsoid written into the dictionary reads back as it was written. Every input starts
// from a new project, a dictionary folder made anew and the dictionaries' search reset.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/cs.h"
#include "edit/cs_dict.h"
#include "testing/fuzz_project.h"

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

// The keys looked up: the first and the last kEnds of the dictionary's.
constexpr std::size_t kEnds = 2;
std::vector<std::string> LookedUp(CsDictKind kind) {
  std::vector<std::string> keys = csdict_Keys(kind);
  if (keys.size() > 2 * kEnds)
    keys.erase(keys.begin() + kEnds, keys.end() - kEnds);
  return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  const std::string folder = suite_testing::FuzzFolder::Get().File("voruze.dir");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *names[3] = {"Ellipsoid", "Datum", "Coordsys"};
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    std::size_t cut = k < 2 ? text.find('\f', start) : std::string::npos;
    const std::string part =
        text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    suite_testing::FuzzFolder::Get().Write(std::string("voruze.dir/") + names[k], part);
    start = cut == std::string::npos ? text.size() : cut + 1;
  }
  csdict_Reset();
  Check(!csdict_Directory().empty());

  for (const std::string &key : LookedUp(kCsEllipsoids)) {
    CsEllipsoidDef e;
    if (csdict_Ellipsoid(key.c_str(), &e))
      Check(e.equatorialRadius > 0 && e.polarRadius > 0);
  }
  for (const std::string &key : LookedUp(kCsDatums)) {
    CsDatumDef d;
    csdict_Datum(key.c_str(), &d);
  }
  std::vector<DnCoordSys *> located;
  for (const std::string &key : LookedUp(kCsSystems)) {
    CsSystemDef s;
    csdict_System(key.c_str(), &s);
    if (located.size() < 4)
      if (DnCoordSys *cs = cs_Locate(key.c_str()))
        located.push_back(cs);
  }
  for (std::size_t i = 0; i < located.size(); ++i) {
    DnCoordSys *destination = located[(i + 1) % located.size()];
    DnDatumConv *datum = nullptr;
    if (cs_GetDatum(located[i], destination, &datum) != 0)
      datum = nullptr;
    double x = 0, y = 0, scale = 0, convergence = 0;
    cs_Convert(500000, 4000000, located[i], destination, datum, &x, &y);
    cs_Scale(500000, 4000000, located[i], &scale, &convergence);
    cs_Free(nullptr, nullptr, datum);
  }
  for (DnCoordSys *cs : located)
    cs_Free(cs, nullptr, nullptr);

  // A new entry and one replacing the first ellipsoid read back as written.
  std::vector<std::string> keys = csdict_Keys(kCsEllipsoids);
  std::vector<std::string> wanted{"FUZZ"};
  if (!keys.empty() && keys[0].size() < corvex::kCsKeyLen && !keys[0].empty())
    wanted.push_back(keys[0]);
  for (const std::string &key : wanted) {
    CsEllipsoidDef def;
    def.key = key;
    def.description = "written";
    def.equatorialRadius = 6378137;
    def.polarRadius = 6356752.314245;
    int error = 0;
    if (csdict_PutEllipsoid(def, &error) < 0)
      continue; // a key that cannot be a key
    CsEllipsoidDef back;
    Check(csdict_Ellipsoid(key.c_str(), &back));
    Check(back.description == def.description && back.equatorialRadius == def.equatorialRadius &&
          back.polarRadius == def.polarRadius);
  }
  csdict_Reset();
  return 0;
}
