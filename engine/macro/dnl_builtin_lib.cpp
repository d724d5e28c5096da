// The standard-library builtins (numbers, strings, text files) and the binary-file builtins
// over the engine's binary streams.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/runtime/engine.h"
#include "core/runtime/path.h"
#include "core/file/stream.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"
#include "macro/dnl_format.h"

namespace {

using namespace dnlargs;

// Size of the text buffers, final zero included, so 2999 characters fit. GetBinStr has 2999
// written out as its largest count and must be changed together with this value.
constexpr size_t kText = 3000;
// Stands in for a value that is neither a number nor a string, in FormatValue and in ValueText.
constexpr const char *kNotValid = "Not a VALID variable!!";

// ---- Numbers

void Sqrt(int n) {
  dnl_CheckArgCount(n, 1);
  double x = Number(n, 1);
  // The comparison is false for zero, negative numbers and NaN, so they all give -1.0 and sqrt
  // never sees them.
  dnl_ReturnDouble(n, x > 0 ? std::sqrt(x) : -1.0);
}

void Abs(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t v = Int(n, 1);
  // The most negative value stays itself, as the machine's negation gives it.
  dnl_ReturnInt(n, v == INT32_MIN ? v : (v < 0 ? -v : v));
}

void FAbs(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnDouble(n, std::fabs(Number(n, 1)));
}

// Truncation toward zero; NaN and values outside 32 bits give INT32_MIN.
int32_t Truncate(double x) {
  // Written as a negated range test so that NaN, which fails both comparisons, is caught too. The
  // lower bound lies one below INT32_MIN because the fraction is dropped: -2147483648.5 still
  // truncates to -2147483648. Without the test the cast would be undefined for such values.
  if (!(x > -2147483649.0 && x < 2147483648.0))
    return INT32_MIN;
  return static_cast<int32_t>(x);
}

void IntOf(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, Truncate(Number(n, 1)));
}

// The math function is a template argument, so each instance is a plain function of n that fits a
// table row.
template <double (*F)(double)> void Unary(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnDouble(n, F(Number(n, 1)));
}

template <double (*F)(double, double)> void Binary(int n) {
  dnl_CheckArgCount(n, 2);
  // Two separate statements fix the order in which the arguments are read; inside the call to F
  // the compiler could choose either order.
  double x = Number(n, 1);
  double y = Number(n, 2);
  dnl_ReturnDouble(n, F(x, y));
}

// The std functions are overloaded for several types. These wrappers have one double signature
// each and so can be named as template arguments of Unary and Binary.
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double FMod(double x, double y) { return std::fmod(x, y); }
double Pow(double x, double y) { return std::pow(x, y); }
double Hypot(double x, double y) { return std::hypot(x, y); }

void AtoI(int n) {
  dnl_CheckArgCount(n, 1);
  char text[kText];
  String(n, 1, text, sizeof text);
  // As atoi: the value of strtol, kept to its low 32 bits.
  long v = std::strtol(text, nullptr, 10);
  // The steps through unsigned types drop the high bits without signed overflow. Where long has 64
  // bits, "4294967297" gives 1. Text without a leading number gives 0.
  dnl_ReturnInt(n, static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(v))));
}

void AtoF(int n) {
  dnl_CheckArgCount(n, 1);
  char text[kText];
  String(n, 1, text, sizeof text);
  dnl_ReturnDouble(n, std::strtod(text, nullptr));
}

void ItoA(int n) {
  dnl_CheckArgCount(n, 1);
  // The longest result, "-2147483648", takes 11 characters and the final zero, so 16 bytes
  // suffice.
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(Int(n, 1)));
  dnl_ReturnCell(n, StringCell(text));
}

// ---- Strings

void StrLen(int n) {
  dnl_CheckArgCount(n, 1);
  DnlString *s = StringObject(n, 1);
  // A string object has a fixed length and may hold a zero byte earlier, as StrCpy leaves it. The
  // text ends at the first zero, or at the full length when there is none, so strlen could run
  // past the end here.
  const void *zero = std::memchr(dnl_StringText(s), 0, static_cast<size_t>(s->length));
  dnl_ReturnInt(n, zero ? static_cast<int32_t>(static_cast<const char *>(zero) - dnl_StringText(s))
                        : s->length);
}

template <bool Upper> void ChangeCase(int n) {
  dnl_CheckArgCount(n, 1);
  char text[kText];
  String(n, 1, text, sizeof text);
  // Changes the ASCII letters alone, whatever the locale; upper and lower case lie 32 apart. All
  // other bytes stay as they are.
  for (char *p = text; *p; ++p) {
    if (Upper && *p >= 'a' && *p <= 'z')
      *p = static_cast<char>(*p - 32);
    if (!Upper && *p >= 'A' && *p <= 'Z')
      *p = static_cast<char>(*p + 32);
  }
  dnl_ReturnCell(n, StringCell(text));
}

void StrCmp(int n) {
  dnl_CheckArgCount(n, 2);
  char a[kText], b[kText];
  String(n, 1, a, sizeof a);
  String(n, 2, b, sizeof b);
  dnl_ReturnInt(n, std::strcmp(a, b));
}

void StrNCmp(int n) {
  dnl_CheckArgCount(n, 3);
  char a[kText], b[kText];
  String(n, 1, a, sizeof a);
  String(n, 2, b, sizeof b);
  int32_t count = Int(n, 3);
  // A negative count would turn into a huge size_t, so zero and below compare as equal without
  // calling strncmp.
  dnl_ReturnInt(n, count <= 0 ? 0 : std::strncmp(a, b, static_cast<size_t>(count)));
}

void StrStr(int n) {
  dnl_CheckArgCount(n, 2);
  char a[kText], b[kText];
  String(n, 1, a, sizeof a);
  String(n, 2, b, sizeof b);
  // The result is the rest of the first text from the match on, not a position: "abcde" and "cd"
  // give "cde". No match gives an empty string, and an empty second text matches at the start.
  const char *found = std::strstr(a, b);
  dnl_ReturnCell(n, StringCell(found ? found : ""));
}

// Splits at any delimiter; no state is kept between calls.
void StrTok(int n) {
  dnl_CheckArgCount(n, 3);
  char text[kText], delimiters[kText];
  String(n, 1, text, sizeof text);
  String(n, 2, delimiters, sizeof delimiters);
  DnlVector *v = Vector(n, 3);
  int32_t stored = 0;
  const char *p = text;
  // The vector's size bounds the number of tokens; text left over after that is ignored. Elements
  // beyond the returned count keep their old values.
  while (stored < v->count) {
    // Skips a whole run of delimiters, so no empty tokens arise: "a,,b" split at "," stores "a"
    // and "b" and returns 2.
    p += std::strspn(p, delimiters);
    if (!*p)
      break;
    size_t length = std::strcspn(p, delimiters);
    DnlCell token = StringCell(std::string_view(p, length));
    dnl_HeapKeep(v, token);
    dnl_VectorCells(v)[stored++] = token;
    p += length;
  }
  dnl_ReturnInt(n, stored);
}

void StrCpy(int n) {
  dnl_CheckArgCount(n, 2);
  DnlString *dest = StringObject(n, 1);
  DnlString *source = StringObject(n, 2);
  // The destination keeps its length, so a longer source is cut. With lengths 10 and 4, four bytes
  // are copied, a zero goes to index 4 and 4 is returned. When the copy fills the destination
  // there is no room for a zero and none is written.
  int32_t k = std::min(dest->length, source->length);
  // memmove, because both arguments may be the same string object.
  std::memmove(dnl_StringText(dest), dnl_StringText(source), static_cast<size_t>(k));
  if (k < dest->length)
    dnl_StringText(dest)[k] = '\0';
  dnl_ReturnInt(n, k);
}

// The value formatted with the checked format at `formatPosition`; any format that is not
// plain text and one conversion suiting the value is a type error of the format.
std::string FormatValue(int formatPosition, const DnlCell &formatCell, const DnlCell &value) {
  // The format's tag is checked before its text is read, and the error names the format's own
  // argument position, which the caller passes in.
  if (formatCell.tag != kDnlString)
    dnl_ArgTypeError(formatPosition, kDnlString);
  char format[kText];
  dnl_GetStringArg(format, sizeof format, formatCell);
  dnlfmt::Kind kind = dnlfmt::Kind::Any;
  if (value.tag == kDnlInteger)
    kind = dnlfmt::Kind::Integer;
  else if (value.tag == kDnlDouble)
    kind = dnlfmt::Kind::Double;
  else if (value.tag == kDnlString)
    kind = dnlfmt::Kind::String;
  dnlfmt::Conversion c;
  if (!dnlfmt::Parse(format, false, kind, c))
    dnl_ArgTypeError(formatPosition, kDnlString);
  // The format must still parse for such a value, but its prefix and suffix are not used: the
  // whole result is the fixed text.
  if (kind == dnlfmt::Kind::Any)
    return kNotValid;
  std::string spec = dnlfmt::PrintSpec(c);
  char piece[kText];
  if (kind == dnlfmt::Kind::Integer) {
    // Integers are handed to snprintf as long, so the spec from PrintSpec has to ask for a long,
    // except for 'c', which takes an int. The h and hh lengths are therefore applied to the value
    // beforehand: 70000 under "%hd" becomes 4464.
    long v = value.v.i;
    bool isUnsigned = std::strchr("uoxX", c.conversion) != nullptr;
    if (c.length == "h")
      v = isUnsigned ? static_cast<long>(static_cast<uint16_t>(v)) : static_cast<int16_t>(v);
    else if (c.length == "hh")
      v = isUnsigned ? static_cast<long>(static_cast<uint8_t>(v)) : static_cast<int8_t>(v);
    else if (isUnsigned)
      v = static_cast<long>(static_cast<uint32_t>(value.v.i));
    if (c.conversion == 'c')
      std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<int>(v));
    else
      std::snprintf(piece, sizeof piece, spec.c_str(), v);
  } else if (kind == dnlfmt::Kind::Double) {
    std::snprintf(piece, sizeof piece, spec.c_str(), value.v.d);
  } else {
    char text[kText];
    dnl_GetStringArg(text, sizeof text, value);
    std::snprintf(piece, sizeof piece, spec.c_str(), text);
  }
  // The text around the conversion is joined on as it stands, outside snprintf. The sum can exceed
  // what one buffer held, so it is cut back to 2999 characters.
  std::string out = c.prefix + piece + c.suffix;
  if (out.size() > kText - 1)
    out.resize(kText - 1);
  return out;
}

void SPrintF(int n) {
  dnl_CheckArgCount(n, 2);
  std::string text = FormatValue(Position(n, 1), Arg(n, 1), Arg(n, 2));
  dnl_ReturnCell(n, StringCell(text));
}

void SScanF(int n) {
  dnl_CheckArgCount(n, 3);
  char text[kText];
  String(n, 1, text, sizeof text);
  if (Arg(n, 2).tag != kDnlString)
    dnl_ArgTypeError(Position(n, 2), kDnlString);
  // The third argument is a type tag that says which kind of value to read. A tag other than
  // integer, double or string returns 0 before the format is parsed.
  int32_t kindTag = Int(n, 3);
  char format[kText];
  dnl_GetStringArg(format, sizeof format, Arg(n, 2));
  dnlfmt::Kind kind;
  if (kindTag == kDnlInteger)
    kind = dnlfmt::Kind::Integer;
  else if (kindTag == kDnlDouble)
    kind = dnlfmt::Kind::Double;
  else if (kindTag == kDnlString)
    kind = dnlfmt::Kind::String;
  else {
    dnl_ReturnInt(n, 0);
    return;
  }
  dnlfmt::Conversion c;
  if (!dnlfmt::Parse(format, true, kind, c))
    dnl_ArgTypeError(Position(n, 2), kDnlString);
  // Nothing matched: 0, 0.0 or an empty string.
  if (kind == dnlfmt::Kind::Integer) {
    // The targets are long and unsigned long, so the spec from ScanSpec must name a long
    // conversion. The result keeps the low 32 bits: "4294967295" read with "%u" returns -1.
    std::string spec = dnlfmt::ScanSpec(c, 0);
    long v = 0;
    unsigned long u = 0;
    if (std::strchr("uoxX", c.conversion)) {
      std::sscanf(text, spec.c_str(), &u);
      v = static_cast<long>(u);
    } else {
      std::sscanf(text, spec.c_str(), &v);
    }
    dnl_ReturnInt(n, static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(v))));
  } else if (kind == dnlfmt::Kind::Double) {
    std::string spec = dnlfmt::ScanSpec(c, 0);
    double d = 0.0;
    std::sscanf(text, spec.c_str(), &d);
    dnl_ReturnDouble(n, d);
  } else {
    char out[kText] = {};
    // The buffer size goes into the spec to bound what sscanf stores. The buffer starts zeroed, so
    // a failed match leaves an empty string.
    std::string spec = dnlfmt::ScanSpec(c, sizeof out);
    std::sscanf(text, spec.c_str(), out);
    out[sizeof out - 1] = '\0';
    dnl_ReturnCell(n, StringCell(out));
  }
}

// Drive, directory, name and extension, as the platform's path splitter gives them.
void SplitPath(int n) {
  dnl_CheckArgCount(n, 1);
  char text[kText];
  String(n, 1, text, sizeof text);
  std::string path(text);
  std::string drive, dir, name, ext;
  // The parts are cut off from the left, each erased from path before the next search.
  // "C:\data\a.tar.gz" gives "C:", "\data\", "a.tar" and ".gz".
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    path.erase(0, 2);
  }
  size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) {
    dir = path.substr(0, slash + 1);
    path.erase(0, slash + 1);
  }
  // The directory is already gone, so a dot in a directory name is not taken for an extension. The
  // last dot counts, and a name such as ".profile" is all extension.
  size_t dot = path.find_last_of('.');
  if (dot != std::string::npos) {
    ext = path.substr(dot);
    path.erase(dot);
  }
  name = path;
  // The four parts go back through string registers 1 to 4, empty where a part is absent; the
  // return value is 0 in every case.
  dnl_SetRegisterString(1, drive.c_str());
  dnl_SetRegisterString(2, dir.c_str());
  dnl_SetRegisterString(3, name.c_str());
  dnl_SetRegisterString(4, ext.c_str());
  dnl_ReturnInt(n, 0);
}

void MakePath(int n) {
  dnl_CheckArgCount(n, 4);
  char drive[3], dir[256], name[256], ext[256];
  String(n, 1, drive, sizeof drive);
  String(n, 2, dir, sizeof dir);
  String(n, 3, name, sizeof name);
  String(n, 4, ext, sizeof ext);
  std::string path;
  // One letter of the drive is used and the colon added here, so "C" and "C:" give the same path.
  if (drive[0]) {
    path += drive[0];
    path += ':';
  }
  if (dir[0]) {
    path += dir;
    // A separator is added when the directory lacks one at its end. It is a backslash if the
    // directory has backslashes and no slash: "a\b" becomes "a\b\", while "a" and "a/b" get "/".
    char last = path.back();
    if (last != '/' && last != '\\')
      path += (std::strchr(dir, '\\') && !std::strchr(dir, '/')) ? '\\' : '/';
  }
  path += name;
  if (ext[0]) {
    if (ext[0] != '.')
      path += '.';
    path += ext;
  }
  dnl_ReturnCell(n, StringCell(path));
}

// ---- Files and text streams

FILE *FileOf(DnlStream *s) {
  // The handle is a FILE only when the stream has the file operations, so comparing ops is what
  // makes the cast valid. Other streams give null, which callers must test.
  return s->ops == dnl_FileStreamOps() ? static_cast<FILE *>(s->handle) : nullptr;
}

// Works for any kind of stream through its operation table. A stream without operations or handle,
// such as a closed one, gives -1.
int WriteText(DnlStream *s, const char *text) {
  if (!s->ops || !s->handle)
    return -1;
  return s->ops->putString(s->handle, text);
}

void Access(int n) {
  dnl_CheckArgCount(n, 2);
  char path[kText];
  String(n, 1, path, sizeof path);
  int32_t mode = Int(n, 2);
  // 0 existence, 2 write, 4 read, 6 both: the same bits here.
  dnl_ReturnInt(n, ::access(path, mode & (R_OK | W_OK | X_OK)) == 0 ? 0 : -1);
}

void Unlink(int n) {
  dnl_CheckArgCount(n, 1);
  char path[kText];
  String(n, 1, path, sizeof path);
  ::unlink(path);
  dnl_ReturnInt(n, 0);
}

void Rewind(int n) {
  dnl_CheckArgCount(n, 1);
  // A stream that is not a file is left alone, and the result is 1 all the same.
  if (FILE *f = FileOf(Stream(n, 1)))
    std::rewind(f);
  dnl_ReturnInt(n, 1);
}

std::string ValueText(const DnlCell &value) {
  char text[kText];
  switch (value.tag) {
  case kDnlInteger:
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value.v.i));
    return text;
  case kDnlString:
    return dnl_GetStringArg(text, sizeof text, value);
  case kDnlDouble:
    std::snprintf(text, sizeof text, "%f", value.v.d);
    return text;
  default:
    return kNotValid;
  }
}

void FPutS(int n) {
  dnl_CheckArgCount(n, 2);
  DnlStream *s = Stream(n, 2);
  std::string text = ValueText(Arg(n, 1));
  WriteText(s, text.c_str());
  // Returns the length of the text, whereas FPrintF returns what WriteText gave.
  dnl_ReturnInt(n, static_cast<int32_t>(text.size()));
}

void FPrintF(int n) {
  dnl_CheckArgCount(n, 3);
  DnlStream *s = Stream(n, 1);
  std::string text = FormatValue(Position(n, 2), Arg(n, 2), Arg(n, 3));
  dnl_ReturnInt(n, WriteText(s, text.c_str()));
}

void FGetS(int n) {
  dnl_CheckArgCount(n, 2);
  int32_t count = Int(n, 1);
  DnlStream *s = Stream(n, 2);
  char line[6000] = {};
  FILE *f = FileOf(s);
  // A longer request reads what the buffer holds; nothing read gives an empty string.
  int size = count > static_cast<int32_t>(sizeof line) ? static_cast<int>(sizeof line) : count;
  // fgets reads at most size - 1 characters, so a count of 80 gets up to 79. A count of 1 or less
  // reads nothing. The rest of a longer line stays for the next call.
  if (f && size > 1 && !std::fgets(line, size, f))
    line[0] = '\0';
  size_t length = std::strlen(line);
  // The line end is removed, so an empty line and the end of the file both give an empty string;
  // FEof tells them apart.
  if (length && line[length - 1] == '\n')
    line[length - 1] = '\0';
  dnl_ReturnCell(n, StringCell(line));
}

void FEof(int n) {
  dnl_CheckArgCount(n, 1);
  FILE *f = FileOf(Stream(n, 1));
  // feof turns true after a read has run into the end, not when the last byte has been read.
  dnl_ReturnInt(n, f && std::feof(f) ? 16 : 0);
}

// ---- Binary files: handles 1 to 8 name the streams OpenBinFile opened.

std::array<BinStream *, corvex::kMaxStreams> g_binary{};

BinStream *BinaryStream(int32_t handle) {
  // Handle 1 is slot 0. A handle out of range and one whose slot is empty both give null, so the
  // builtins below need a single test.
  if (handle < 1 || handle > corvex::kMaxStreams)
    return nullptr;
  return g_binary[static_cast<size_t>(handle - 1)];
}

BinStream *HandleArg(int n) { return BinaryStream(Int(n, 1)); }

void OpenBinFile(int n) {
  dnl_CheckArgCount(n, 2);
  char name[256], mode[10];
  String(n, 1, name, sizeof name);
  String(n, 2, mode, sizeof mode);
  bool writing = mode[0] == 'w' || mode[0] == 'W';
  char path[corvex::kPathLen];
  uint32_t bits = 0;
  int64_t size = 0;
  int found = path_FindFile(name, path, writing ? 0 : 1, &bits, &size);
  DnlHostRegisters &x = dnl_Registers();
  // The path, attribute bits and size go into the registers before the open is tried, so they are
  // set even when the handle returned is 0.
  dnl_SetRegisterString(1, path);
  x.i[1] = static_cast<int32_t>(bits);
  // The register has 32 bits: a file of 3000000000 bytes reports 2147483647.
  x.i[2] = static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
  // One past the last slot means that no slot is free.
  size_t slot = g_binary.size();
  for (size_t k = 0; k < g_binary.size(); ++k)
    if (!g_binary[k]) {
      slot = k;
      break;
    }
  BinStream *s = nullptr;
  // Tested before the delete below, so that a full table does not cost the macro its existing
  // file.
  if (slot < g_binary.size() && path[0]) {
    if (writing) {
      int32_t error = 0;
      file_Delete(path);
      file_Create(path, &error);
      if (!error)
        s = stream_Open(path, "wb");
    } else if (found) {
      s = stream_Open(path, "rb");
    }
  }
  if (!s) {
    dnl_ReturnInt(n, 0);
    return;
  }
  g_binary[slot] = s;
  dnl_ReturnInt(n, static_cast<int32_t>(slot + 1));
}

void CloseBinFile(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t handle = Int(n, 1);
  if (BinStream *s = BinaryStream(handle)) {
    stream_Close(s);
    // Emptying the slot makes the handle free for the next open and keeps a second close from
    // reaching the closed stream.
    g_binary[static_cast<size_t>(handle - 1)] = nullptr;
  }
  dnl_ReturnInt(n, 0);
}

void PutBinStr(int n) {
  dnl_CheckArgCount(n, 2);
  BinStream *s = HandleArg(n);
  char text[kText];
  String(n, 2, text, sizeof text);
  size_t length = std::strlen(text);
  if (!s) {
    dnl_ReturnInt(n, 0);
    return;
  }
  corvex::io::PutBytes(s, text, length);
  dnl_ReturnInt(n, static_cast<int32_t>(length));
}

void GetBinStr(int n) {
  dnl_CheckArgCount(n, 2);
  BinStream *s = HandleArg(n);
  int32_t count = Int(n, 2);
  // Must come before the store at bytes[count]; 2999 is the last index of the buffer.
  if (count < 0 || count > 2999)
    dnl_ArgRangeError(2);
  char bytes[kText] = {};
  if (s)
    corvex::io::GetBytes(s, bytes, static_cast<size_t>(count));
  // The string ends at the first zero byte, so binary data with zeros in it comes back shorter
  // than count.
  bytes[count] = '\0';
  dnl_ReturnCell(n, StringCell(bytes));
}

template <class T> void PutBin(int n) {
  dnl_CheckArgCount(n, 2);
  BinStream *s = HandleArg(n);
  // Narrowing keeps the low bits: 300 is written as the byte 44. The 16-bit and 32-bit forms
  // return the value as stored, the byte form returns 0.
  T value = static_cast<T>(static_cast<uint32_t>(Int(n, 2)));
  if (!s) {
    dnl_ReturnInt(n, 0);
    return;
  }
  corvex::io::Put<T>(s, value);
  dnl_ReturnInt(n, sizeof(T) == 1 ? 0 : static_cast<int32_t>(value));
}

template <class T> void GetBin(int n) {
  dnl_CheckArgCount(n, 1);
  BinStream *s = HandleArg(n);
  // The value is widened with its sign, so a stored byte 0xFF reads as -1. A bad handle also gives
  // 0, which looks the same as a stored zero.
  dnl_ReturnInt(n, s ? static_cast<int32_t>(corvex::io::Get<T>(s)) : 0);
}

void PutBinDbl(int n) {
  dnl_CheckArgCount(n, 2);
  BinStream *s = HandleArg(n);
  double value = Number(n, 2);
  if (!s) {
    dnl_ReturnDouble(n, 0.0);
    return;
  }
  corvex::io::Put<double>(s, value);
  dnl_ReturnDouble(n, value);
}

void GetBinDbl(int n) {
  dnl_CheckArgCount(n, 1);
  BinStream *s = HandleArg(n);
  dnl_ReturnDouble(n, s ? corvex::io::Get<double>(s) : 0.0);
}

void FSeek(int n) {
  dnl_CheckArgCount(n, 3);
  BinStream *s = HandleArg(n);
  int32_t offset = Int(n, 2);
  int32_t origin = Int(n, 3);
  dnl_ReturnInt(n, s ? stream_Seek(s, offset, origin) : 0);
}

void FTell(int n) {
  dnl_CheckArgCount(n, 1);
  BinStream *s = HandleArg(n);
  dnl_ReturnInt(n, s ? stream_Tell(s) : 0);
}

void RewindBinFile(int n) {
  dnl_CheckArgCount(n, 1);
  if (BinStream *s = HandleArg(n)) {
    stream_Rewind(s);
    // The stream's counter is cleared along with the position, which stream_Rewind is not left to
    // do alone.
    s->counter = 0;
  }
  dnl_ReturnInt(n, 0);
}

void EndOfBinFile(int n) {
  dnl_CheckArgCount(n, 1);
  BinStream *s = HandleArg(n);
  dnl_ReturnInt(n, s ? stream_Eof(s) : 0);
}

// Macro names and the functions behind them. "fseek" and "ftell" take the numeric handles of
// OpenBinFile, whereas "rewind" and "feof" take text streams; the binary counterparts are
// "RewindBinFile" and "EndOfBinFile".
constexpr DnlBuiltinRow kLibraryRows[] = {
    dnl_Row("atoi", AtoI),
    dnl_Row("itoa", ItoA),
    dnl_Row("atof", AtoF),
    dnl_Row("abs", Abs),
    dnl_Row("fabs", FAbs),
    dnl_Row("int", IntOf),
    dnl_Row("ceil", Unary<Ceil>),
    dnl_Row("floor", Unary<Floor>),
    dnl_Row("fmod", Binary<FMod>),
    dnl_Row("strlwr", ChangeCase<false>),
    dnl_Row("strupr", ChangeCase<true>),
    dnl_Row("strlen", StrLen),
    dnl_Row("strcmp", StrCmp),
    dnl_Row("strncmp", StrNCmp),
    dnl_Row("strstr", StrStr),
    dnl_Row("strtok", StrTok),
    dnl_Row("strcpy", StrCpy),
    dnl_Row("sprintf", SPrintF),
    dnl_Row("sscanf", SScanF),
    dnl_Row("access", Access),
    dnl_Row("unlink", Unlink),
    dnl_Row("rewind", Rewind),
    dnl_Row("fputs", FPutS),
    dnl_Row("fprintf", FPrintF),
    dnl_Row("fgets", FGetS),
    dnl_Row("feof", FEof),
    dnl_Row("log", Unary<Log>),
    dnl_Row("log10", Unary<Log10>),
    dnl_Row("pow", Binary<Pow>),
    dnl_Row("hypot", Binary<Hypot>),
    dnl_Row("sqrt", Sqrt),
    dnl_Row("OpenBinFile", OpenBinFile),
    dnl_Row("PutBinStr", PutBinStr),
    dnl_Row("GetBinStr", GetBinStr),
    dnl_Row("PutBinChar", PutBin<int8_t>),
    dnl_Row("GetBinChar", GetBin<int8_t>),
    dnl_Row("PutBinInt", PutBin<int32_t>),
    dnl_Row("GetBinInt", GetBin<int32_t>),
    dnl_Row("PutBinShort", PutBin<int16_t>),
    dnl_Row("GetBinShort", GetBin<int16_t>),
    dnl_Row("PutBinDbl", PutBinDbl),
    dnl_Row("GetBinDbl", GetBinDbl),
    dnl_Row("CloseBinFile", CloseBinFile),
    dnl_Row("fseek", FSeek),
    dnl_Row("ftell", FTell),
    dnl_Row("RewindBinFile", RewindBinFile),
    dnl_Row("EndOfBinFile", EndOfBinFile),
    dnl_Row("splitpath", SplitPath),
    dnl_Row("makepath", MakePath),
};
} // namespace

DnlBuiltinTable dnl_LibraryBuiltins() { return kLibraryRows; }

void dnl_RegisterLibraryBuiltins() { dnl_RegisterTable(dnl_LibraryBuiltins()); }

void dnl_CloseBinaryFiles() {
  // The loop variable is a reference to the slot, so the null reaches the table. Handles a macro
  // still holds then resolve to null, and a second call finds nothing to close.
  for (BinStream *&s : g_binary) {
    if (s)
      stream_Close(s);
    s = nullptr;
  }
}
