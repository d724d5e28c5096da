// A document plug-in loaded as the program loads it: the module opened through the platform
// loader and its one export called, with the template it added; closed in the right order.
#pragma once

#include <platform/library.h>
#include <quillary.h>
#include <quillary/document.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quillary_testing {

class PlugInModule {
public:
  explicit PlugInModule(std::string path) : m_path(std::move(path)) {}
  ~PlugInModule() { Close(); }
  PlugInModule(const PlugInModule &) = delete;
  PlugInModule &operator=(const PlugInModule &) = delete;

  const std::string &Path() const { return m_path; }
  bool ExportsRegistration() const {
    return platform::ExportsSymbol(m_path, QB_REGISTER_TEMPLATE_EXPORT);
  }
  // Opens the module and calls its export; the first template of the list.
  CQBDocTemplate &Load() {
    std::string error;
    m_module = platform::Library::Open(m_path, &error);
    EXPECT_TRUE(m_module.IsOpen()) << error;
    auto reg = m_module.Function<QBRegisterDocumentTemplateProc>(QB_REGISTER_TEMPLATE_EXPORT);
    EXPECT_NE(reg, nullptr);
    if (reg) {
      reg();
    }
    return *CQBTemplateList::Instance().GetTemplates().at(0);
  }
  // Templates hold the module's code: they go before it is unloaded.
  void Close() {
    CQBTemplateList::Instance().RemoveAll();
    m_module.Close();
  }

private:
  std::string m_path;
  platform::Library m_module;
};

// The ids of `wanted` the list lacks.
inline std::vector<int> MissingIds(const std::vector<int> &ids, const std::vector<int> &wanted) {
  std::vector<int> missing;
  for (int id : wanted) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
      missing.push_back(id);
    }
  }
  return missing;
}

} // namespace quillary_testing
