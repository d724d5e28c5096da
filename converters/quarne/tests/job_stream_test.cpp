// The block-by-block conversion against a plain one built from the token
// scanner, the pattern library and the whole file in memory: same result,
// same RAW bytes, same error outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "job.h"
#include "quarne.h"
#include "regex/regex.h"

namespace {

bool PlainSplit(std::string_view in, std::string& out) {
  RegExp expr{};
  if (RegComp(&expr, " [0-9][0-9]*=", 0) != REGX_OK)
    return false;
  std::size_t pos = 0;
  bool ok = true;
  while (ok && pos < in.size()) {
    std::size_t end = std::min(in.size(), pos + 255);
    std::size_t lf = in.find('\n', pos);
    if (lf != std::string_view::npos && lf < end)
      end = lf + 1;
    std::string rest(in.substr(pos, end - pos));
    pos = end;
    if (std::size_t at = rest.find('\n'); at != std::string::npos)
      rest.erase(at, 1);
    RegMatch m{};
    int rc = REGX_OK;
    while ((rc = RegExec(&expr, rest.c_str(), 1, &m, 0)) == REGX_OK) {
      out.append(rest, 0, static_cast<std::size_t>(m.start));
      out.push_back('\n');
      rest.erase(0, static_cast<std::size_t>(m.start) + 1);
    }
    ok = rc == REGX_NOMATCH;
    out.append(rest);
    out.push_back('\n');
  }
  RegFree(&expr);
  return ok;
}

struct Result {
  int ok = 0;
  std::string raw;
  int badLine = -5;
  std::string badText = "untouched";
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << "ok " << r.ok << ", line " << r.badLine << ", text " << r.badText << ", "
      << r.raw.size() << " bytes";
}

// Token by token over the whole text.
Result PlainRaw(std::string_view in, int separatorLabel) {
  Result r;
  auto put = [&r](std::string_view text) {
    r.raw.append(text);
    r.raw.append("\r\n");
  };
  auto bad = [&r](const JobToken& token) {
    r.badLine = static_cast<int>(std::get<long>(token.value));
    r.badText = token.text;
    return r;
  };
  JobScanner scanner;
  job_ResetScanner(scanner, in);
  JobToken token;
  bool pending = false;
  for (;;) {
    if (!pending && !job_Lex(scanner, token))
      break;
    pending = false;
    if (token.label == -1)
      return bad(token);
    if (token.label == 2 || token.label == 62) {
      put(token.label == 2 ? "61=0" : "61=1");
      put("5=" + std::get<std::string>(token.value));
    } else if (token.label == 50) {
      put(token.text);
      if (!job_Lex(scanner, token))
        break;
      put("61=10");
      pending = !(token.label == 61 && std::get<JobActivity>(token.value).code == 10);
    } else if (token.label == 61) {
      put(token.text);
      bool more = false;
      while ((more = job_Lex(scanner, token)) && token.label == 61)
        put(token.text);
      if (!more)
        break;
      if (token.label == -1)
        return bad(token);
      put(token.text);
    } else {
      if (separatorLabel != 0 && token.label == separatorLabel)
        put("61=3");
      put(token.text);
    }
  }
  r.ok = 1;
  return r;
}

std::string CrLfAsLf(const std::string &file) {
  std::string text;
  for (std::size_t i = 0; i < file.size(); ++i)
    if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n'))
      text.push_back(file[i]);
  return text;
}

// The whole file: CR LF as LF, split when packed, header, convert.
Result PlainConvert(const std::string& file, int header, int separatorLabel) {
  std::string text = CrLfAsLf(file);
  if (job_IsPacked(text)) {
    std::string split;
    EXPECT_TRUE(PlainSplit(text, split));
    text.swap(split);
  }
  Result r = PlainRaw(text, separatorLabel);
  if (r.ok && header) {
    std::string head;
    job_WriteHeaderComment(head, "", separatorLabel);
    r.raw.insert(0, head);
  }
  if (!r.ok)
    r.raw = "OLD";
  return r;
}

// The whole unpacked file through the writer in memory, as the file conversion takes it (CR
// LF line ends), with or without the AVX-512 lines; the same outputs as Quarne gives.
Result FeedWhole(const std::string &file, int header, int separatorLabel, bool wide) {
  job_AllowWideLines(wide);
  JobRawWriter writer;
  writer.separatorLabel = separatorLabel;
  writer.crLf = true;
  std::string out;
  if (header)
    job_WriteHeaderComment(out, "", separatorLabel);
  Result r;
  r.ok = job_FeedRaw(writer, file, out) ? 1 : 0;
  job_AllowWideLines(true);
  r.raw = r.ok ? out : "OLD";
  if (!r.ok) {
    r.badLine = writer.badLine;
    r.badText = writer.badText.substr(0, 31);
  }
  return r;
}

class StreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quarnestreamXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  Result Convert(const std::string& file, int header, int separatorLabel) {
    const std::string job = dir_ + "/A.JOB", raw = dir_ + "/A.RAW";
    std::ofstream(job, std::ios::binary) << file;
    std::ofstream(raw, std::ios::binary) << "OLD";
    Result r;
    char text[32] = "untouched";
    r.ok = Quarne(job.c_str(), raw.c_str(), header, separatorLabel, &r.badLine, sizeof text, text);
    r.badText = text;
    std::ifstream in(raw, std::ios::binary);
    r.raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The portable lines give what the AVX-512 ones give, on any processor.
    if (!job_IsPacked(CrLfAsLf(file))) {
      for (bool wide : {true, false}) {
        EXPECT_EQ(FeedWhole(file, header, separatorLabel, wide), r)
            << (wide ? "wide" : "portable") << " lines, separator " << separatorLabel;
      }
    }
    return r;
  }

  std::string dir_;
};

const char* const kLines[] = {
    "5=1",      "5=102",     "2=ST 9",   "62=BS1",        "50=ROAD1",     "61=10",
    "61=PR",    "61=FS",     "61=7",     "3=1.50",        "7=123.4560",   "4=",
    "4=TREE",   "0=a b",     "95=x",     "57=",           "52=10:11:12 P", "51=2000.1231",
    "23=0000",  "3=1.5x",    "32=5",     " 5=1",          ";note",        "",
    "61=fs",    "5=1 4=A",   "8=1 9=2",  "4=X 12 Y",      "5=\x01",       "4=\xe9t\xe9",
    "9=-.5",    "61=SS",     "4=\r",     "7=0.0000\r\r",
    // Numbers, whole or cut short; two-digit and padded labels; values near 64 bytes long.
    "7=",       "7=-",       "7=1.",      "7=.5",          "7=1.2.3",      "7=--1",
    "7=-1-",    "7=1-",      "07=1",      "99=",           "95=free",      "8=1.5 ",
    "4= ",      "5=",        "9=\x7f",    "9=12345678901234567890123456789012345678901234567890123456.5",
    "0=1234567890123456789012345678901234567890123456789012345678901",
};

// The lines of kLines that are bad whatever comes before them (besides those with a
// character no pair takes).
const std::string_view kBadLines[] = {"3=1.5x", "8=1 9=2", "32=5", " 5=1",    "61=fs", "7=1.",
                                      "7=1.2.3", "7=--1", "7=-1-", "7=1-", "07=1",  "8=1.5 ",
                                      "5=",      "99="};

std::string RandomJob(std::mt19937& rng, std::size_t lines, bool badAllowed,
                      std::size_t longest = 400) {
  std::string job;
  const char* const ends[] = {"\n", "\r\n", "\r\n", "\r\n"};
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line = kLines[rng() % std::size(kLines)];
    const bool bad = line.find_first_of(";\x01\xe9\r\x7f") != std::string::npos ||
                     std::find(std::begin(kBadLines), std::end(kBadLines), line) != std::end(kBadLines);
    if (!badAllowed && bad)
      line = "5=7";
    if (rng() % 50 == 0)
      line = "0=" + std::string(rng() % longest, 'y') + (rng() % 2 ? " 4=Z" : "");
    if (badAllowed && rng() % 200 == 0)
      line += std::string(1, '\0') + " 5=3";
    job += line;
    job += ends[rng() % std::size(ends)];
  }
  if (badAllowed && rng() % 3 == 0 && !job.empty())
    job.pop_back();  // a CR may then stay at the end
  return job;
}

}  // namespace

TEST_F(StreamTest, SmallFilesGiveWhatTheWholeFileGives) {
  std::mt19937 rng(71);
  for (int i = 0; i < 400; ++i) {
    const std::string job = RandomJob(rng, 1 + rng() % 40, true);
    const int header = i % 2, separator = i % 3 == 0 ? 0 : 5;
    ASSERT_EQ(Convert(job, header, separator), PlainConvert(job, header, separator))
        << "case " << i << ": " << job;
    // The in-memory writer and splitter over the same text.
    std::string split, plainSplit;
    ASSERT_TRUE(job_SplitPackedLines(job, split));
    ASSERT_TRUE(PlainSplit(job, plainSplit));
    ASSERT_EQ(split, plainSplit) << job;
    Result plain = PlainRaw(job, separator);
    Result fast;
    char text[32] = "untouched";
    fast.ok = job_WriteRaw(job, fast.raw, separator, &fast.badLine, sizeof text, text);
    fast.badText = text;
    if (!fast.ok)
      fast.raw.clear(), plain.raw.clear();
    ASSERT_EQ(fast, plain) << job;
  }
}

// Files of several blocks, with a CR LF across each place a block may end and
// the bad line, when there is one, near the end.
TEST_F(StreamTest, FilesOfManyBlocksGiveWhatTheWholeFileGives) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 12; ++i) {
    const bool packed = i % 3 == 0;
    std::string job = RandomJob(rng, 60000 + rng() % 40000, false, 200);
    if (packed)
      job.insert(0, "0=" + std::string(200, 'p') + " 5=1\r\n");
    // A line whose CR LF lies across a block edge, or just before it.
    for (std::size_t edge : {std::size_t(1) << 18, std::size_t(1) << 19}) {
      std::size_t lf = job.rfind('\n', edge - 20);
      std::size_t cr = edge - 1 - static_cast<std::size_t>(i % 2);
      job.insert(lf + 1, "4=" + std::string(cr - lf - 3, 'w') + "\r\n");
    }
    if (i % 2 == 1)
      job += "5=9\r\n3=1.5x\r\n5=10\r\n";
    const int separator = i % 4 == 0 ? 0 : 5;
    Result fast = Convert(job, 1, separator), plain = PlainConvert(job, 1, separator);
    ASSERT_EQ(fast, plain) << "case " << i;
    EXPECT_EQ(fast.ok, i % 2 == 1 ? 0 : 1) << "case " << i;
  }
}

TEST_F(StreamTest, OneLineLongerThanABlock) {
  std::string job;
  for (int i = 0; i < 64; ++i)  // not packed
    job += "4=\r\n";
  job += "5=1\r\n0=" + std::string(1 << 20, 'z') + "\r\n5=2\r\n";
  Result fast = Convert(job, 0, 5);
  EXPECT_EQ(fast, PlainConvert(job, 0, 5));
  EXPECT_EQ(fast.raw.substr(64 * 4), "61=3\r\n5=1\r\n0=" + std::string(65, 'z') + "\r\n61=3\r\n5=2\r\n");
}

// Lines of 12 to 16 bytes before their line end, so that the end falls at, before or past
// the 16th byte: they are taken and refused as the whole-file conversion takes and refuses
// them.
TEST_F(StreamTest, LinesNearSixteenBytesGiveWhatTheWholeFileGives) {
  std::vector<std::string> lines;
  for (std::size_t n = 12; n <= 16; ++n) {
    const std::string digits = std::string(n - 4, '1');
    for (const std::string& line :
         {"4=" + std::string(n - 2, 'x'), "4=" + std::string(n - 3, 'x') + "\x01",
          "7=" + digits + "12", "7=" + digits + "1.", "7=" + digits + ".5", "7=-" + digits + "1",
          "7=" + digits + "-1", "7=" + digits.substr(1) + ".5.", "95=" + std::string(n - 3, 'f'),
          "62=" + std::string(n - 3, 'b'), "2=" + std::string(n - 2, 's'), "07=" + digits + "1",
          "=" + digits + "1", "123=" + digits.substr(2)})
      lines.push_back(line);
  }
  for (const char* end : {"\r\n", "\n", "\r\r\n"})
    for (const std::string& line : lines) {
      const std::string job = "5=1\r\n" + line + end + "5=2" + end + line;
      for (int separator : {0, 4, 5}) {
        const Result fast = Convert(job, 0, separator);
        ASSERT_EQ(fast, PlainConvert(job, 0, separator)) << line << ", separator " << separator;
      }
    }
  // Known RAW: a separator before a plain line of 15 bytes with its CR LF.
  EXPECT_EQ(Convert("5=1\r\n4=" + std::string(11, 'x') + "\r\n5=2\r\n", 0, 5).raw,
            "61=3\r\n5=1\r\n4=" + std::string(11, 'x') + "\r\n61=3\r\n5=2\r\n");
}

// Lines of a label of one digit, good and bad, after filler lines that put them at every
// place of a stretch of 64 bytes and across its end, with separators around: taken and
// refused as the whole-file conversion takes and refuses them.
TEST_F(StreamTest, OneDigitLinesAtEveryPlaceGiveWhatTheWholeFileGives) {
  const char *const lines[] = {
      "7=1.2.3", "7=1.",  "7=--1", "7=1-",   "7=-1-", "3=1.5x", "9=.5.",  "7=1..2",   "7=.",
      "4=a\x01", "5=",    "1=",    "5=\x7f", "2=S1",  "5=1\r",  "8=1.5 ", "07=1",     "4=\r",
      "7=-",     "7=-.5", "7=",    "4=",     "0=",    "9=12.5", "5=P 1",  "6=-12.25", "1=x",
      "4=\xe9t\xe9", "3=1\x80", "7=1\r2", "4=a\tb"};
  const char *const ends[] = {"\r\n", "\n"};
  for (const char *line : lines)
    for (std::size_t filler = 0; filler < 70; ++filler)
      for (const char *end : ends) {
        // Filler of 5..9 bytes a line, then the line, then good lines to the end.
        std::string job;
        for (std::size_t left = filler; left > 0;) {
          const std::size_t n = left >= 14 ? 7 : left >= 5 ? left : 5;
          job += "5=" + std::string(n - 4, '1') + "\r\n";
          left = left > n ? left - n : 0;
        }
        job += line;
        job += end;
        for (int i = 0; i < 12; ++i)
          job += i % 3 == 0 ? "5=77\r\n" : "8=90.1234\r\n";
        const int separator = filler % 2 == 0 ? 5 : 8;
        ASSERT_EQ(Convert(job, 0, separator), PlainConvert(job, 0, separator))
            << "line " << line << ", filler " << filler << ", separator " << separator;
      }
  // Known RAW: a separator line at the start of each piece copied whole.
  EXPECT_EQ(Convert("5=1\r\n7=1.5\r\n5=2\r\n4=" + std::string(70, 'x') + "\r\n", 0, 5).raw,
            "61=3\r\n5=1\r\n7=1.5\r\n61=3\r\n5=2\r\n4=" + std::string(65, 'x') + "\r\n");
}

// Station (2=) and backsight (62=) lines, good and bad, among separator lines at every place
// of a stretch of 64 bytes and across its end: written and refused as the whole-file
// conversion writes and refuses them.
TEST_F(StreamTest, StationAndBacksightLinesAtEveryPlaceGiveWhatTheWholeFileGives) {
  const std::string longName(56, 'n');
  const std::string lines[] = {"2=S1",          "62=BS1",         "2=",    "62=",   "2=S\x01",
                               "62=B\x7f",      "62=B\r",         "6=1.5", "62",    "622=1",
                               "2=" + longName, "62=" + longName, "2=S 1", "62=2=", "6=-.5",
                               "26=1"};
  for (const std::string &line : lines)
    for (std::size_t filler = 0; filler < 70; ++filler) {
      std::string job;
      for (std::size_t left = filler; left > 0;) {
        const std::size_t n = left >= 14 ? 7 : left >= 5 ? left : 5;
        job += "5=" + std::string(n - 4, '1') + "\r\n";
        left = left > n ? left - n : 0;
      }
      job += line + "\r\n5=2\r\n" + line + "\r\n";
      for (int i = 0; i < 12; ++i)
        job += i % 3 == 0 ? "62=B\r\n" : i % 3 == 1 ? "5=77\r\n" : "2=S\r\n";
      const int separator = filler % 3 == 0 ? 0 : filler % 3 == 1 ? 5 : 6;
      ASSERT_EQ(Convert(job, 0, separator), PlainConvert(job, 0, separator))
          << "line " << line << ", filler " << filler << ", separator " << separator;
    }
  // Known RAW: each station and backsight after its activity line, as point 5.
  std::string job = "5=1\r\n2=S1\r\n62=B\r\n5=2\r\n",
              raw = "61=3\r\n5=1\r\n61=0\r\n5=S1\r\n61=1\r\n5=B\r\n61=3\r\n5=2\r\n";
  for (int i = 0; i < 8; ++i) {
    job += "8=90.1234\r\n";
    raw += "8=90.1234\r\n";
  }
  EXPECT_EQ(Convert(job, 0, 5).raw, raw);
}

// Two separator lines in a stretch of 64 bytes, the second at every place up to and past its
// end: each "61=3" line written whole, wherever it falls in the RAW.
TEST_F(StreamTest, TwoSeparatorLinesAtEveryPlaceGiveWhatTheWholeFileGives) {
  for (std::size_t a = 0; a <= 12; ++a)
    for (std::size_t c = 0; c <= 50; ++c) {
      std::string job =
          "4=" + std::string(a, 'x') + "\r\n5=1\r\n4=" + std::string(c, 'y') + "\r\n5=2\r\n";
      for (int i = 0; i < 16; ++i)
        job += "7=1\r\n";
      ASSERT_EQ(Convert(job, 0, 5), PlainConvert(job, 0, 5)) << "a " << a << ", c " << c;
    }
}
