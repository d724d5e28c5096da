// A built plug-in module loaded through the platform loader over the area fixture, and a
// main frame to show its documents in; the frame goes before the module is unloaded.
#pragma once

#include "fixture.h"

#include <quillary/mdiframe.h>
#include <quillary_testing/plugin_module.h>

#include <memory>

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

  quillary_testing::PlugInModule module;
  std::unique_ptr<CQBMDIFrameWnd> frame;
};

} // namespace yarrick_test
