// The ALN reader: the label-line scanner of the TKL files under a grammar of
// its own. Elements are collected on a stack as their pieces complete and
// moved into a new model once the whole file has parsed.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/messages.h"
#include "stack/stack.h"
#include "tessik/label_lines.h"
#include "vistrel.h"

namespace {

using tessik::Put;
using tessik::Token;

std::mutex g_readMutex;

struct ParseError {
  int line;
  std::size_t lineStart;
};
struct NoMemory {};

struct FreeElement {
  void operator()(AlnElement* element) const { std::free(element); }
};
using Element = std::unique_ptr<AlnElement, FreeElement>;

// Owns the stack and whatever is still on it.
class ElementStack {
 public:
  ElementStack() : stack_(Stack_Create()) {}
  ~ElementStack() {
    if (!stack_) return;
    while (Stack_Count(stack_) > 0) std::free(Stack_Pop(stack_));
    Stack_Destroy(stack_);
  }
  ElementStack(const ElementStack&) = delete;
  ElementStack& operator=(const ElementStack&) = delete;

  bool Made() const { return stack_ != nullptr; }
  void Push(Element element) {
    if (!element) return;
    if (!Stack_Push(stack_, element.get())) throw NoMemory{};
    element.release();
  }
  int Count() const { return Stack_Count(stack_); }
  Element Pop() { return Element(static_cast<AlnElement*>(Stack_Pop(stack_))); }

 private:
  Stack* stack_;
};

Element NewElement(int32_t type) {
  Element element(static_cast<AlnElement*>(std::calloc(1, sizeof(AlnElement))));
  if (!element) throw NoMemory{};
  element->type = type;
  return element;
}

// file = [15 name] [82 interval] (83 offset)* element+
// element = 80 station, 37 northing, 38 easting, [64 radius | 81 parameter]
class Parser {
 public:
  // Decimals: per label, the count of the last value read, 0 for a label the file lacks.
  Parser(std::string_view data, ElementStack& stack, tessik::DecimalCounts& decimals)
      : scanner_(data, decimals), stack_(stack) {
    Advance();
  }

  void File() {
    Element name;
    if (Is(15)) {
      if (token_.text.empty()) Fail(token_);  // a name has 1 to 15 characters
      const std::string text = TakeText(15);
      name = NewElement(ALN_NAME);
      std::memcpy(name->name, text.data(), text.size());
    }
    Element interval;
    if (Is(82)) {
      interval = NewElement(ALN_STA_INTERVAL);
      interval->value = TakeNumber(82);
    }
    stack_.Push(std::move(name));
    stack_.Push(std::move(interval));
    while (Is(83)) {
      Element offset = NewElement(ALN_CL_OFFSET);
      offset->value = TakeNumber(83);
      stack_.Push(std::move(offset));
    }
    do {
      AlignmentElement();
    } while (Is(80));
    if (token_.kind != Token::End) Fail(token_);
  }

 private:
  void Advance() { token_ = scanner_.Next(); }
  [[noreturn]] static void Fail(const Token& at) { throw ParseError{at.line, at.lineStart}; }
  bool Is(int label) const { return token_.kind == Token::Label && token_.label == label; }

  double TakeNumber(int label) {
    if (!Is(label)) Fail(token_);
    const double value = token_.number;
    Advance();
    return value;
  }

  std::string TakeText(int label) {
    if (!Is(label)) Fail(token_);
    std::string text = std::move(token_.text);
    Advance();
    return text;
  }

  void AlignmentElement() {
    Element element = NewElement(ALN_LINE);
    element->value = TakeNumber(80);
    element->northing = TakeNumber(37);
    element->easting = TakeNumber(38);
    if (Is(64)) {
      element->type = ALN_ARC;
      element->curveValue = TakeNumber(64);
    } else if (Is(81)) {
      element->type = ALN_SPIRAL;
      element->curveValue = TakeNumber(81);
    }
    stack_.Push(std::move(element));
  }

  tessik::LabelScanner scanner_;
  ElementStack& stack_;
  Token token_;
};

}  // namespace

extern "C" AlnModel* AlnRead(const char* path, TklDecimals* decimals, int32_t* status) {
  const std::lock_guard lock(g_readMutex);
  try {
    ElementStack stack;
    if (!stack.Made()) {
      Put(status, ALN_NO_MEMORY);
      return nullptr;
    }
    // Each read counts afresh, so that a file's decimals never come from one read before it.
    tessik::DecimalCounts counts{};
    std::string data;
    if (!path || platform::ReadWholeFile(path, data) != platform::ReadResult::Ok) {
      Put(status, ALN_CANNOT_OPEN);
      return nullptr;
    }
    try {
      Parser(data, stack, counts).File();
    } catch (const ParseError& error) {
      platform::Messages().Show(tessik::ParseErrorText(data, error.line, error.lineStart), "Vistrel",
                                platform::MessageButtons::Ok, platform::MessageIcon::None);
      Put(status, ALN_PARSE_ERROR);
      return nullptr;
    }
    const int count = stack.Count();
    if (count == 0) {
      Put(status, ALN_PARSE_ERROR);
      return nullptr;
    }
    AlnModel* model = AlnAlloc(count);
    if (!model) {
      Put(status, ALN_NO_MEMORY);
      return nullptr;
    }
    // Popped last first; each goes to the front, which restores the file order.
    for (int i = 0; i < count; ++i) {
      Element element = stack.Pop();
      if (!Aln_InsertElement(model, element.get(), 0)) {
        AlnFree(model);
        Put(status, ALN_NO_MEMORY);
        return nullptr;
      }
      element.release();
    }
    if (decimals) {
      decimals->stationDecimals = counts[80];
      decimals->northingDecimals = counts[37];
      decimals->eastingDecimals = counts[38];
      decimals->radiusDecimals = counts[64];
      decimals->spiralDecimals = counts[81];
      decimals->intervalDecimals = counts[82];
      decimals->offsetDecimals = counts[83];
    }
    Put(status, ALN_OK);
    return model;
  } catch (const NoMemory&) {
    Put(status, ALN_NO_MEMORY);
  } catch (const std::bad_alloc&) {
    Put(status, ALN_NO_MEMORY);
  }
  return nullptr;
}
