// The raw-data plug-in loaded as the program loads it, in place of every template held:
// the module opened and its one export called.
#pragma once

#include <platform/library.h>
#include <quillary.h>
#include <quillary/document.h>

#include <gtest/gtest.h>

#include <string>

inline platform::Library LoadThePlugIn() {
  CQBTemplateList::Instance().RemoveAll();
  std::string error;
  platform::Library module = platform::Library::Open(OBRIN_MODULE, &error);
  EXPECT_TRUE(module.IsOpen()) << error;
  const auto reg = module.IsOpen() ? module.Function<QBRegisterDocumentTemplateProc>(QB_REGISTER_TEMPLATE_EXPORT)
                                   : nullptr;
  EXPECT_NE(reg, nullptr);
  if (reg) reg();
  return module;
}
