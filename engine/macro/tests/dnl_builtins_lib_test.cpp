// The standard-library and binary-file builtins, and the checked formats.
#include <string>

#include "macro/dnl_format.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"

using dnltest::Builtins;

namespace {

using Library = Builtins;

TEST_F(Library, Numbers) {
  // Zero gives -1.0 just as a negative number does, so a macro can't take the result for 0 here.
  EXPECT_EQ(Dbl("sqrt(0)"), -1.0);
  EXPECT_EQ(Dbl("sqrt(-4)"), -1.0);
  EXPECT_EQ(Dbl("sqrt(4)"), 2.0);
  // int cuts towards zero, so -2.7 becomes -2, while floor below goes down, from -1.2 to -2.
  EXPECT_EQ(Int("int(-2.7)"), -2);
  EXPECT_EQ(Int("int(2.7)"), 2);
  EXPECT_EQ(Int("abs(-5)"), 5);
  EXPECT_EQ(Dbl("fabs(-2.5)"), 2.5);
  EXPECT_EQ(Dbl("ceil(1.2)"), 2.0);
  EXPECT_EQ(Dbl("floor(-1.2)"), -2.0);
  EXPECT_EQ(Dbl("fmod(7, 3)"), 1.0);
  EXPECT_DOUBLE_EQ(Dbl("log(1)"), 0.0);
  EXPECT_DOUBLE_EQ(Dbl("log10(1000)"), 3.0);
  EXPECT_EQ(Dbl("pow(2, 10)"), 1024.0);
  EXPECT_EQ(Dbl("hypot(3, 4)"), 5.0);
  EXPECT_EQ(Int("atoi(\" 42xyz\")"), 42);
  EXPECT_EQ(Dbl("atof(\"2.5e1\")"), 25.0);
  EXPECT_EQ(Str("itoa(-17)"), "-17");
}

TEST_F(Library, IntOfNanOrOutOfRangeGivesTheLowestInteger) {
  EXPECT_EQ(Int("int(3e9)"), INT32_MIN);
  EXPECT_EQ(Int("int(-3e9)"), INT32_MIN);
  // 2 * 1e300 * 1e300 overflows to infinity, and infinity minus infinity is NaN.
  EXPECT_EQ(Int("int(sqrt(4) * 1e300 * 1e300 - sqrt(4) * 1e300 * 1e300)"), INT32_MIN); // NaN
  // The range applies after the fraction is cut: 2147483647.5 still fits as 2147483647. INT32_MIN
  // is therefore ambiguous, since -2147483648.5 reaches it as a regular result.
  EXPECT_EQ(Int("int(2147483647.5)"), 2147483647);
  EXPECT_EQ(Int("int(-2147483648.5)"), INT32_MIN);
}

TEST_F(Library, NumberArgumentsAreChecked) {
  EXPECT_FAILS("abs(2.5)", "Bad argument type: Line:%d 0");
  EXPECT_FAILS("sqrt(\"a\")", "Bad argument type: Line:%d 0");
  EXPECT_FAILS("pow(\"a\", 2)", "Bad argument type: Line:%d 1");
}

TEST_F(Library, Strings) {
  EXPECT_EQ(Int("strlen(\"abc\")"), 3);
  // The length runs to the first zero byte, not to the allocated size, so a new string of 4 counts
  // as empty.
  EXPECT_EQ(Int("strlen(newstring(4))"), 0);
  EXPECT_EQ(Str("strupr(\"aBc1\")"), "ABC1");
  EXPECT_EQ(Str("strlwr(\"aBc1\")"), "abc1");
  EXPECT_LT(Int("strcmp(\"abc\", \"abd\")"), 0);
  EXPECT_EQ(Int("strcmp(\"abc\", \"abc\")"), 0);
  EXPECT_EQ(Int("strncmp(\"abc\", \"abd\", 2)"), 0);
  EXPECT_GT(Int("strncmp(\"abd\", \"abc\", 3)"), 0);
  EXPECT_EQ(Str("strstr(\"hello world\", \"o w\")"), "o world");
  EXPECT_EQ(Str("strstr(\"hello\", \"z\")"), "");
}

// The result is the number of characters copied. A text that fills the target gets no terminating
// zero ("abc" in 3 cells); a shorter one gets one, and the cells after it keep their old content,
// so "q" over "xyz" leaves q, zero, z. The expected strings need an explicit length because of
// that inner zero.
TEST_F(Library, StrcpyCopiesInPlaceAndNeverGrows) {
  Eval("lCpy", "v = newstring(3); gK1 = strcpy(v, \"abcde\"); gS1 = v; f = newstring(3); "
               "strcpy(f, \"xyz\"); gK2 = strcpy(f, \"q\"); gS2 = f;");
  EXPECT_EQ(Global("gK1").v.i, 3);
  EXPECT_EQ(dnltest::Text(Global("gS1")), "abc");
  EXPECT_EQ(Global("gK2").v.i, 1);
  EXPECT_EQ(dnltest::Text(Global("gS2")), std::string("q\0z", 3));
  Eval("lCpy2", "f = newstring(2); strcpy(f, \"ab\"); gK3 = strcpy(f, \"\"); gS3 = f;");
  EXPECT_EQ(Global("gK3").v.i, 0);
  EXPECT_EQ(dnltest::Text(Global("gS3")), std::string("\0b", 2));
}

TEST_F(Library, StrtokStoresAsManyTokensAsTheVectorHolds) {
  // The vector is also stored in a global so that the test can look at it after the macro's local
  // is gone. The result counts the stored tokens, 2, not the 3 in the text.
  EXPECT_EQ(Result("lTok(; v) { v = newvector(2); gTok = v; return strtok(\"a,b,c\", \",\", v); }",
                   "lTok"),
            2);
  auto *v = static_cast<DnlVector *>(Global("gTok").v.p);
  EXPECT_EQ(dnltest::Text(dnl_VectorCells(v)[0]), "a");
  EXPECT_EQ(dnltest::Text(dnl_VectorCells(v)[1]), "b");
  // Every call starts on its own text; runs of delimiters make no empty tokens.
  EXPECT_EQ(Result("lTok2(; v) { v = newvector(5); strtok(\"x y\", \" \", v); "
                   "return strtok(\",,p,,q,\", \",\", v); }",
                   "lTok2"),
            2);
}

TEST_F(Library, SprintfFormatsOneValueOfItsKind) {
  EXPECT_EQ(Str("sprintf(\"n=%05d!\", 42)"), "n=00042!");
  EXPECT_EQ(Str("sprintf(\"%ld\", -7)"), "-7");
  EXPECT_EQ(Str("sprintf(\"%x\", 255)"), "ff");
  // The h modifier cuts the value to 16 bits: 40000 - 65536 = -25536.
  EXPECT_EQ(Str("sprintf(\"%hd\", 40000)"), "-25536");
  EXPECT_EQ(Str("sprintf(\"%.3f m\", 2.5)"), "2.500 m");
  EXPECT_EQ(Str("sprintf(\"%-4s|\", \"ab\")"), "ab  |");
  EXPECT_EQ(Str("sprintf(\"100%% %s\", \"x\")"), "100% x");
  // nil is no type error here; it yields this fixed text instead of a formatted value.
  EXPECT_EQ(Str("sprintf(\"%d\", nil)"), "Not a VALID variable!!");
}

// A format must hold exactly one conversion that suits the value. %n would write through a
// pointer, %*d and "%d %d" would fetch arguments that were never passed, and %s or %lf would
// misread the integer 5. The error names argument 1, the format, even when the value could be
// blamed.
TEST_F(Library, UnsafeOrMismatchedFormatsAreTypeErrorsOfTheFormat) {
  for (const char *format :
       {"%n", "%d %d", "%s", "%*d", "%999d", "%.999d", "no conversion", "%p", "%", "%lf"}) {
    SCOPED_TRACE(format);
    EXPECT_FAILS(std::string("sprintf(\"") + format + "\", 5)", "Bad argument type: Line:%d 1");
  }
  EXPECT_FAILS("sprintf(\"%d\", 2.5)", "Bad argument type: Line:%d 1");
  EXPECT_FAILS("sprintf(\"%s\", 2)", "Bad argument type: Line:%d 1");
  EXPECT_FAILS("sscanf(\"12\", \"%n\", 4)", "Bad argument type: Line:%d 1");
  EXPECT_FAILS("sscanf(\"12\", \"%d%d\", 4)", "Bad argument type: Line:%d 1");
  // The third argument is the kind wanted, 4 for integer, so a conversion that stores a double
  // must be refused.
  EXPECT_FAILS("sscanf(\"12\", \"%lf\", 4)", "Bad argument type: Line:%d 1");
}

TEST_F(Library, SscanfReadsOneValueOfTheKind) {
  EXPECT_EQ(Dbl("sscanf(\"12.5\", \"%lf\", 12)"), 12.5);
  EXPECT_EQ(Int("sscanf(\"x=42\", \"x=%d\", 4)"), 42);
  EXPECT_EQ(Int("sscanf(\"ff\", \"%x\", 4)"), 255);
  EXPECT_EQ(Str("sscanf(\"  word rest\", \"%s\", 5)"), "word");
  EXPECT_EQ(Str("sscanf(\"abcdef\", \"%3s\", 5)"), "abc");
  EXPECT_EQ(Str("sscanf(\"a,b\", \"%[^,]\", 5)"), "a");
  // Nothing matched; an unknown kind.
  EXPECT_EQ(Int("sscanf(\"abc\", \"%d\", 4)"), 0);
  // An unknown kind gives 0 without an error, the same result as a text that doesn't match, so a
  // macro can't tell these from a scanned 0.
  EXPECT_EQ(Int("sscanf(\"12\", \"%d\", 7)"), 0);
}

TEST_F(Library, AnUnboundedStringScanStopsAtTheBuffer) {
  corvex::testing::TempDir dir;
  std::string file = dir.Write("long.txt", std::string(5000, 'w'));
  Eval("lLong", "f = fopen(\"" + file +
                    "\", \"r\"); gLong = sscanf(fgets(6000, f), \"%s\", 5); "
                    "fclose(f);");
  // 2999 characters and the terminating zero make 3000 bytes; the rest of the 5000 is cut off
  // without an error.
  EXPECT_EQ(dnltest::Text(Global("gLong")), std::string(2999, 'w'));
}

TEST_F(Library, TheFormatParserBoundsEverything) {
  dnlfmt::Conversion c;
  // The second argument chooses the rules: false for printing, true for scanning. The l is
  // accepted but left out of the print spec, as printf takes a double with plain %f.
  EXPECT_TRUE(dnlfmt::Parse("a%-+08.3lfb", false, dnlfmt::Kind::Double, c));
  EXPECT_EQ(c.prefix, "a");
  EXPECT_EQ(c.suffix, "b");
  EXPECT_EQ(dnlfmt::PrintSpec(c), "%-+08.3f");
  EXPECT_FALSE(dnlfmt::Parse("%--d", false, dnlfmt::Kind::Integer, c));
  // 512 is the largest width accepted. Above, a repeated flag is refused; below, a set must be
  // closed and is only valid for scanning.
  EXPECT_FALSE(dnlfmt::Parse("%513d", false, dnlfmt::Kind::Integer, c));
  EXPECT_TRUE(dnlfmt::Parse("%512d", false, dnlfmt::Kind::Integer, c));
  EXPECT_FALSE(dnlfmt::Parse("%[abc", true, dnlfmt::Kind::String, c));
  EXPECT_FALSE(dnlfmt::Parse("%[abc]", false, dnlfmt::Kind::String, c));
  EXPECT_TRUE(dnlfmt::Parse("%4c", true, dnlfmt::Kind::String, c));
  EXPECT_EQ(dnlfmt::ScanSpec(c, 3000), "%4c");
  ASSERT_TRUE(dnlfmt::Parse("%% %s", true, dnlfmt::Kind::String, c));
  // A string scan without a width gets the buffer size less one, 100 - 1 = 99, while the explicit
  // 4 above is kept. The literal text before the conversion stays in the scan spec, with its
  // percent sign still doubled.
  EXPECT_EQ(dnlfmt::ScanSpec(c, 100), "%% %99s");
}

TEST_F(Library, SplitpathAndMakepath) {
  // Both separators end a directory, and the extension starts at the last dot, so "name.ext" stays
  // whole. The backslashes are escaped twice, once for C++ and once for the macro source.
  EXPECT_EQ(Int("splitpath(\"C:\\\\dir\\\\sub/name.ext.dnl\")"), 0);
  EXPECT_EQ(S(1), "C:");
  EXPECT_EQ(S(2), "\\dir\\sub/");
  EXPECT_EQ(S(3), "name.ext");
  EXPECT_EQ(S(4), ".dnl");
  Int("splitpath(\"plain\")");
  // Parts that are absent must overwrite the registers with empty text, or those of the previous
  // path would remain.
  EXPECT_EQ(S(1) + "|" + S(2) + "|" + S(3) + "|" + S(4), "||plain|");
  // makepath adds what is missing: the colon after the drive, the dot before the extension, and a
  // separator matching the one the directory already uses.
  EXPECT_EQ(Str("makepath(\"\", \"/tmp/a\", \"f\", \"txt\")"), "/tmp/a/f.txt");
  EXPECT_EQ(Str("makepath(\"c\", \"\\\\d\", \"f\", \".x\")"), "c:\\d\\f.x");
}

TEST_F(Library, FileAccessUnlinkAndFormattedWrites) {
  corvex::testing::TempDir dir;
  std::string file = dir.Write("a.txt", "");
  EXPECT_EQ(Int("access(\"" + file + "\", 0)"), 0);
  EXPECT_EQ(Int("access(\"" + file + "\", 6)"), 0);
  Eval("lFpf", "f = fopen(\"" + file +
                   "\", \"w\"); gW = fprintf(f, \"[%6.2f]\", 3.14159); "
                   "fclose(f);");
  EXPECT_GE(Global("gW").v.i, 0);
  EXPECT_EQ(corvex::testing::ReadFile(file), "[  3.14]");
  EXPECT_EQ(Int("unlink(\"" + file + "\")"), 0);
  EXPECT_EQ(Int("access(\"" + file + "\", 0)"), -1);
  // Unlinking a file that is already gone still gives 0, so the result doesn't prove that a file
  // was deleted.
  EXPECT_EQ(Int("unlink(\"" + file + "\")"), 0);
}

TEST_F(Library, BinaryFilesRoundTripLittleEndian) {
  corvex::testing::TempDir dir;
  std::string file = dir / "b.bin";
  Eval("lBinW", "f = OpenBinFile(\"" + file +
                    "\", \"wb\");\n gH = f; gS = PutBinShort(f, 40000); "
                    "PutBinChar(f, 200); PutBinInt(f, -2); PutBinDbl(f, 1.5); gP = PutBinStr(f, "
                    "\"hi\"); gT = ftell(f); CloseBinFile(f);");
  ASSERT_GT(Global("gH").v.i, 0);
  EXPECT_EQ(Global("gS").v.i, -25536);
  EXPECT_EQ(Global("gP").v.i, 2);
  // 2 + 1 + 4 + 8 + 2 = 17 bytes: the string is written without a terminator or a length, so the
  // reader has to know its count.
  EXPECT_EQ(Global("gT").v.i, 17);
  std::string bytes = corvex::testing::ReadFile(file);
  ASSERT_EQ(bytes.size(), 17u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x40); // 40000 = 0x9c40
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x9c);
  EXPECT_EQ(S(1), file);
  // The end flag follows C's feof: it is still 0 once the last byte has been read and turns 1 only
  // when a further read fails. Offset 3 skips the short and the char, so the integer -2 is read
  // again.
  Eval("lBinR",
       "f = OpenBinFile(\"" + file +
           "\", \"rb\");\n gA = GetBinShort(f); "
           "gB = GetBinChar(f); gC = GetBinInt(f); gD = GetBinDbl(f); gE = GetBinStr(f, 2); "
           "\n gF = EndOfBinFile(f); GetBinChar(f); gG = EndOfBinFile(f); RewindBinFile(f); "
           "gI = ftell(f); fseek(f, 3, 0); gJ = GetBinInt(f); CloseBinFile(f);");
  EXPECT_EQ(Global("gA").v.i, -25536);
  // Bytes come back signed: 200 - 256 = -56.
  EXPECT_EQ(Global("gB").v.i, -56);
  EXPECT_EQ(Global("gC").v.i, -2);
  EXPECT_EQ(Global("gD").v.d, 1.5);
  EXPECT_EQ(dnltest::Text(Global("gE")), "hi");
  EXPECT_EQ(Global("gF").v.i, 0);
  EXPECT_EQ(Global("gG").v.i, 1);
  EXPECT_EQ(Global("gI").v.i, 0);
  EXPECT_EQ(Global("gJ").v.i, -2);
  // A failed open gives 0, the handle for which the other binary calls do nothing.
  EXPECT_EQ(Int("OpenBinFile(\"" + dir / "missing.bin" + "\", \"rb\")"), 0);
}

TEST_F(Library, BinaryHandleZeroOrUnknownDoesNothing) {
  EXPECT_EQ(Int("PutBinInt(0, 5)"), 0);
  EXPECT_EQ(Int("GetBinInt(0)"), 0);
  EXPECT_EQ(Int("GetBinShort(7)"), 0);
  EXPECT_EQ(Dbl("GetBinDbl(0)"), 0.0);
  // With no file the result is 0.0 and not the value passed, which is how a macro can notice that
  // nothing was written.
  EXPECT_EQ(Dbl("PutBinDbl(0, 2.5)"), 0.0);
  EXPECT_EQ(Str("GetBinStr(0, 10)"), "");
  EXPECT_EQ(Int("PutBinStr(0, \"abc\")"), 0);
  EXPECT_EQ(Int("CloseBinFile(0)"), 0);
  EXPECT_EQ(Int("ftell(0)"), 0);
  EXPECT_EQ(Int("EndOfBinFile(-3)"), 0);
}

TEST_F(Library, GetBinStrChecksItsCount) {
  // The count is checked even when the handle is 0: a bad count is an error, where a count of 10
  // on the same handle just gives an empty string.
  EXPECT_FAILS("GetBinStr(0, 3000)", " Line:%d Argument 2 out of range");
  EXPECT_FAILS("GetBinStr(0, -1)", " Line:%d Argument 2 out of range");
}

} // namespace
