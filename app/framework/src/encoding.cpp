/*
 * Converts between the bytes of a file kept in UTF-8 or Windows-1252 and UTF-32 code points, and
 * builds case folding and mask matching on that. DecodeText takes any bytes: what is not
 * well-formed UTF-8 is read byte by byte as Windows-1252. EncodeText goes the other way, writes
 * "?" for what the encoding cannot hold and reports the first such character, which EncodeOrRefuse
 * shows to the user.
 */
#include <quillary/encoding.h>

#include <quillary/cp1252.h>

#include <platform/messages.h>
#include <regex/regex.h>

#include <vector>

namespace quillary {
namespace {

// The code point of the well-formed UTF-8 character at the start of `text` and its length;
// length 0 when there is none.
char32_t Utf8At(std::string_view text, size_t &length) {
  length = 0;
  // The text must not be empty, as byte 0 is read before any size check. The cast keeps bytes from
  // 0x80 up from turning negative where char is signed.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t n = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte leads begin at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < n) {
    return 0;
  }
  for (size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return 0;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // The least value refuses overlong forms: E0 80 80 decodes to 0, which is below 0x800.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  length = n;
  return code;
}

void AppendUtf8(char32_t code, std::string &out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The small letter of a capital; other characters as they are.
char32_t FoldCharacter(char32_t c) {
  // 0xD7, the multiplication sign, lies among the capitals but has no small letter.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
    return c + 0x20;
  }
  if (c < 0x100) {
    return c;
  }
  // This has to come before the even-number rule below, which would turn 0x130 into 0x131.
  if (c == 0x130) {
    return 'i'; // capital I with dot
  }
  if (c == 0x178) {
    return 0xFF;
  }
  if (c == 0x1E9E) {
    return 0xDF; // capital sharp s
  }
  // Latin Extended-A: capital and small letter side by side.
  if ((c <= 0x137 && c % 2 == 0) || (c >= 0x14A && c <= 0x177 && c % 2 == 0) ||
      (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1)) {
    return c + 1;
  }
  switch (c) { // Greek capitals with tonos
  case 0x386:
    return 0x3AC;
  case 0x388:
  case 0x389:
  case 0x38A:
    return c + 37;
  case 0x38C:
    return 0x3CC;
  case 0x38E:
  case 0x38F:
    return c + 63;
  default:
    break;
  }
  // 0x3A2 is unassigned, and adding 0x20 would make it 0x3C2, the final sigma.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
    return c + 0x20;
  }
  if (c >= 0x400 && c <= 0x40F) {
    return c + 0x50;
  }
  if (c >= 0x410 && c <= 0x42F) {
    return c + 0x20;
  }
  return c;
}

} // namespace

// Windows-1252 folds byte for byte, so the length stays the same. UTF-8 goes through code points
// and may change length: a stray byte comes out as a full UTF-8 character.
std::string FoldText(std::string_view text, QBTextEncoding encoding) {
  std::string out;
  out.reserve(text.size());
  if (encoding == QBTextEncoding::Cp1252) {
    for (const char c : text) {
      out += static_cast<char>(Cp1252Fold(static_cast<unsigned char>(c)));
    }
    return out;
  }
  for (const char32_t c : DecodeText(text, encoding)) {
    AppendUtf8(FoldCharacter(c), out);
  }
  return out;
}

bool MaskExpression(std::string_view mask, QBTextEncoding encoding, std::string &expression,
                    int limit) {
  const std::string text(mask);
  // The extra zeroed byte still ends the string when the conversion fills all of the limit, which
  // must not be negative.
  std::vector<char> buffer(static_cast<size_t>(limit) + 1);
  const char *stop = Mask2RegExp(text.c_str(), buffer.data(), limit, 0, nullptr);
  expression = buffer.data();
  // The mask was converted whole only if the converter stopped at its very end.
  bool whole = stop == text.c_str() + text.size();
  if (encoding != QBTextEncoding::Utf8) {
    return whole;
  }
  // A lone "." (a "?" of the mask) becomes a lead byte and its continuation bytes.
  std::string wide;
  for (size_t i = 0; i < expression.size(); ++i) {
    // An escaped pair is copied together, so the dot of "\." stays a literal dot.
    if (expression[i] == '\\' && i + 1 < expression.size()) {
      // The i++ steps over the backslash and the loop's own step over the character after it.
      wide += expression.substr(i++, 2);
    } else if (expression[i] == '.' && (i + 1 == expression.size() || expression[i + 1] != '*')) {
      // Without this a dot would match one byte, and "a.b" would miss "a", C3 A9, "b". A dot
      // before "*" is left alone, since it already runs over any number of bytes.
      wide += "[^\x80-\xBF][\x80-\xBF]*";
    } else {
      wide += expression[i];
    }
  }
  expression = std::move(wide);
  return whole;
}

std::u32string DecodeText(std::string_view text, QBTextEncoding encoding) {
  std::u32string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t length = 0;
    const char32_t code = encoding == QBTextEncoding::Utf8 ? Utf8At(text, length) : 0;
    if (length == 0) {
      // A zero length, not a zero code, means failure, because a NUL byte is a valid character. A
      // lone E9 becomes U+00E9, and taking one byte here keeps the loop moving.
      out += Cp1252ToUnicode(static_cast<unsigned char>(text.front()));
      length = 1;
    } else {
      out += code;
    }
    text.remove_prefix(length);
  }
  return out;
}

bool EncodeText(std::u32string_view text, QBTextEncoding encoding, std::string &out,
                char32_t *unheld) {
  out.clear();
  bool held = true;
  for (const char32_t code : text) {
    const bool valid = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (encoding == QBTextEncoding::Utf8 && valid) {
      AppendUtf8(code, out);
      continue;
    }
    const int byte = encoding == QBTextEncoding::Cp1252 ? UnicodeToCp1252(code) : -1;
    if (byte >= 0) {
      out += static_cast<char>(byte);
      continue;
    }
    // Only the first character that fails is reported; the caller's variable is untouched when
    // everything fits.
    if (held && unheld) {
      *unheld = code;
    }
    held = false;
    out += '?';
  }
  return held;
}

std::string UnheldMessage(char32_t character, QBTextEncoding encoding) {
  std::string shown;
  // The character is shown in UTF-8 whatever the file's encoding, which by then has failed to hold
  // it.
  EncodeText(std::u32string_view(&character, 1), QBTextEncoding::Utf8, shown);
  const char *kept = encoding == QBTextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
  return "\"" + shown + "\" cannot be written to this file: its text is " + kept +
         ", which has no such character.";
}

// After a refusal the output still holds the text with its "?" marks, so the caller must go by the
// result and not by the output.
bool EncodeOrRefuse(std::u32string_view text, QBTextEncoding encoding, std::string &out) {
  char32_t unheld = 0;
  if (EncodeText(text, encoding, out, &unheld)) {
    return true;
  }
  platform::ShowMessage(UnheldMessage(unheld, encoding), platform::MessageButtons::Ok,
                        platform::MessageIcon::Warning);
  return false;
}

} // namespace quillary
