// A built plug-in module loaded through the platform loader over the area fixture, and a
// main frame to show its documents in; the frame goes before the module is unloaded.
#pragma once

#include "fixture.h"

#include <quillary/mdiframe.h>
#include <quillary_testing/plugin_module.h>

#include <memory>
#include <optional>
#include <string>

namespace yarrick_test {

class ModuleTest : public AreaTest {
protected:
  explicit ModuleTest(const char *path) : module(path) {}
  void TearDown() override {
    frame.reset();
    module.Close();
    AreaTest::TearDown();
  }
  CQBDocTemplate &Load() { return module.Load(); }
  // The document's window in a shown main frame: its view as V, null when there is none.
  template <class V = CQBView> V *OpenWindow(CQBDocument *doc) {
    frame = std::make_unique<CQBMDIFrameWnd>();
    frame->LoadFrame(128);
    frame->show();
    CQBMDIChildWnd *child = frame->CreateDocumentWindow(doc);
    return child ? dynamic_cast<V *>(child->GetActiveView()) : nullptr;
  }

  // The instrument answers again after a failed save: the same save goes through, silently,
  // and the instrument's file (none when it has none) is the document's.
  std::optional<std::string> SaveAgain(CQBDocument &doc, const std::string &file) {
    Sim(1).SetFaults({});
    sink.Clear();
    EXPECT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(doc.IsModified());
    return Sim(1).File(file);
  }

  quillary_testing::PlugInModule module;
  std::unique_ptr<CQBMDIFrameWnd> frame;
};

} // namespace yarrick_test
