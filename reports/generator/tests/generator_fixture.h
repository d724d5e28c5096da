/*
 * Prepares a temporary folder, a settings object and a current transaction context for each
 * generator test, and takes them down afterwards. SetUp works in a fixed order: folder, registry
 * variable, settings, context, then the context's items. Tests drive the generator through its
 * opened protected methods, with Formatted as the shortcut for a single cell.
 */
#pragma once
// A generator with its protected parts open, the settings library in a registry of its
// own, and an engine context made current as the program makes it.

#include <corvex.h>
#include <gtest/gtest.h>
#include <qbsettings/settings.h>
#include <scrivel/report_generator.h>
#include <suite_testing/scoped_env.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

// The using declarations make protected members public; nothing is overridden, so the tests run
// the generator's own code.
class TestGenerator : public CQBReportGenerator {
 public:
  using CQBReportGenerator::AppendTabs;
  using CQBReportGenerator::ApplyStationFormat;
  using CQBReportGenerator::FormatData;
  using CQBReportGenerator::FormatDecimalData;
  using CQBReportGenerator::FormatStringData;
  using CQBReportGenerator::GetColStartingPosition;
  using CQBReportGenerator::GetMaxDataLength;
  using CQBReportGenerator::RenderQueryValues;
  using CQBReportGenerator::SetColDataIndex;
  using CQBReportGenerator::SetColumnData;

  // Column-layout cells of the given widths for columns 0, 1, ...
  void SetColumnWidths(std::initializer_list<int> widths) {
    // Dropping the earlier cells lets a test set the widths again; {12, 10} gives column 0 a width
    // of 12 and column 1 a width of 10.
    m_columnLayout->ClearList();
    int col = 0;
    for (int width : widths) {
      auto* cell = new CQBReportData(QB_ID_COLUMN_LAYOUT, col++, -1, "", CFormFont());
      cell->SetColumnWidth(width);
      m_columnLayout->AddData(cell);
    }
  }
  QBRecordArray& DataSection() { return m_dataSection; }
};

// A cell as the template gives it.
inline std::unique_ptr<CQBReportData> Cell(int id, const char* text, int justify = 0,
                                           int columnWidth = 10, int width = 0, int precision = 0,
                                           int maxDecimal = 3, int col = 0) {
  auto cell = std::make_unique<CQBReportData>(id, col, 0, text, CFormFont());
  cell->SetJustify(justify);
  cell->SetColumnWidth(columnWidth);
  cell->SetWidth(width);
  cell->SetPrecision(precision);
  cell->SetMaxDecimal(maxDecimal);
  return cell;
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so it needs this writable copy.
    std::string t = (std::filesystem::temp_directory_path() / "scrivelXXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    // Set before the settings object exists, so that it is built with the variable pointing into
    // dir_.
    env_.Set("FENWRAY_REGISTRY", dir_ + "/registry");
    settings_ = std::make_unique<CQBSettings>();
    ASSERT_EQ(CQBSettings::m_settings, settings_.get());

    ASSERT_EQ(DN_ContextCreate(&context_), 0);
    TransactionContext* previous = nullptr;
    ASSERT_EQ(DN_SetTransactionContext(context_, &previous), 0);
    const struct {
      int item;
      const char* text;
    } items[] = {{0, "surveyor"}, {2, "FIELD-PC"}, {1, "System"}};
    for (const auto& item : items) {
      // The length counts the terminating zero: "surveyor" goes in as 9.
      int32_t done = 0;
      ASSERT_EQ(
          DN_ContextPutItem(context_, item.item, static_cast<int32_t>(std::strlen(item.text) + 1),
                            item.text, &done),
          0);
    }
  }
  void TearDown() override {
    // Null when SetUp stopped before the context was made.
    if (context_) DN_ContextDestroy(context_);
    settings_.reset();
    // The clock is static and would otherwise carry over into the next test.
    CQBReportGenerator::SetDateClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The cell's text after FormatData.
  std::string Formatted(std::unique_ptr<CQBReportData> cell) {
    // FormatData rewrites the cell in place; the returned string is a copy, since the cell dies
    // with this call.
    generator_.FormatData(cell.get());
    return cell->GetData();
  }

  std::string dir_;
  suite_testing::ScopedEnv env_;
  std::unique_ptr<CQBSettings> settings_;
  TransactionContext* context_ = nullptr;
  TestGenerator generator_;
};
