// Astronomic and coordinate-system exports through the shared library: found by name, and
// the dictionaries shipped beside the library found from its own directory.
#include <dlfcn.h>

#include <cmath>

#include <gtest/gtest.h>

#include "corvex.h"

namespace {

// The address of a linked export leads to the library's file. RTLD_NOLOAD then yields a handle
// only if that file is already loaded, so the lookups cannot test a second copy.
TEST(SharedAstroCs, ExportsAreFoundByName) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&DN_GetCS), &info), 0);
  void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  for (const char *name : {"DN_AstroEmperiphus", "DN_AstroAzimuth", "DN_GetCS", "DN_GetCSInfo",
                           "DN_GetCSdatum", "DN_FreeCS", "DN_CS_convert", "DN_CSscale"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  for (const char *name : {"cs_Locate", "astro_Ephemeris", "csdict_Directory"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  // Gives back the reference dlopen took; the library stays loaded because the test is linked to
  // it.
  dlclose(lib);
}

TEST(SharedAstroCs, ShippedDictionariesConvertBetweenDatums) {
  TransactionContext *context = nullptr, *previous = nullptr;
  ASSERT_EQ(DN_ContextCreate(&context), 0);
  ASSERT_EQ(DN_SetTransactionContext(context, &previous), 0);

  // A datum conversion belongs to one direction, so the way back needs its own, made with the
  // systems swapped.
  DnCoordSys *utm27 = nullptr, *texas = nullptr;
  DnDatumConv *there = nullptr, *back = nullptr;
  ASSERT_EQ(DN_GetCS("UTM27-15", &utm27), 0);
  ASSERT_EQ(DN_GetCS("TX83-CF", &texas), 0);
  ASSERT_NE(utm27, nullptr);
  ASSERT_NE(texas, nullptr);
  ASSERT_EQ(DN_GetCSdatum(utm27, texas, &there), 0);
  ASSERT_EQ(DN_GetCSdatum(texas, utm27, &back), 0);
  double x = 0, y = 0, bx = 0, by = 0;
  ASSERT_EQ(DN_CS_convert(250000, 3350000, utm27, texas, there, &x, &y), 0);
  ASSERT_EQ(DN_CS_convert(x, y, texas, utm27, back, &bx, &by), 0);
  // The round trip must return to the starting coordinates within 0.001.
  EXPECT_NEAR(bx, 250000, 0.001);
  EXPECT_NEAR(by, 3350000, 0.001);
  double scale = 0, convergence = 0;
  ASSERT_EQ(DN_CSscale(x, y, texas, &scale, &convergence), 0);
  EXPECT_NEAR(scale, 1, 0.001);
  EXPECT_GT(convergence, 0); // east of the zone's central meridian
  EXPECT_LT(convergence, 0.1);
  EXPECT_EQ(DN_FreeCS(utm27, texas, there), 0);
  // Both systems went with the first call, so nulls are passed here to free only the second
  // conversion.
  EXPECT_EQ(DN_FreeCS(nullptr, nullptr, back), 0);

  double gha = 0, dec = 0, sd = 0;
  // The date is 21 December 2020, the winter solstice, when the sun's declination is at its
  // southern limit of about -23.44 degrees.
  ASSERT_EQ(DN_AstroEmperiphus(0, 0, 0, 0, 0, 0, 12, 21, 2020, 12, 0, &gha, &dec, &sd), 0);
  EXPECT_NEAR(dec, -23.44, 0.01);

  ASSERT_EQ(DN_ContextDestroy(context), 0);
  DN_SetTransactionContext(nullptr, &previous);
}

} // namespace
