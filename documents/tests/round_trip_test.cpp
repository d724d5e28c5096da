// Every document kind opened from disk and saved without an edit writes the same bytes: CR LF
// or LF line ends, blank lines, comments, trailing blanks and a missing last line end; the
// file keeps its mode. A save that cannot be written leaves the old file whole.
#include <brackley/uds_template.h>
#include <cattrin/lbl_template.h>
#include <nimbrel/pts_template.h>
#include <obrin/doc/raw_doc.h>
#include <obrin/doc/raw_template.h>
#include <olwen/pco_template.h>
#include <quarne.h>
#include <yarrick/are_doc.h>
#include <yarrick/are_template.h>

#include "fixture.h"

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using yarrick_test::Slurp;
using yarrick_test::Spit;

struct Kind {
  const char *name; // file name
  std::function<std::unique_ptr<CQBDocTemplate>()> make;
  std::string text; // in CR LF form
};

const std::vector<Kind> &Kinds() {
  static const std::vector<Kind> kinds = {
      {"site.are", yarrick::MakeTemplate,
       ";Design points \xA9\r\n5=A1\r\n\r\n4=TREE \r\n37=5000.000\r\n  "
       "\r\n38=6000.000\r\n5=A2\r\n"},
      {"day.raw", obrin::MakeTemplate,
       ";Converted\r\n50=ROAD1\r\n\r\n61=FS\r\n5=101\r\n7=123.4560 \r\n;end\r\n"},
      {"site.pts", nimbrel::MakeTemplate,
       ";Points\r\n1,5000.5,6000.25,,TREE \r\n\r\n2,5010,6010\r\n3,1.000,2,3,A DESCRIPTOR OF 23 "
       "CHARS\r\n\t\r\n4,5020\r\n5\r\n;end\r\n"},
      {"codes.pco", olwen::MakeTemplate,
       ";codes\r\n1,TREE,Deciduous tree,TR\r\n\r\n2,MH\r\n3,,Manhole\r\n"},
      {"road.uds", brackley::MakeTemplate,
       ";Road \xA9 survey\r\n343=ROAD\r\n\r\n79=7/3\r\n5=\r\n4=prompt\r\n"},
      {"names.lbl", cattrin::MakeTemplate,
       ";labels\r\n5,Pt,Point number\r\n\r\n6,Ht\r\n7\r\n8,,Caf\xe9 label, long\r\n"},
  };
  return kinds;
}

std::string WithLf(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
    text.erase(at, 1);
  return text;
}

mode_t ModeOf(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class RoundTrip : public yarrick_test::AreaTest {
protected:
  // `text` written as `name`, opened, `edit` done to the document, saved over the file: the
  // bytes saved; empty when the open or the save failed.
  std::string SavedAfter(const std::function<std::unique_ptr<CQBDocTemplate>()> &make,
                         const std::string &name, const std::string &text,
                         const std::function<void(CQBDocument &)> &edit = {}) {
    CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(make());
    const std::string path = home + "/" + name;
    Spit(path, text);
    std::string saved;
    if (CQBDocument *doc = docTemplate->OpenDocumentFile(path)) {
      if (edit) {
        edit(*doc);
      }
      EXPECT_TRUE(doc->OnSaveDocument(path)) << testing::PrintToString(Shown());
      saved = Slurp(path);
      docTemplate->CloseDocument(doc);
    } else {
      ADD_FAILURE() << "not opened: " << testing::PrintToString(Shown());
    }
    CQBTemplateList::Instance().RemoveAll();
    return saved;
  }
};

TEST_F(RoundTrip, EveryDocumentSavedUnchangedKeepsItsBytesAndMode) {
  for (const Kind &kind : Kinds()) {
    CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(kind.make());
    const std::string noFinalEnd = kind.text.substr(0, kind.text.size() - 2);
    for (const std::string &text : {kind.text, WithLf(kind.text), noFinalEnd, WithLf(noFinalEnd)}) {
      SCOPED_TRACE(std::string(kind.name) + ": " + text);
      const std::string path = home + "/" + kind.name;
      Spit(path, text);
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      CQBDocument *doc = docTemplate->OpenDocumentFile(path);
      ASSERT_NE(doc, nullptr) << testing::PrintToString(Shown());
      ASSERT_TRUE(doc->OnSaveDocument(path)) << testing::PrintToString(Shown());
      EXPECT_EQ(Slurp(path), text);
      EXPECT_EQ(ModeOf(path), 0640u);
      docTemplate->CloseDocument(doc);
    }
    EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    EXPECT_TRUE(TempFiles().empty());
    CQBTemplateList::Instance().RemoveAll();
  }
}

// What a file holds beyond its cells is kept too when nothing was edited: trailing empty
// fields, blank lines at the end, label and code numbers as written, each line's own end in
// a file that mixes both, and a UTF-8 byte-order mark (read past, written back).
TEST_F(RoundTrip, WhatADocumentKeepsBeyondItsCells) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char *name;
    std::function<std::unique_ptr<CQBDocTemplate>()> make;
    std::string text;
  } cases[] = {
      {"codes.pco", olwen::MakeTemplate, "7,HY,,\r\n8,,Manhole,\r\n"},
      {"names.lbl", cattrin::MakeTemplate, "5,Pt,\r\n6,,\r\n"},
      {"site.pts", nimbrel::MakeTemplate, "1,100,200,50,\r\n2,100,200,,\r\n"},
      {"site.are", yarrick::MakeTemplate, "5=A1\r\n\r\n\r\n"},
      {"road.uds", brackley::MakeTemplate, "343=ROAD\r\n  \r\n\r\n"},
      {"names.lbl", cattrin::MakeTemplate, "5,Pt\n\n"},
      {"site.pts", nimbrel::MakeTemplate, "1,100,200\r\n\r\n;end\r\n\r\n"},
      {"site.are", yarrick::MakeTemplate, "05=A1\r\n5=A2\r\n"},
      {"day.raw", obrin::MakeTemplate, "061=FS\r\n05=101\r\n"},
      {"road.uds", brackley::MakeTemplate, "0343=ROAD\r\n"},
      {"codes.pco", olwen::MakeTemplate, "007,TR\r\n"},
      {"names.lbl", cattrin::MakeTemplate, "05,Pt\r\n"},
      {"site.are", yarrick::MakeTemplate, "5=A1\n4=TREE\r\n\r\n;c\n5=A2\r\n"},
      {"codes.pco", olwen::MakeTemplate, "1,TREE\n2,MH\r\n\n3,X"},
      {"site.pts", nimbrel::MakeTemplate, "1,5,6\r\n2,7,8\n;c\r\n"},
      {"day.raw", obrin::MakeTemplate, "50=ROAD1\r\n61=FS\n5=101\r\n"},
      {"site.are", yarrick::MakeTemplate, bom + "5=A1\r\n4=TREE\r\n"},
      {"day.raw", obrin::MakeTemplate, bom + ";Converted\r\n50=ROAD1\r\n"},
      {"site.pts", nimbrel::MakeTemplate, bom + "1,5000.5,6000.25\r\n"},
      {"codes.pco", olwen::MakeTemplate, bom + "1,TREE\r\n"},
      {"road.uds", brackley::MakeTemplate, bom + "343=ROAD\r\n"},
      {"names.lbl", cattrin::MakeTemplate, bom + "5,Pt\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.text);
    EXPECT_EQ(SavedAfter(c.make, c.name, c.text), c.text);
  }
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
}

// A file that cannot be opened is told by the document's own message, then the file and what
// was wrong: the system's reason for a file that cannot be read, the line and what the reader
// expected there for a damaged one. Nothing is written: the file keeps its bytes and no other
// file is left beside it or in the temporary folder.
TEST_F(RoundTrip, AFileThatCannotBeOpenedIsNamedWithWhatWasWrong) {
  using namespace std::string_literals;
  const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0"s;
  const std::string longValue(100, 'A');
  const struct {
    const char *name;
    std::function<std::unique_ptr<CQBDocTemplate>()> make;
    std::string text;
    std::string message; // before the file's path
    std::string why;     // after it
  } cases[] = {
      {"site.are", yarrick::MakeTemplate, png, "File open failed.",
       ", line 1: not a label=value line"},
      {"site.are", yarrick::MakeTemplate, "5=A1\r\n5=" + longValue + "\r\n", "File open failed.",
       ", line 2: value longer than 79 characters"},
      {"day.raw", obrin::MakeTemplate, "50=ROAD1\r\n;" + longValue + "\r\n", "Open file failed!",
       ", line 2: comment longer than 79 characters"},
      {"day.raw", obrin::MakeTemplate,
       "50=ROAD1\r\n5=1\0"
       "2\r\n"s,
       "Open file failed!", ", line 2: the line holds a zero byte"},
      {"site.job", obrin::MakeTemplate, "50=ROAD1\r\n\r\n61=" + longValue + "\n",
       "Open file failed!", ", line 3: value longer than 79 characters"},
      {"site.pts", nimbrel::MakeTemplate, png, "File parsing failed.",
       ", line 3: the line holds a zero byte"},
      {"site.pts", nimbrel::MakeTemplate,
       "1,5000,6000,10,TREE\r\n2,5010,6010,11," + longValue + "\r\n", "File parsing failed.",
       ", line 2: descriptor longer than 79 characters"},
      {"codes.pco", olwen::MakeTemplate, "1,TREE\r\nMH,2\r\n", "File open failed.",
       ", line 2: not a point-code line (number,abbreviation,description,extension)"},
      {"road.uds", brackley::MakeTemplate, "343=ROAD\r\n79\r\n", "File open failed.",
       ", line 2: not a label=value line"},
      {"names.lbl", cattrin::MakeTemplate, ";labels\r\n5,Pt," + longValue + longValue + "\r\n",
       "Not a valid LBL file.", ", line 2: description longer than 80 characters"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(c.make());
    const std::string path = home + "/" + c.name;
    Spit(path, c.text);
    sink.Clear();
    EXPECT_EQ(docTemplate->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message + "\n" + path + c.why});
    EXPECT_EQ(Slurp(path), c.text);
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(home))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{c.name});
    EXPECT_TRUE(TempFiles().empty());
    std::filesystem::remove(path);
    CQBTemplateList::Instance().RemoveAll();
  }
  // A file that cannot be read at all (a folder of the name): the system's reason.
  for (const Kind &kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(kind.make());
    const std::string path = home + "/" + kind.name;
    std::filesystem::create_directory(path);
    sink.Clear();
    EXPECT_EQ(docTemplate->OpenDocumentFile(path), nullptr);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown()[0].ends_with("\ncannot read " + path + ": Is a directory")) << Shown()[0];
    EXPECT_TRUE(TempFiles().empty());
    std::filesystem::remove(path);
    CQBTemplateList::Instance().RemoveAll();
  }
}

// A file converted from another keeps its encoding: UTF-8 after its byte-order mark stays
// UTF-8 with the mark, or its text would read back as Windows-1252; Windows-1252 stays so.
TEST_F(RoundTrip, ConversionsKeepTheEncodingOfTheirFile) {
  using Convert = std::function<bool(CQBDocument &, const std::string &)>;
  const Convert toPoints = [](CQBDocument &doc, const std::string &path) {
    return dynamic_cast<CAREDoc &>(doc).ConvertToPoints(path);
  };
  const Convert toArea = [](CQBDocument &doc, const std::string &path) {
    return dynamic_cast<CRAWDoc &>(doc).ConvertToAre(path);
  };
  const struct {
    const char *name;
    std::string mark;
    std::string e; // "É" as the file keeps it
  } files[] = {{"UTF-8 with its mark", "\xEF\xBB\xBF", "\xC3\x89"}, {"Windows-1252", "", "\xC9"}};
  for (const auto &f : files) {
    const struct {
      const char *name;
      std::function<std::unique_ptr<CQBDocTemplate>()> make;
      std::string text; // after the mark
      const char *target;
      Convert convert;
      std::string written; // after the mark
    } cases[] = {
        {"site.are", yarrick::MakeTemplate,
         "5=1\r\n4=CAF" + f.e + "\r\n37=100\r\n38=200\r\n39=10\r\n", "site.pts", toPoints,
         "1,100.000,200.000,10.000,CAF" + f.e + "\r\n"},
        {"day.raw", obrin::MakeTemplate,
         "61=3\r\n5=1\r\n4=CAF" + f.e + "\r\n37=100\r\n38=200\r\n39=10\r\n", "day.are", toArea,
         "5=1\r\n4=CAF" + f.e + "\r\n37=100\r\n38=200\r\n39=10\r\n"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(c.make());
      const std::string path = home + "/" + c.name;
      Spit(path, f.mark + c.text);
      CQBDocument *doc = docTemplate->OpenDocumentFile(path);
      ASSERT_NE(doc, nullptr) << testing::PrintToString(Shown());
      const std::string target = home + "/" + c.target;
      ASSERT_TRUE(c.convert(*doc, target)) << testing::PrintToString(Shown());
      EXPECT_EQ(Slurp(target), f.mark + c.written);
      docTemplate->CloseDocument(doc);
      CQBTemplateList::Instance().RemoveAll();
      std::filesystem::remove(path);
      std::filesystem::remove(target);
    }
  }
}

// An edited row is written in the file's own form: the fields the user did not touch stay as
// they stood (a number as written, trailing empty fields, the line's own end); a value the
// user types is written as typed values are; a new row gets the end most lines have; a row
// moved unchanged keeps its line.
TEST_F(RoundTrip, AnEditedRowKeepsWhatTheUserDidNotTouch) {
  using Cells = std::vector<std::string>;
  const struct {
    const char *name;
    std::function<std::unique_ptr<CQBDocTemplate>()> make;
    std::string text;
    std::vector<std::pair<long, Cells>> edits; // row, its cells from column 0
    std::string saved;
  } cases[] = {
      // The abbreviation changed; a new code in the LF file gets LF.
      {"codes.pco",
       olwen::MakeTemplate,
       "05,HY,,\n6,MH\r\n7,TR\n",
       {{0, {"5", "BUSH"}}, {3, {"8", "NEW"}}},
       "05,BUSH,,\n6,MH\r\n7,TR\n8,NEW\n"},
      // A number typed anew is written as a number; a description filled in.
      {"codes.pco",
       olwen::MakeTemplate,
       "05,HY\r\n06,MH,,\r\n",
       {{0, {"007"}}, {1, {"6", "MH", "Manhole"}}},
       "7,HY\r\n06,MH,Manhole,\r\n"},
      // The value changed, the label as written.
      {"site.are",
       yarrick::MakeTemplate,
       "05=A1\n4=TREE\r\n",
       {{0, {"5", "", "A9"}}, {1, {"4", "", "POLE"}}},
       "05=A9\n4=POLE\r\n"},
      {"names.lbl",
       cattrin::MakeTemplate,
       "05,Pt,\r\n6,Ht\r\n",
       {{1, {"6", "Ht", "Height"}}},
       "05,Pt,\r\n6,Ht,Height\r\n"},
      // Two rows swapped unchanged keep their lines.
      {"codes.pco",
       olwen::MakeTemplate,
       "01,A,,\r\n02,B\n",
       {{0, {"2", "B", "", ""}}, {1, {"1", "A", "", ""}}},
       "02,B\n01,A,,\r\n"},
      // With a byte-order mark, an edit keeps it.
      {"site.pts",
       nimbrel::MakeTemplate,
       "\xEF\xBB\xBF"
       "1,10,20,,\r\n",
       {{0, {"1", "10", "25"}}},
       "\xEF\xBB\xBF"
       "1,10,25,,\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.text);
    EXPECT_EQ(SavedAfter(c.make, c.name, c.text,
                         [&](CQBDocument &doc) {
                           for (const auto &[row, cells] : c.edits) {
                             yarrick_test::Row(doc, row, cells);
                           }
                         }),
              c.saved);
  }
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
}

// The first cell of a file with a byte-order mark is the file's first field, not the mark.
TEST_F(RoundTrip, AByteOrderMarkIsNoPartOfTheFirstCell) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char *name;
    std::function<std::unique_ptr<CQBDocTemplate>()> make;
    std::string text;
    std::string first;
  } cases[] = {
      {"site.pts", nimbrel::MakeTemplate, bom + "1,5000.5,6000.25\r\n", "1"},
      {"codes.pco", olwen::MakeTemplate, bom + "7,TREE\r\n", "7"},
      {"names.lbl", cattrin::MakeTemplate, bom + "5,Pt\r\n", "5"},
      {"site.are", yarrick::MakeTemplate, bom + "5=A1\r\n", "5"},
      {"road.uds", brackley::MakeTemplate, bom + "343=ROAD\r\n", "343"},
      {"day.raw", obrin::MakeTemplate, bom + "50=ROAD1\r\n", "50"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string first;
    EXPECT_EQ(SavedAfter(c.make, c.name, c.text,
                         [&](CQBDocument &doc) {
                           CUGCell cell;
                           doc.m_dataSource.GetCell(0, 0, &cell);
                           first = cell.GetText();
                         }),
              c.text);
    EXPECT_EQ(first, c.first);
  }
}

// A JOB file opened in the raw-data document and saved unedited becomes the RAW written
// beside it: the RAW holds what the converter makes of the JOB file itself (the grid kept
// every line, blank lines, trailing blanks, packed pairs and the missing last line end
// included), the JOB file keeps its bytes and mode, and a RAW file replaced there keeps its
// mode. Reopened as RAW and saved again, the RAW keeps its bytes. The converter writes RAW
// lines with CR LF whatever the JOB's line ends.
class JobAsRawAside : public RoundTrip {
protected:
  std::string QuarneRaw(const std::string &job) {
    const std::string raw = home + "/expected.out";
    int line = 0;
    char error[260] = {};
    EXPECT_EQ(Quarne(job.c_str(), raw.c_str(), settings->AddCommentToRawFile(),
                     settings->GetActivityLabelSeparator(), &line, sizeof error, error),
              1)
        << line << ": " << error;
    const std::string text = Slurp(raw);
    std::filesystem::remove(raw);
    return text;
  }
};

const std::vector<std::string> &JobTexts() {
  static const std::vector<std::string> texts = {
      // One pair a line, a blank line, a text value with a trailing blank.
      "50=ROAD1\r\n2=ST1\r\n3=1.50\r\n\r\n62=BS1\r\n61=FS\r\n5=101\r\n4=TREE \r\n7=123.4560\r\n",
      // Packed: several pairs a line, which the converter splits.
      "50=ROAD1 2=ST1 3=1.50\r\n62=BS1 61=FS 5=101 4=TREE\r\n7=123.4560 5=102 4=POLE\r\n",
  };
  return texts;
}

TEST_F(JobAsRawAside, DiskJobSavedUnchangedKeepsTheJobAndWritesQuarnesRaw) {
  CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(obrin::MakeTemplate());
  for (const std::string &crLf : JobTexts()) {
    const std::string noFinalEnd = crLf.substr(0, crLf.size() - 2);
    for (const std::string &text : {crLf, WithLf(crLf), noFinalEnd, WithLf(noFinalEnd)}) {
      SCOPED_TRACE(text);
      const std::string job = home + "/site.job";
      const std::string raw = home + "/site.raw";
      Spit(job, text);
      ASSERT_EQ(::chmod(job.c_str(), 0640), 0);
      Spit(raw, "old\r\n");
      ASSERT_EQ(::chmod(raw.c_str(), 0600), 0);
      const std::string expected = QuarneRaw(job);
      auto *doc = dynamic_cast<CRAWDoc *>(docTemplate->OpenDocumentFile(job));
      ASSERT_NE(doc, nullptr) << testing::PrintToString(Shown());
      EXPECT_FALSE(doc->IsModified());
      ASSERT_TRUE(doc->SaveAsAndReload(raw)) << testing::PrintToString(Shown());
      EXPECT_EQ(Slurp(job), text);
      EXPECT_EQ(ModeOf(job), 0640u);
      EXPECT_EQ(Slurp(raw), expected);
      EXPECT_EQ(ModeOf(raw), 0600u);
      // Now the RAW document: saved unchanged, the same bytes.
      ASSERT_EQ(doc->GetPathName(), raw);
      ASSERT_TRUE(doc->OnSaveDocument(raw));
      EXPECT_EQ(Slurp(raw), expected);
      docTemplate->CloseDocument(doc);
      std::filesystem::remove(raw);
    }
  }
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_TRUE(TempFiles().empty());
  CQBTemplateList::Instance().RemoveAll();
}

// A JOB read from the instrument goes beside the RAW as the instrument sent it, byte for byte.
TEST_F(JobAsRawAside, InstrumentJobGoesBesideTheRawAsTheInstrumentHeldIt) {
  CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(obrin::MakeTemplate());
  for (std::size_t i = 0; i < JobTexts().size(); ++i)
    Sim(1).PutFile("SITE" + std::to_string(i) + ".JOB", JobTexts()[i]);
  ASSERT_TRUE(Open(1));
  for (std::size_t i = 0; i < JobTexts().size(); ++i) {
    const std::string &text = JobTexts()[i];
    SCOPED_TRACE(text);
    auto *doc = dynamic_cast<CRAWDoc *>(
        docTemplate->OpenDocumentFile("COM1:\\SITE" + std::to_string(i) + ".JOB"));
    ASSERT_NE(doc, nullptr) << testing::PrintToString(Shown());
    // An instrument document opens modified; as if every edit had been undone.
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(doc->OnSaveDocument(home + "/site.raw")) << testing::PrintToString(Shown());
    EXPECT_EQ(Slurp(home + "/site.job"), text);
    EXPECT_EQ(Slurp(home + "/site.raw"), QuarneRaw(home + "/site.job"));
    docTemplate->CloseDocument(doc);
    std::filesystem::remove(home + "/site.job");
    std::filesystem::remove(home + "/site.raw");
  }
  EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
  EXPECT_TRUE(TempFiles().empty());
  CQBTemplateList::Instance().RemoveAll();
}

// A file-size limit stands in for a full disk: every write past it fails with EFBIG, also as
// root.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
  rlimit before_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(RoundTrip, ASaveThatCannotBeWrittenLeavesTheOldFileWhole) {
  for (const Kind &kind : Kinds()) {
    if (std::string(kind.name).find(".are") == std::string::npos &&
        std::string(kind.name).find(".raw") == std::string::npos &&
        std::string(kind.name).find(".pts") == std::string::npos) {
      continue;
    }
    SCOPED_TRACE(kind.name);
    CQBDocTemplate *docTemplate = CQBTemplateList::Instance().AddDocTemplate(kind.make());
    const std::string path = home + "/" + kind.name;
    // Long enough that the new file passes the limit that the old one is under.
    std::string text = kind.text;
    while (text.size() < 4096)
      text += kind.text.substr(kind.text.find('\n') + 1);
    Spit(path, kind.text);
    CQBDocument *doc = docTemplate->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    Spit(home + "/long", text);
    CQBDocument *longDoc = docTemplate->OpenDocumentFile(home + "/long");
    ASSERT_NE(longDoc, nullptr);
    sink.Clear();
    bool saved = true;
    {
      const FileSizeLimit limit(1024);
      saved = longDoc->OnSaveDocument(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Slurp(path), kind.text);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(TempFiles().empty());
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(home))
      left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {kind.name, "long"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    std::filesystem::remove(home + "/long");
    std::filesystem::remove(path);
    CQBTemplateList::Instance().RemoveAll();
  }
}

} // namespace
