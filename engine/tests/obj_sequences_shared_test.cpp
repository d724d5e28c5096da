// The set, pline, text, font and block exports through the shared library, in the orders
// the DGN translator and the traverse library call them: built, written to a project file,
// read back.
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "corvex.h"
#include "suite_testing/temp_dir.h"

namespace {

// Drives the drawing-object exports through the shared library and proves that what they build
// survives a save and a reload. The first test resolves the names; the fixture's test builds a
// pline, a set, a text and a block with one insert in a first context and writes them to a file.
// It then destroys that context, reads the file into a second one and compares. The record numbers
// obtained while building are used again after the reload, so the file has to keep them.
constexpr double kPi = 3.14159265358979323846;

TEST(SharedObj, ExportsAreFoundByName) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&DN_NewPlineRec), &info), 0);
  // The path comes from dladdr on an export this test links to, and RTLD_NOLOAD refuses to load
  // anything new, so a second copy of the library cannot satisfy the lookups by accident.
  void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  for (const char *name : {"DN_NewSetRec",
                           "DN_PutSetPoint",
                           "DN_GetSetPoint",
                           "DN_SetAddPt",
                           "DN_SetDelPt",
                           "DN_SetReverseElems",
                           "DN_PutSetLabel",
                           "DN_GetSetLabel",
                           "DN_PutSetSmoothFlag",
                           "DN_GetSetSmoothFlag",
                           "DN_PutSetSlopes",
                           "DN_GetSetSlopes",
                           "DN_GetSegmentLabelInfo",
                           "DN_SetSegmentLabelInfo",
                           "DN_SetSegmentLabelSettings",
                           "DN_GetSegmentLabelSettings",
                           "DN_GetSegmentTextRec",
                           "DN_LabelSelectSegments",
                           "DN_RemoveOldLabSegStyle",
                           "DN_RemoveLabelSegmentStyle",
                           "DN_NewPlineRec",
                           "DN_PlineAddCp",
                           "DN_PlineMoveCp",
                           "DN_PlineDeleteCp",
                           "DN_PlineAddCurveCp",
                           "DN_PlineGetCurveCp",
                           "DN_PlineGetCp",
                           "DN_PlineGetCpXY",
                           "DN_PlineCpCount",
                           "DN_PlineRecurve",
                           "DN_PlineRecurveCp",
                           "DN_PlineGetHeader",
                           "DN_PlineSetHeader",
                           "DN_PlineReverse",
                           "DN_PlineSplineFlag",
                           "DN_CreatePlineCircle",
                           "DN_CreatePlineEllipse",
                           "DN_CreatePlineEllipseMetric",
                           "DN_PlineFilter",
                           "DN_PlineBkAhGrades",
                           "DN_GetTextInfo",
                           "DN_GetTextRec",
                           "DN_ModifyTextRec",
                           "DN_GetTextLeader",
                           "DN_SetTextLeader",
                           "DN_TxtIn",
                           "DN_GetTextSettings",
                           "DN_SetTextSettings",
                           "DN_StrWidth",
                           "DN_GetSymbolFontIndex",
                           "DN_SetSymbolFontIndex",
                           "DN_GetNumberFonts",
                           "DN_FontFileGetName",
                           "DN_FontFileFindIndex",
                           "DN_AddFontFile",
                           "DN_NewBlockInsert",
                           "DN_GetBlockInsert",
                           "DN_ModifyBlockInsert",
                           "DN_CreateBlockDefinition",
                           "DN_ReadBlockDefinition",
                           "DN_GetBlockDefinitionInfo",
                           "DN_ModBlockDefinitionInfo",
                           "DN_SaveBlockFile",
                           "DN_PurgeUnusedBlocks",
                           "DN_NumBlockDefinitions",
                           "DN_BlockGetEmbeddedBlockInfo",
                           "DN_BlockGetEmbeddedTextInfo",
                           "DN_BlockGetEmbedded2DLineInfo",
                           "DN_BlockGetEmbeddedLineInfo",
                           "DN_BlockGetEmbeddedLineVertInfo",
                           "DN_SetDynaviewLayerList",
                           "DN_GetDynaviewLayerList",
                           "DN_GetAttribInfo",
                           "DN_AttributeIndex",
                           "DN_RecHasAttribute",
                           "DN_AttribIndexName",
                           "DN_AttribBeginBuffer",
                           "DN_PutStringBufferAttrib",
                           "DN_PutIntBufferAttrib",
                           "DN_PutDblBufferAttrib",
                           "DN_AttribEndBuffer",
                           "DN_GetAttribBuffer",
                           "DN_PutAttribBuffer",
                           "DN_RefFile_CopySelection"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // An internal function has to stay out of the dynamic symbol table, even though the DN_ exports
  // around it are visible.
  EXPECT_EQ(dlsym(lib, "edit_CopyBetweenProjects"), nullptr);
  dlclose(lib);
}

// Gives each test a context of its own, already made current, and a temporary folder for project
// files. A test may replace context_ as long as it leaves the live context there, because TearDown
// destroys whatever the member then holds.
class SharedSequences : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here makes the test framework skip the test body, so the body can rely on a
    // folder and a current context.
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(DN_ContextCreate(&context_), 0);
    TransactionContext *previous = nullptr;
    ASSERT_EQ(DN_SetTransactionContext(context_, &previous), 0);
  }
  void TearDown() override {
    DN_ContextDestroy(context_);
  }
  TransactionContext *context_ = nullptr;
  suite_testing::TempDir folder_;
  // This reference is bound by calling into folder_, so it must stay declared after it: members
  // are initialised in declaration order.
  const std::string &dir_ = folder_.Path();
};

TEST_F(SharedSequences, PlinesSetsTextsAndBlocksWrittenAndReadBack) {
  // DGN import: a pline of four points, splined, with its header.
  double pts[8] = {0, 0, 100, 0, 100, 100, 0, 100};
  int32_t pline = 0;
  // The eight doubles are four x,y pairs, so the count of 4 is in points and not in array
  // elements.
  ASSERT_EQ(DN_NewPlineRec(0, 0, 4, pts, &pline), 0);
  // The new point goes in at position 5, behind the four given. That makes the count 5, and x =
  // -50 is looked for at position 5 after the reload.
  ASSERT_EQ(DN_PlineAddCp(-50, 50, pline, 5), 0);
  // The header starts with kind 1 and a first elevation of 12.5. The spline flag set next turns
  // the kind into 3, which is what the reloaded header has to show.
  ASSERT_EQ(DN_PlineSetHeader(pline, 1, 12.5, 0), 0);
  ASSERT_EQ(DN_PlineSplineFlag(pline, 1), 0);
  int32_t count = 0;
  ASSERT_EQ(DN_PlineCpCount(pline, &count), 0);
  EXPECT_EQ(count, 5);
  double xs[256], ys[256];
  int32_t type = 0, last = 0;
  // Point 2 is the second pair of pts, (100, 0), and it comes back in the first elements of the
  // two buffers.
  ASSERT_EQ(DN_PlineGetCpXY(1, pline, 2, &type, &last, xs, ys), 0);
  EXPECT_EQ(xs[0], 100);
  EXPECT_EQ(ys[0], 0);

  // Traverse: a set built point by point.
  int32_t point = 0, record = 0;
  // Makes points 1, 2 and 3 at (10, 5), (20, 10) and (30, 15). The set below names them by these
  // numbers, so they are stored first.
  for (int p = 1; p <= 3; ++p)
    ASSERT_EQ(DN_PutPtRec(p * 10.0, p * 5.0, 0, 0, 0, p, 0, 0, &point, &record), 0);
  const int32_t first[2] = {1, 2};
  int32_t set = 0;
  ASSERT_EQ(DN_NewSetRec(0, 0, 2, first, &set), 0);
  // The set starts with points 1 and 2, so the added point lands at position 3. Position and point
  // number are both 3, both here and after the reload.
  ASSERT_EQ(DN_SetAddPt(0, set, 3, 3), 0);
  int32_t third = 0;
  ASSERT_EQ(DN_GetSetPoint(set, 3, &third), 0);
  EXPECT_EQ(third, 3);

  // A text in the symbol font, and a block made of the pline.
  int32_t font = -1, fonts = 0;
  ASSERT_EQ(DN_GetNumberFonts(&fonts), 0);
  ASSERT_EQ(DN_GetSymbolFontIndex(&font), 0);
  int32_t text = 0;
  // Height 2.5, angle pi/6, slant -5 and the string GATE are the values compared after the reload.
  ASSERT_EQ(DN_NewTextRec(5, 5, 0, 2.5, kPi / 6, 1, -5, 0, 0, -1, 0, 0, 1, 0, 0, 0, "GATE", &text),
            0);
  // DN_CreateBlockDefinition takes no record number, so the pline is flagged here, before that
  // call.
  ASSERT_EQ(DN_SetRecInfo(pline, 64, 1), 0);
  ASSERT_EQ(DN_CreateBlockDefinition(0, 0, "FENCE", "a fence", 0, 0, 0), 0);
  int32_t defs = 0;
  ASSERT_EQ(DN_NumBlockDefinitions(&defs), 0);
  ASSERT_EQ(defs, 1);
  int32_t insert = 0;
  // The insert refers to its definition by name, so FENCE has to exist first. Position 500, scale
  // 2 and rotation pi/4 are read back below.
  ASSERT_EQ(DN_NewBlockInsert(0, "FENCE", 0, -1, 0, 0, 0, 0, 0, 500, 500, 0, 2, 2, 1, kPi / 4, 0, 0,
                              &insert),
            0);

  const std::string path = dir_ + "/seq.pro";
  int32_t lock = 0;
  // The file is written while the first context still holds the objects; destroying the context
  // comes after.
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lock), 0);

  // A fresh engine session reads the file.
  ASSERT_EQ(DN_ContextDestroy(context_), 0);
  TransactionContext *previous = nullptr;
  // The new context goes into context_ so that TearDown destroys this one and not the context
  // already gone. It must also be made current again before DN_ReadProject, since the exports take
  // no context argument.
  ASSERT_EQ(DN_ContextCreate(&context_), 0);
  ASSERT_EQ(DN_SetTransactionContext(context_, &previous), 0);
  ASSERT_EQ(DN_ReadProject(path.c_str(), &lock), 0) << lock;

  // From here on the old numbers in pline, set, text and insert address records of the reloaded
  // project.
  ASSERT_EQ(DN_PlineCpCount(pline, &count), 0);
  EXPECT_EQ(count, 5);
  int32_t kind = 0;
  double e1 = 0, e2 = 0;
  ASSERT_EQ(DN_PlineGetHeader(pline, &kind, &e1, &e2), 0);
  EXPECT_EQ(kind, 3); // the spline flag made it a spline line
  EXPECT_EQ(e1, 12.5);
  double x = 0, y = 0;
  ASSERT_EQ(DN_PlineGetCp(pline, 5, &x, &y), 0);
  EXPECT_EQ(x, -50);
  ASSERT_EQ(DN_GetSetPoint(set, 3, &third), 0);
  EXPECT_EQ(third, 3);

  char string[32] = {};
  int32_t style, tfont, h, v;
  double z, height, angle, ratio, slant;
  // The size of the string buffer is passed along with it, so a change to the array length carries
  // through to the call.
  ASSERT_EQ(DN_GetTextRec(text, sizeof string, &style, &tfont, &h, &v, &x, &y, &z, &height, &angle,
                          &ratio, &slant, string),
            0);
  EXPECT_STREQ(string, "GATE");
  EXPECT_EQ(slant, -5);
  EXPECT_EQ(height, 2.5);
  EXPECT_NEAR(angle, kPi / 6, 1e-6);

  ASSERT_EQ(DN_NumBlockDefinitions(&defs), 0);
  ASSERT_EQ(defs, 1);
  char name[64] = {}, desc[64] = {};
  int32_t fromFile, view, lines, entities, texts, inserts;
  ASSERT_EQ(DN_GetBlockDefinitionInfo(0, name, desc, &fromFile, &view, &lines, &entities, &texts,
                                      &inserts),
            0);
  EXPECT_STREQ(name, "FENCE");
  // The two counts are added because the pline may be reported as lines or as entities; the test
  // asks that the block is not empty, not how its content is classed.
  EXPECT_GT(lines + entities, 0);
  int32_t f1, f2, f3, f4, anchor;
  double sx, sy, sz, r1, r2, r3;
  ASSERT_EQ(DN_GetBlockInsert(insert, name, &f1, &f2, &f3, &f4, &anchor, &x, &y, &z, &sx, &sy, &sz,
                              &r1, &r2, &r3),
            0);
  EXPECT_STREQ(name, "FENCE");
  EXPECT_EQ(x, 500);
  EXPECT_EQ(sx, 2);
  EXPECT_NEAR(r1, kPi / 4, 1e-9);
}

} // namespace
