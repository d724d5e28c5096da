// The TKL reader: a scanner of label lines and marker characters, and a
// parser of the eight sections of the single-file form.

#include <array>
#include <charconv>
#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/messages.h"
#include "tessik.h"
#include "text.h"

namespace {

using tessik::StoreText;

// Decimals of the last value read per label, kept for the whole process:
// a label missing from a file keeps the count of an earlier read.
std::array<int32_t, 89> g_decimals{};
std::mutex g_readMutex;

bool IsTextLabel(int label) { return label == 0 || label == 4 || label == 15 || label == 86 || label == 88; }

bool IsNumberLabel(int label) {
  switch (label) {
    case 37: case 38: case 39: case 44: case 64: case 80:
    case 81: case 82: case 83: case 84: case 85: case 87: return true;
    default: return false;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrintable(char c) { return c >= 32 && c <= 126; }

struct Token {
  enum Kind { End, Char, Label } kind = End;
  char c = 0;
  int label = -1;
  double number = 0.0;
  std::string text;
  int line = 1;
  std::size_t lineStart = 0;
};

class Scanner {
 public:
  explicit Scanner(std::string_view data) : data_(data) {}

  Token Next() {
    for (;;) {
      if (pos_ >= data_.size()) return Make(Token::End);
      const char c = data_[pos_];
      if (c == '\n') {
        ++pos_;
        ++line_;
        lineStart_ = pos_;
        atLineStart_ = true;
        continue;
      }
      if (LineEndAt(pos_)) {  // the CR of a CR LF
        ++pos_;
        continue;
      }
      if (atLineStart_) {
        atLineStart_ = false;
        Token token;
        if (LabelLine(token)) return token;
      }
      if (c == ' ') {
        ++pos_;
        continue;
      }
      ++pos_;
      Token token = Make(Token::Char);
      token.c = c;
      return token;
    }
  }

 private:
  Token Make(Token::Kind kind) const {
    Token token;
    token.kind = kind;
    token.line = line_;
    token.lineStart = lineStart_;
    return token;
  }

  // A line feed, or a carriage return right before one.
  bool LineEndAt(std::size_t at) const {
    return data_[at] == '\n' || (data_[at] == '\r' && at + 1 < data_.size() && data_[at + 1] == '\n');
  }

  // A label line starting at the current position: the label, "=" and the value.
  bool LabelLine(Token& token) {
    std::size_t p = pos_;
    while (p < data_.size() && IsDigit(data_[p])) ++p;
    if (p == pos_ || p >= data_.size() || data_[p] != '=') return false;
    const std::string_view digits = data_.substr(pos_, p - pos_);
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return false;
    const int label = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    if (!IsTextLabel(label) && !IsNumberLabel(label)) return false;
    pos_ = p + 1;
    token = Make(Token::Label);
    token.label = label;
    const bool good = IsTextLabel(label) ? TextValue(token) : NumberValue(token);
    if (!good) {  // handed to the parser as a stray character
      token.kind = Token::Char;
      token.c = '\0';
    }
    return true;
  }

  // Printable characters up to the end of the line; any other character ends
  // the text and is left for the parser.
  bool TextValue(Token& token) {
    const std::size_t start = pos_;
    while (pos_ < data_.size() && !LineEndAt(pos_) && IsPrintable(data_[pos_])) ++pos_;
    const std::string_view text = data_.substr(start, pos_ - start);
    if (token.label == 15 && text.size() > 15) return false;
    token.text.assign(text.substr(0, tessik::kTextChars));
    return true;
  }

  // [-] digits (-[1-9]digits)* [.digits]. A minus group ends the value, the
  // fraction after it included; the decimals count the fraction's digits.
  bool NumberValue(Token& token) {
    const std::size_t start = pos_;
    std::size_t p = pos_;
    const auto digitsFrom = [&](std::size_t at) {
      while (at < data_.size() && IsDigit(data_[at])) ++at;
      return at;
    };
    if (p < data_.size() && data_[p] == '-') ++p;
    p = digitsFrom(p);
    std::size_t valueEnd = p;
    bool grouped = false;
    while (p + 1 < data_.size() && data_[p] == '-' && data_[p + 1] >= '1' && data_[p + 1] <= '9') {
      p = digitsFrom(p + 2);
      grouped = true;
    }
    std::size_t decimals = 0;
    if (p + 1 < data_.size() && data_[p] == '.' && IsDigit(data_[p + 1])) {
      const std::size_t end = digitsFrom(p + 1);
      decimals = end - (p + 1);
      p = end;
      if (!grouped) valueEnd = p;
    }
    pos_ = p;
    if (token.label != 39) g_decimals[token.label] = decimals > INT32_MAX ? INT32_MAX : static_cast<int32_t>(decimals);

    const std::string_view text = data_.substr(start, valueEnd - start);
    bool anyDigit = false;
    bool integerZero = true;
    bool fraction = false;
    for (const char c : text) {
      if (c == '.') fraction = true;
      if (!IsDigit(c)) continue;
      anyDigit = true;
      if (!fraction && c != '0') integerZero = false;
    }
    token.number = 0.0;
    if (!anyDigit) return true;  // empty, or a lone minus sign
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
      if (!integerZero) return false;  // beyond the range of a double
      value = text[0] == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
      return false;
    }
    token.number = value;
    return true;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
  bool atLineStart_ = true;
};

struct ParseError {
  int line;
  std::size_t lineStart;
};

class Parser {
 public:
  Parser(std::string_view data, TklModel& model) : scanner_(data), model_(model) { Advance(); }

  void File() {
    Marker(0);
    MainSection();
    Marker(1);
    HorizontalSection();
    Marker(2);
    VerticalSection();
    Marker(3);
    TemplateSection();
    for (int side = 0; side < 2; ++side) {
      Marker(4 + side);
      PlacementSection(side);
    }
    for (int side = 0; side < 2; ++side) {
      Marker(6 + side);
      SlopeSection(side);
    }
    if (token_.kind != Token::End) Fail();
  }

 private:
  void Advance() { token_ = scanner_.Next(); }
  [[noreturn]] void Fail() const { throw ParseError{token_.line, token_.lineStart}; }
  bool Is(int label) const { return token_.kind == Token::Label && token_.label == label; }

  double TakeNumber(int label) {
    if (!Is(label)) Fail();
    const double value = token_.number;
    Advance();
    return value;
  }

  std::string TakeText(int label) {
    if (!Is(label)) Fail();
    std::string text = std::move(token_.text);
    Advance();
    return text;
  }

  void Char(char c) {
    if (token_.kind != Token::Char || token_.c != c) Fail();
    Advance();
  }

  void Marker(int section) {
    if (section > 0) {
      Char('#');
      Char(static_cast<char>('0' + section));
    }
    Char('.');
    Char('a');
    Char('r');
    Char('e');
  }

  void SkipName() {
    if (Is(15)) Advance();
  }

  void MainSection() {
    std::string name;
    double interval = 0.0;
    bool header = false;
    if (Is(15)) {
      name = TakeText(15);
      header = true;
    }
    if (Is(82)) {
      interval = TakeNumber(82);
      header = true;
    }
    if (header && !Is(80)) Fail();
    while (Is(80)) {
      if (model_.pcodeCount >= TKL_MAX_PCODES) Fail();
      // The entry being read takes its layers first, its own values when the group ends.
      TklPcode& entry = model_.pcodes[model_.pcodeCount];
      const double station = TakeNumber(80);
      std::string pcode;
      if (Is(4)) pcode = TakeText(4);
      while (Is(86)) {
        if (entry.layerCount >= TKL_MAX_LAYERS) Fail();
        TklLayer layer{};
        StoreText(layer.id, TakeText(86));
        if (Is(0)) StoreText(layer.information, TakeText(0));
        layer.thickness = TakeNumber(87);
        entry.layers[entry.layerCount++] = layer;
      }
      entry.station = station;
      StoreText(entry.pcode, pcode);
      ++model_.pcodeCount;
    }
    StoreText(model_.name, name);
    model_.stationInterval = interval;
  }

  void HorizontalSection() {
    SkipName();
    while (Is(80)) {
      if (model_.horzCount >= TKL_MAX_HORZ) Fail();
      TklHorzPoint row{};
      row.type = 1;
      row.station = TakeNumber(80);
      row.northing = TakeNumber(37);
      row.easting = TakeNumber(38);
      if (Is(64)) {
        row.type = 2;
        row.value = TakeNumber(64);
      } else if (Is(81)) {
        row.type = 3;
        row.value = TakeNumber(81);
      }
      model_.horz[model_.horzCount++] = row;
    }
  }

  void VerticalSection() {
    SkipName();
    while (Is(80)) {
      if (model_.vertCount >= TKL_MAX_VERT) Fail();
      TklVertPoint row{};
      row.type = 4;
      row.station = TakeNumber(80);
      row.elevation = TakeNumber(39);
      bool slope = false;
      if (Is(44)) {
        row.slope = TakeNumber(44);
        slope = true;
      }
      if (Is(64)) {
        row.type = 5;
        row.value = TakeNumber(64);
      } else if (Is(84)) {
        row.type = 6;
        row.value = TakeNumber(84);
      } else if (slope) {
        Fail();
      }
      model_.vert[model_.vertCount++] = row;
    }
  }

  void TemplateSection() {
    SkipName();
    while (Is(88)) {
      if (model_.templateCount >= TKL_MAX_TEMPLATES) Fail();
      // Like a Pcode entry: points first, the name when the group ends.
      TklTemplate& entry = model_.templates[model_.templateCount];
      const std::string name = TakeText(88);
      while (Is(4) || Is(83)) {
        if (entry.pointCount >= TKL_MAX_TEMPLATE_POINTS) Fail();
        TklTemplatePoint point{};
        if (Is(4)) StoreText(point.pcode, TakeText(4));
        point.offset = TakeNumber(83);
        point.verticalOffset = TakeNumber(85);
        if (Is(64)) point.radius = TakeNumber(64);
        entry.points[entry.pointCount++] = point;
      }
      StoreText(entry.name, name);
      ++model_.templateCount;
    }
  }

  void PlacementSection(int side) {
    SkipName();
    int32_t& count = model_.placementCount[side];
    TklPlacement* table = model_.placements + side * TKL_MAX_PER_SIDE;
    while (Is(80)) {
      const double station = TakeNumber(80);
      if (Is(88)) {
        if (count >= TKL_MAX_PER_SIDE) Fail();
        TklPlacement entry{};
        entry.startStation = station;
        entry.kind = 1;
        StoreText(entry.templateName, TakeText(88));
        table[count++] = entry;
      } else if (count > 0) {  // the end station of the side's last placement
        table[count - 1].endStation = station;
        table[count - 1].kind = 2;
      }
    }
  }

  void SlopeSection(int side) {
    SkipName();
    int32_t& count = model_.slopeCount[side];
    TklSlope* table = model_.slopes + side * TKL_MAX_PER_SIDE;
    while (Is(80)) {
      if (count >= TKL_MAX_PER_SIDE) Fail();
      TklSlope entry{};
      entry.station = TakeNumber(80);
      if (Is(44)) {
        entry.slope = TakeNumber(44);
      } else if (Is(83)) {
        entry.offset = TakeNumber(83);
        entry.slope = TakeNumber(44);
      }
      table[count++] = entry;
    }
  }

  Scanner scanner_;
  TklModel& model_;
  Token token_;
};

// "parse error at line N:\n" and the line's first 255 characters (none for
// line 1), cut to 255 characters.
std::string ErrorText(std::string_view data, const ParseError& error) {
  std::string text = "parse error at line " + std::to_string(error.line) + ":\n";
  if (error.line > 1) {
    std::string_view line = data.substr(error.lineStart);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.append(line.substr(0, 255));
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

void Put(int32_t* status, int32_t value) {
  if (status) *status = value;
}

}  // namespace

extern "C" TklModel* TklRead(const char* path, TklDecimals* decimals, int32_t* status) {
  if (!path) {
    Put(status, TKL_CANNOT_OPEN);
    return nullptr;
  }
  const std::lock_guard lock(g_readMutex);
  try {
    auto model = std::make_unique<TklModel>();
    std::string data;
    if (platform::ReadWholeFile(path, data) != platform::ReadResult::Ok) {
      Put(status, TKL_CANNOT_OPEN);
      return nullptr;
    }
    try {
      Parser(data, *model).File();
    } catch (const ParseError& error) {
      platform::Messages().Show(ErrorText(data, error), "Tessik", platform::MessageButtons::Ok,
                                platform::MessageIcon::None);
      Put(status, TKL_PARSE_ERROR);
      return nullptr;
    }
    if (decimals) {
      decimals->slopeDecimals = g_decimals[44];
      decimals->northingDecimals = g_decimals[37];
      decimals->eastingDecimals = g_decimals[38];
      decimals->radiusDecimals = g_decimals[64];
      decimals->stationDecimals = g_decimals[80];
      decimals->spiralDecimals = g_decimals[81];
      decimals->intervalDecimals = g_decimals[82];
      decimals->offsetDecimals = g_decimals[83];
      decimals->thicknessDecimals = g_decimals[87];
    }
    Put(status, TKL_OK);
    return model.release();
  } catch (const std::bad_alloc&) {
    Put(status, TKL_NO_MEMORY);
    return nullptr;
  }
}
