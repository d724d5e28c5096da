/*
 * Pins down which label=value pairs the job scanner takes, where a pair ends and what value is
 * decoded from it. The grammar tests turn a whole run of tokens into one string, so a case is a
 * single comparison. The decoding tests ask for exactly one good token and look inside its
 * variant. In both, the scanner is reset onto the input before the first job_Lex call, and its
 * state carries the position and line from call to call. The activity table, the packed-line
 * functions and job_MatchPair are called directly, without a scanner.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "job.h"

namespace {

// Tokens of `input` as "label:text" joined by " | ", ending at the first bad
// token, shown as "bad@line:text".
std::string Scan(std::string_view input) {
  JobScanner s;
  job_ResetScanner(s, input);
  JobToken t;
  std::string out;
  // job_Lex answers 0 only when the input is used up. A bad token also counts as a token, so the
  // label has to be looked at to tell the two apart.
  while (job_Lex(s, t)) {
    if (!out.empty())
      out += " | ";
    if (t.label == -1) {
      // A bad token has no decoded value: its variant holds the line number as a long, and its
      // text is the marker around the offending character.
      out += "bad@" + std::to_string(std::get<long>(t.value)) + ":" + t.text;
      break;
    }
    out += std::to_string(t.label) + ":" + t.text;
  }
  return out;
}

// Expects `line` to be one good pair and nothing more, and returns it. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value, so a failed line still hands
// its token to the caller.
JobToken One(std::string_view line) {
  JobScanner s;
  job_ResetScanner(s, line);
  JobToken t;
  EXPECT_EQ(job_Lex(s, t), 1) << line;
  EXPECT_NE(t.label, -1) << line;
  // A second token keeps this end-of-input check from overwriting the one being returned.
  JobToken after;
  EXPECT_EQ(job_Lex(s, after), 0) << line << " leaves " << after.text;
  return t;
}

}  // namespace

// The scanner takes the longest valid start of a line as a pair, and the next character is then
// bad by itself. "3=+1" gives "3=", as a number may be empty, and then a bad "+". "52=24:00:00"
// fails as a clock time but "24" passes as a decimal one, so the first ":" is bad. Where no start
// is valid, as in "116=-1", the label's first character is reported.
TEST(JobGrammar, ValueFormsTakeTheLongestPairAndRefuseTheRest) {
  struct Case {
    const char* line;
    const char* expect;
  } cases[] = {
      // text forms
      {"0=", "0:0="},
      {"4=TREE OAK", "4:4=TREE OAK"},
      {"5=", "bad@1:-->5<--"},
      {"5=101 ", "5:5=101 "},
      {"2000=x", "2000:2000=x"},
      {"808=x", "808:808=x"},
      {"809=x", "bad@1:-->8<--"},
      // free labels all come out as 90
      {"95=ab=c", "90:95=ab=c"},
      {"109=q", "90:109=q"},
      {"90=", "bad@1:-->9<--"},
      // numbers
      {"3=1.50", "3:3=1.50"},
      {"3=", "3:3="},
      {"3=-", "3:3=-"},
      {"3=.5", "3:3=.5"},
      {"3=-.5", "3:3=-.5"},
      {"3=+1", "3:3= | bad@1:-->+<--"},
      {"3=1.", "3:3=1 | bad@1:-->.<--"},
      {"3=1e5", "3:3=1 | bad@1:-->e<--"},
      {"37=100.0x", "37:37=100.0 | bad@1:-->x<--"},
      {"2301=7", "2301:2301=7"},
      {"2113=7", "bad@1:-->2<--"},
      // unsigned, flag, units
      {"116=12", "116:116=12"},
      {"116=", "bad@1:-->1<--"},
      {"116=-1", "bad@1:-->1<--"},
      {"22=1", "22:22=1"},
      {"22=2", "bad@1:-->2<--"},
      {"22=10", "22:22=1 | bad@1:-->0<--"},
      {"23=3211", "23:23=3211"},
      {"23=4321", "bad@1:-->2<--"},
      {"23=3214", "23:23=3214"},
      {"23=3215", "bad@1:-->2<--"},
      {"23=321", "bad@1:-->2<--"},
      // dates
      {"51=12-31-2000", "51:51=12-31-2000"},
      {"51=2000.1231", "51:51=2000.1231"},
      {"51=12-31-1899", "bad@1:-->5<--"},
      {"51=13-01-2000", "bad@1:-->5<--"},
      {"51=01-32-2000", "bad@1:-->5<--"},
      {"51=2199.0100", "51:51=2199.0100"},
      {"51=2200.0101", "bad@1:-->5<--"},
      // times
      {"52=10:11:12", "52:52=10:11:12"},
      {"52=9:11:12.3", "52:52=9:11:12.3"},
      {"52=23:59:59", "52:52=23:59:59"},
      {"52=24:00:00", "52:52=24 | bad@1:-->:<--"},
      {"52=10:11:12 P", "52:52=10:11:12 P"},
      {"52=10:11:12.4 A", "52:52=10:11:12.4 A"},
      {"52=10:11:12 PM", "52:52=10:11:12 P | bad@1:-->M<--"},
      {"52=13:11:12 P", "52:52=13:11:12 | bad@1:--> <--"},
      {"52=10.30155", "52:52=10.30155"},
      {"52=", "52:52="},
      // activities
      {"61=10", "61:61=10"},
      {"61=11", "61:61=1 | bad@1:-->1<--"},
      {"61=99", "61:61=99"},
      {"61=PR", "61:61=PR"},
      {"61=O", "61:61=O"},
      {"61=CE", "61:61=CE"},
      {"61=C", "bad@1:-->6<--"},
      {"61=fs", "bad@1:-->6<--"},
      {"61=", "bad@1:-->6<--"},
      // empty forms
      {"57=", "57:57="},
      {"79=1", "79:79= | bad@1:-->1<--"},
      // labels and line starts
      {"32=5", "bad@1:-->3<--"},
      {"34=5", "bad@1:-->3<--"},
      {"123=5", "bad@1:-->1<--"},
      {"05=1", "bad@1:-->0<--"},
      {"-5=1", "bad@1:-->-<--"},
      {" 5=1", "bad@1:--> <--"},
      {";comment", "bad@1:-->;<--"},
      {"5=1\t", "5:5=1 | bad@1:-->\t<--"},
      {"5=a\xe9", "5:5=a | bad@1:-->\xe9<--"},
      {"5=a\rb", "5:5=a | bad@1:-->\r<--"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Scan(c.line), c.expect) << c.line;
}

TEST(JobGrammar, LinesCountAndEmptyLinesAreSkipped) {
  EXPECT_EQ(Scan("5=1\n\n\n4=A\n"), "5:5=1 | 4:4=A");
  EXPECT_EQ(Scan("5=1\n\n4=A\n32=1\n"), "5:5=1 | 4:4=A | bad@4:-->3<--");
  EXPECT_EQ(Scan(""), "");
  EXPECT_EQ(Scan("\n\n"), "");
  // a bad character right after an activity line
  EXPECT_EQ(Scan("61=FS\n#\n"), "61:61=FS | bad@2:-->#<--");
}

TEST(JobGrammar, LongLinesKeepTheirFirst67Characters) {
  std::string value(100, 'x');
  // The 102-character line must still be a single token: the part beyond the cut is consumed and
  // does not come back as a bad character.
  JobToken t = One("0=" + value);
  EXPECT_EQ(t.text, "0=" + std::string(65, 'x'));
  // The decoded value is cut shorter than the text, at 63 characters against the 65 that follow
  // "0=" there, so the two differ on long lines.
  EXPECT_EQ(std::get<std::string>(t.value), std::string(63, 'x'));
}

TEST(JobDecoding, TextRealIntegerAndNone) {
  EXPECT_EQ(std::get<std::string>(One("5=101 ").value), "101 ");
  EXPECT_EQ(std::get<std::string>(One("0=").value), "");
  EXPECT_EQ(std::get<std::string>(One("15=SHORT.JOB").value), "SHORT.JOB");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(One("15=ABCDEFGHIJKLMNOP").value));
  // A free label comes out as 90, so the value keeps the whole pair; the label as written would
  // otherwise be missing from it.
  EXPECT_EQ(std::get<std::string>(One("97=free text").value), "97=free text");
  EXPECT_DOUBLE_EQ(std::get<double>(One("3=1.50").value), 1.5);
  EXPECT_DOUBLE_EQ(std::get<double>(One("39=-.25").value), -0.25);
  // A lone sign or an empty number is valid and decodes to zero, so the value alone does not tell
  // "6=-" from a written 0.
  EXPECT_DOUBLE_EQ(std::get<double>(One("6=-").value), 0.0);
  EXPECT_DOUBLE_EQ(std::get<double>(One("9=").value), 0.0);
  EXPECT_EQ(std::get<long>(One("22=1").value), 1);
  // These pairs are valid but carry no decoded value, so a caller has to work from their text.
  // Angles such as "7=123.4560" are among them.
  for (const char* line : {"7=123.4560", "8=90", "21=0", "57=", "116=3", "130=x", "146=x",
                           "800=x", "2001=1", "2300=x"})
    EXPECT_TRUE(std::holds_alternative<std::monostate>(One(line).value)) << line;
}

TEST(JobDecoding, UnitsDatesAndTimes) {
  auto units = [](const char* line) {
    auto u = std::get<JobUnits>(One(line).value);
    return std::to_string(u.digit[0]) + std::to_string(u.digit[1]) + std::to_string(u.digit[2]) +
           std::to_string(u.digit[3]);
  };
  EXPECT_EQ(units("23=3211"), "3211");
  // A zero in the first place becomes 3 and in the second becomes 2, while zeros in the last two
  // places stay. So "1024" gives 1224: only its second digit is replaced.
  EXPECT_EQ(units("23=0000"), "3200");
  EXPECT_EQ(units("23=1024"), "1224");

  for (const char* line : {"51=12-31-2000", "51=2000.1231"}) {
    auto d = std::get<JobDate>(One(line).value);
    EXPECT_EQ(d.year, 2000) << line;
    EXPECT_EQ(d.month, 12) << line;
    EXPECT_EQ(d.day, 31) << line;
  }

  struct Case {
    const char* line;
    int h, m, s, t;
  } times[] = {
      {"52=10:11:12", 10, 11, 12, 0},   {"52=10:11:12 P", 22, 11, 12, 0},
      {"52=12:00:00 P", 12, 0, 0, 0},   {"52=12:00:00 A", 12, 0, 0, 0},
      {"52=9:05:06.7 A", 9, 5, 6, 7},   {"52=1:02:03.4", 1, 2, 3, 4},
      {"52=10.30155", 10, 30, 15, 5},   {"52=7.3", 7, 30, 0, 0},
      {"52=", 0, 0, 0, 0},
  };
  // In the decimal form the digits after the point are two for minutes, two for seconds and one
  // for tenths, with missing ones read as zero: "10.30155" is 10:30:15.5 and "7.3" is 7:30, not
  // 7:03.
  for (const auto& c : times) {
    auto t = std::get<JobTime>(One(c.line).value);
    EXPECT_EQ(t.hour, c.h) << c.line;
    EXPECT_EQ(t.minute, c.m) << c.line;
    EXPECT_EQ(t.second, c.s) << c.line;
    EXPECT_EQ(t.tenths, c.t) << c.line;
  }
}

TEST(JobDecoding, ActivityCodes) {
  struct Case {
    const char* line;
    int kind, code;
    const char* letters;
  } cases[] = {
      {"61=0", 0, 0, "OS"},   {"61=7", 0, 7, "EC"},   {"61=10", 0, 10, "PR"},
      {"61=99", 0, 99, ""},   {"61=FS", 1, 2, "FS"},  {"61=RO", 1, 1, "RO"},
      {"61=BM", 1, 7, "BM"},  {"61=CC", 1, 9, "CC"},  {"61=O", 1, -1, "O"},
      {"61=P", 1, -1, "P"},   {"61=CI", 1, -1, "CI"}, {"61=CE", 1, -1, "CE"},
  };
  // `kind` is 0 for an activity given as a number and 1 for letters. Letters may be valid without
  // having a code, which gives -1, and a number without letters, such as 99, gives an empty
  // string.
  for (const auto& c : cases) {
    auto a = std::get<JobActivity>(One(c.line).value);
    EXPECT_EQ(a.kind, c.kind) << c.line;
    EXPECT_EQ(a.code, c.code) << c.line;
    EXPECT_STREQ(a.letters, c.letters) << c.line;
  }
}

// The array index is the activity code. RO and BM map one way only: they give 1 and 7, but those
// codes turn back into BS and EC, so a trip through the code does not keep the letters.
TEST(JobDecoding, ActivityTableBothWays) {
  const char* letters[] = {"OS", "BS", "FS", "SS", "SR", "SI", "UE", "EC", "ST", "CC", "PR"};
  for (int code = 0; code <= 10; ++code) {
    EXPECT_STREQ(job_ActivityLettersOf(code), letters[code]);
    EXPECT_EQ(job_ActivityCodeOf(letters[code]), code);
  }
  EXPECT_EQ(job_ActivityLettersOf(-1), nullptr);
  EXPECT_EQ(job_ActivityLettersOf(11), nullptr);
  EXPECT_EQ(job_ActivityCodeOf("RO"), 1);
  EXPECT_EQ(job_ActivityCodeOf("BM"), 7);
  EXPECT_EQ(job_ActivityCodeOf("fs"), -1);
  EXPECT_EQ(job_ActivityCodeOf("CE"), -1);
}

TEST(JobPacking, DetectionAndSplitting) {
  EXPECT_FALSE(job_IsPacked(""));
  EXPECT_FALSE(job_IsPacked("5=1\n3=1.5\n"));
  // 12 characters a line (the line end included) is not yet packed
  EXPECT_FALSE(job_IsPacked("5=123456789\n5=123456789\n"));
  // 13 and 12 characters make 25 over two lines, a mean of 12.5. That is already above 12, so a
  // mean rounded down to a whole number would miss it.
  EXPECT_TRUE(job_IsPacked("5=1234567890\n5=123456789\n"));
  EXPECT_TRUE(job_IsPacked("5=100 4=TREE 37=10.5\n"));
  // only the first 64 reads count
  std::string text;
  // These 64 short lines use up all the reads that count, with a mean of 4. Were the long line
  // counted too, its 16 reads would lift the mean to about 28 and the text would pass as packed.
  for (int i = 0; i < 64; ++i)
    text += "5=1\n";
  text += std::string(2000, 'x') + '\n';
  EXPECT_FALSE(job_IsPacked(text));
  // a read stops after 127 characters: one line of 300 is three reads
  EXPECT_TRUE(job_IsPacked("0=" + std::string(298, 'x') + "\n"));

  std::string out;
  // A split needs a space, digits and "=" together, so " 12 x" stays within its line. The space
  // itself is dropped, the empty line survives, and the last line gains the line end it lacked.
  ASSERT_TRUE(job_SplitPackedLines("5=100 4=TREE 37=10.5\n0=a b 12 x\n\n61=FS 5=2", out));
  EXPECT_EQ(out, "5=100\n4=TREE\n37=10.5\n0=a b 12 x\n\n61=FS\n5=2\n");
}

// The value scans take eight bytes at a time: a byte that ends a value stops
// the pair at its own place wherever it stands in a word, and nothing after it
// counts. Each case puts the stopping byte at every place of a long value,
// with well-formed bytes after it.
TEST(JobLex, PairEndsAtTheFirstByteOutsideTheValueWhereverItStands) {
  // The fill and stop bytes sit at the edges of what a value takes: 0x1f and 0x7f lie just outside
  // the printable range, "/" and ":" just outside the digits, and 0xb9 is "9" with its top bit
  // set.
  struct Case {
    const char* label;
    char fill;
    char stop;
  } cases[] = {
      {"5=", 'A', '\x1f'}, {"5=", '~', '\x7f'}, {"5=", ' ', '\x80'}, {"5=", 'z', '\xff'},
      {"5=", 'Q', '\r'},   {"4=", '!', '\n'},   {"9=", '7', '/'},    {"9=", '0', ':'},
      {"9=", '9', '\xb9'}, {"9=", '5', ' '},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string value(24, c.fill);
      value[at] = c.stop;
      const std::string line = c.label + value;
      int label = 0;
      std::size_t valueAt = 0;
      const std::size_t length = job_MatchPair(line, label, valueAt);
      const std::size_t expected = 2 + at;
      // Label 5 needs at least one character, so a stop in the first place leaves no pair at all.
      // Labels 4 and 9 may be empty and still match the two bytes of label and "=".
      if (at == 0 && c.label[0] == '5') {
        EXPECT_EQ(length, 0u) << c.label << " stop " << int(c.stop) << " at " << at;
        continue;
      }
      EXPECT_EQ(length, expected) << c.label << " stop " << int(c.stop) << " at " << at;
      EXPECT_EQ(valueAt, 2u);
    }
  }
}

// The label's digits are read the same way: six digits are too many, five
// are a label (one without a form is no pair), and a non-digit ends them.
TEST(JobLex, LabelDigitsAtTheStartOfALongLine) {
  int label = 0;
  std::size_t valueAt = 0;
  EXPECT_EQ(job_MatchPair("123456=1.5000000", label, valueAt), 0u);
  EXPECT_EQ(job_MatchPair("12345=1.5000000", label, valueAt), 0u);
  // Five bytes of label and "=" plus ten of number: the pair takes the whole line.
  EXPECT_EQ(job_MatchPair("2301=1.50000000", label, valueAt), 15u);
  EXPECT_EQ(label, 2301);
  EXPECT_EQ(valueAt, 5u);
  EXPECT_EQ(job_MatchPair("9=12.5x00000000", label, valueAt), 6u);
  EXPECT_EQ(label, 9);
  // ":" is the byte right after "9", so a digit test that is one too wide would take it as part of
  // the label.
  EXPECT_EQ(job_MatchPair("9:=12.500000000", label, valueAt), 0u);
}
