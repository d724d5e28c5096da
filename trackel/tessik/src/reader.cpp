// The TKL reader: a parser of the eight sections of the single-file form
// over the tokens of the label-line scanner.

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/messages.h"
#include "tessik.h"
#include "tessik/label_lines.h"
#include "text.h"

namespace {

using tessik::StoreText;
using tessik::Put;
using tessik::Token;

// Held by TklRead for the whole read, the error message included, so reads run one at a time.
std::mutex g_readMutex;

// Thrown by Parser::Fail and caught in TklRead; it carries the position ParseErrorText needs to
// quote the line.
struct ParseError {
  int line;
  std::size_t lineStart;
};

// A descent parser with one token of lookahead: token_ is the next unread token, and each step
// checks it, uses it and advances. Rows go straight into the model, whose counts serve as append
// positions and must start at zero. A mismatch throws and leaves the model partly filled, so the
// caller has to drop it.
class Parser {
 public:
  // Decimals: per label, the count of the last value read, 0 for a label the file lacks.
  Parser(std::string_view data, TklModel& model, tessik::DecimalCounts& decimals)
      : scanner_(data, decimals), model_(model) {
    // Loads the first token, since every check looks at token_ without reading.
    Advance();
  }

  // The sections have a fixed order and each marker is required, even when its section has no
  // rows. Placements use markers 4 and 5 for sides 0 and 1, slopes 6 and 7.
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
    // Rows a section loop did not accept end up at the next marker check or, after the last
    // section, here.
    if (token_.kind != Token::End) Fail();
  }

 private:
  void Advance() { token_ = scanner_.Next(); }
  // Reports the token that did not fit, not the last one accepted.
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
    // Taken before Advance, which overwrites token_.
    std::string text = std::move(token_.text);
    Advance();
    return text;
  }

  // A label with a bad value arrives as the character '\0', which matches no marker character and
  // so fails here.
  void Char(char c) {
    if (token_.kind != Token::Char || token_.c != c) Fail();
    Advance();
  }

  // Section 0 is just ".are" and section 3 is "#3.are". Each character is its own token, and the
  // scanner skips spaces and line ends between them.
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
    // A name or interval must be followed by at least one Pcode; without either, the section may
    // be empty.
    if (header && !Is(80)) Fail();
    while (Is(80)) {
      // Checked before the reference is taken, as the slot at a full count lies outside the array.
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
        // The information line is optional, but the thickness after it is required: 86, perhaps 0,
        // then 87.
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
      // Label 64 makes the row an arc and 81 a spiral; with neither it stays a line with value 0.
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
        // A slope needs a radius (64) or a parabola value (84) after it. Either of those without a
        // slope is accepted and leaves the slope 0.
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
      // A point may start with its code or directly with its offset, so both labels continue the
      // group.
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
        // Stations 10 and 50 around one template name give a placement from 10 to 50. Another bare
        // station 60 would replace the 50. A bare station before the side's first placement is
        // read and dropped.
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
      // A row is a station alone, a station with a slope, or a station with an offset and then a
      // slope, which is required after an offset.
      if (Is(44)) {
        entry.slope = TakeNumber(44);
      } else if (Is(83)) {
        entry.offset = TakeNumber(83);
        entry.slope = TakeNumber(44);
      }
      table[count++] = entry;
    }
  }

  // Scans a view of the text, so the string given to the parser must outlive it.
  tessik::LabelScanner scanner_;
  TklModel& model_;
  Token token_;
};

}  // namespace

// On success the caller owns the model and frees it with TklFree. On failure the result is null,
// `decimals` is left untouched and `status` tells the reason; both pointers may be null.
extern "C" TklModel* TklRead(const char* path, TklDecimals* decimals, int32_t* status) {
  if (!path) {
    Put(status, TKL_CANNOT_OPEN);
    return nullptr;
  }
  const std::lock_guard lock(g_readMutex);
  try {
    auto model = std::make_unique<TklModel>();
    // Each read counts afresh, so that a file's decimals never come from one read before it.
    tessik::DecimalCounts counts{};
    std::string data;
    if (platform::ReadWholeFile(path, data) != platform::ReadResult::Ok) {
      Put(status, TKL_CANNOT_OPEN);
      return nullptr;
    }
    try {
      Parser(data, *model, counts).File();
    } catch (const ParseError& error) {
      platform::Messages().Show(tessik::ParseErrorText(data, error.line, error.lineStart), "Tessik",
                                platform::MessageButtons::Ok, platform::MessageIcon::None);
      Put(status, TKL_PARSE_ERROR);
      return nullptr;
    }
    if (decimals) {
      // The counts are indexed by label and hold the last value read: 37=12.500 as the last
      // northing gives 3. Label 64 occurs in several sections, so its last use in the file
      // decides.
      decimals->slopeDecimals = counts[44];
      decimals->northingDecimals = counts[37];
      decimals->eastingDecimals = counts[38];
      decimals->radiusDecimals = counts[64];
      decimals->stationDecimals = counts[80];
      decimals->spiralDecimals = counts[81];
      decimals->intervalDecimals = counts[82];
      decimals->offsetDecimals = counts[83];
      decimals->thicknessDecimals = counts[87];
    }
    Put(status, TKL_OK);
    return model.release();
  } catch (const std::bad_alloc&) {
    // Covers the model, the file text and the parser's strings; the unique_ptr has already freed
    // the model by then.
    Put(status, TKL_NO_MEMORY);
    return nullptr;
  }
}
