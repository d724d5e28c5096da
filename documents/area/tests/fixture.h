// A fresh folder (registry, temporary and home folders), the settings, a recording message
// sink, scripted file dialogs, the file manager, and simulated instruments opened as the
// Open Instrument sheet would be answered.
#pragma once

#include <maundy/vel_settings.h>
#include <maundy_testing/instrument_simulator.h>
#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <qbsettings/settings.h>
#include <quillary/document.h>
#include <quillary/gridmodel.h>
#include <quillary/view.h>
#include <quillary/viewbase.h>
#include <suite_testing/scoped_env.h>
#include <tollan/filemgr.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace yarrick_test {

inline int PressOk(CVelSettings &sheet) { return sheet.OnOK() ? VEL_IDOK : VEL_IDCANCEL; }

inline std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Spit(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// A document's cell text.
inline std::string Cell(CQBDocument &doc, int column, long row) {
  CUGCell cell;
  doc.m_dataSource.GetCell(column, row, &cell);
  return cell.GetText();
}

inline void Put(CQBDocument &doc, int column, long row, const std::string &text) {
  CUGCell cell;
  cell.SetText(text);
  doc.m_dataSource.SetCell(column, row, &cell);
}

// A row of texts from column 0 on.
inline void Row(CQBDocument &doc, long row, const std::vector<std::string> &texts) {
  for (size_t column = 0; column < texts.size(); ++column) {
    Put(doc, static_cast<int>(column), row, texts[column]);
  }
}

// A label file's row: label number, label text, value.
inline void Row(CQBDocument &doc, long row, const std::string &label, const std::string &text,
                const std::string &data) {
  Row(doc, row, std::vector<std::string>{label, text, data});
}

// Rows of texts from row 0 on.
inline void Rows(CQBDocument &doc, const std::vector<std::vector<std::string>> &rows) {
  for (size_t row = 0; row < rows.size(); ++row) {
    Row(doc, static_cast<long>(row), rows[row]);
  }
}

// A grid column's texts, row 0 on.
inline std::vector<std::string> ColumnTexts(CQBGridModel &grid, int column) {
  std::vector<std::string> out;
  for (long row = 0; row < grid.GetNumberRows(); ++row) {
    out.push_back(grid.QuickGetText(column, row));
  }
  return out;
}

// Every cell of the grid, row by row (the headings aside).
inline std::vector<std::vector<std::string>> GridTexts(CQBGridModel &grid) {
  std::vector<std::vector<std::string>> out;
  for (long row = 0; row < grid.GetNumberRows(); ++row) {
    std::vector<std::string> texts;
    for (int column = 0; column < grid.GetNumberCols(); ++column) {
      texts.push_back(grid.QuickGetText(column, row));
    }
    out.push_back(texts);
  }
  return out;
}

// The text put on the system clipboard as another program would (tabs part cells, line ends
// rows), then Ctrl+V in the view's grid at (column, row); the clipboard is emptied after.
inline void PasteFromAnotherProgram(CQBView &view, int column, long row, const QString &text) {
  QGuiApplication::clipboard()->setText(text);
  view.GetGrid()->GotoCell(column, row);
  view.GetControl()->setFocus();
  QTest::keyClick(view.GetControl(), Qt::Key_V, Qt::ControlModifier);
  QGuiApplication::clipboard()->clear();
}

// Text typed into the current cell of the view's grid, key by key as the window system sends
// them (the first starts the edit), then `end` in the edit line.
inline void TypeInto(CQBView &view, const QString &text, Qt::Key end = Qt::Key_Return) {
  for (const QChar ch : text) {
    QWidget *to = view.GetGrid()->IsEditing()
                      ? static_cast<QWidget *>(view.GetControl()->GetEditor())
                      : static_cast<QWidget *>(view.GetControl());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(to, &press);
  }
  QTest::keyClick(view.GetControl()->GetEditor(), end);
}

// Show Label Text of a label view, from the column shown or hidden: the column's width and
// the menu check follow it both ways.
template <class View> void ExpectLabelTextToggles(View &view, int command, bool shown) {
  CQBGridModel &grid = *view.GetGrid();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(grid.GetColWidth(1) > 0, shown) << pass;
    EXPECT_EQ(view.GetCommandState(command),
              shown ? QBCommandState::Checked : QBCommandState::Enabled)
        << pass;
    if (pass == 0) {
      EXPECT_TRUE(view.OnCommand(command));
      shown = !shown;
    }
  }
}

// An area file in the instruments' form: a comment with a Windows-1252 byte, CR LF ends.
inline const std::string kAreaFile = ";Design points \xA9 Orvane\r\n"
                                     "5=A1\r\n"
                                     "4=TREE\r\n"
                                     "37=5000.000\r\n"
                                     "38=6000.000\r\n"
                                     "39=250.000\r\n"
                                     "5=A2\r\n"
                                     "4=HYDRANT\r\n"
                                     "37=5010.000\r\n";

class AreaTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "yarrick-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    home = dir + "/home";
    temp = dir + "/tmp";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(temp);
    env.Set("FENWRAY_REGISTRY", dir + "/registry");
    env.Set("TMPDIR", temp);
    env.Set("HOME", home);
    CVelSettings::SetPresenter(&PressOk);
    settings = std::make_unique<CQBSettings>();
    files = std::make_unique<CTollan>();
  }
  void TearDown() override {
    CQBTemplateList::Instance().RemoveAll();
    files.reset();
    for (auto &s : sims) {
      s.reset();
    }
    settings.reset();
    CVelSettings::SetPresenter(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  maundy_testing::InstrumentSimulator &Sim(int n) {
    auto &sim = sims[n - 1];
    if (!sim) {
      sim = std::make_unique<maundy_testing::InstrumentSimulator>();
      EXPECT_TRUE(sim->Ok());
      EXPECT_TRUE(sim->MapPort(n));
    }
    return *sim;
  }
  // Model 0 (Velmora A10) on COMn, as the sheet is answered.
  bool Open(int n) {
    Sim(n);
    EXPECT_TRUE(platform::WriteAppProfileString("QBInstrSettings\\Velmora A10", "CommSettingString",
                                                "COM" + std::to_string(n) + ";9600;N;8;1;XON"));
    EXPECT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A10", "TimeOut", 1));
    return files->OpenInstrument(nullptr, 0) == 1;
  }

  // What is left in the temporary folder (the tree's list files aside).
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(temp)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("QBL", 0) == 0) {
        out.push_back(name);
      }
    }
    return out;
  }
  std::vector<std::string> Shown() const { return sink.Texts(); }

  std::string dir;
  std::string home;
  std::string temp;
  suite_testing::ScopedEnv env;
  std::unique_ptr<maundy_testing::InstrumentSimulator> sims[4];
  platform::RecordingMessageSink sink{platform::MessageResult::Yes};
  platform::ScopedMessageSink installed{sink};
  platform::ScriptedFileDialogs dialogs;
  platform::ScopedFileDialogs installedDialogs{dialogs};
  std::unique_ptr<CQBSettings> settings;
  std::unique_ptr<CTollan> files;
};

} // namespace yarrick_test
