// A small regular-expression engine: the expression compiles to a list of
// atoms (each optionally repeated) that a state-set simulation runs over the
// text in one pass, so a search takes time proportional to text length times
// pattern size and never backtracks.
#include "regex/regex.h"

#include <bitset>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

struct Atom {
  std::bitset<256> set;  // the bytes this atom accepts
  bool repeat = false;   // "*": zero or more
};

struct Program {
  std::vector<Atom> atoms;
  bool anchorStart = false;
  bool anchorEnd = false;
};

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

void AddByte(std::bitset<256>& set, unsigned char c, bool ignoreCase) {
  set.set(c);
  if (ignoreCase) {
    set.set(static_cast<unsigned char>(std::tolower(c)));
    set.set(static_cast<unsigned char>(std::toupper(c)));
  }
}

int Compile(const char* p, bool ignoreCase, Program& prog) {
  if (*p == '^') {
    prog.anchorStart = true;
    ++p;
  }
  while (*p) {
    if (p[0] == '$' && p[1] == '\0') {
      prog.anchorEnd = true;
      break;
    }
    if (*p == '*' && !prog.atoms.empty()) {
      prog.atoms.back().repeat = true;
      ++p;
      continue;
    }
    Atom atom;
    if (*p == '.') {
      atom.set.set();
      ++p;
    } else if (*p == '[') {
      ++p;
      bool negate = false;
      if (*p == '^') {
        negate = true;
        ++p;
      }
      bool first = true;
      while (*p && (first || *p != ']')) {
        first = false;
        unsigned char lo = Byte(*p++);
        if (p[0] == '-' && p[1] && p[1] != ']') {
          unsigned char hi = Byte(p[1]);
          p += 2;
          for (unsigned c = lo; c <= hi; ++c)
            AddByte(atom.set, static_cast<unsigned char>(c), ignoreCase);
        } else {
          AddByte(atom.set, lo, ignoreCase);
        }
      }
      if (*p != ']')
        return REGX_BADBRACKET;
      ++p;
      if (negate)
        atom.set.flip();
    } else if (*p == '\\') {
      if (p[1] == '\0')
        return REGX_BADESCAPE;
      AddByte(atom.set, Byte(p[1]), ignoreCase);
      p += 2;
    } else {
      AddByte(atom.set, Byte(*p), ignoreCase);
      ++p;
    }
    prog.atoms.push_back(atom);
  }
  return REGX_OK;
}

constexpr long kNone = -1;

// Marks state i, and every state reached from it by skipping repeated atoms,
// with the match start `start` unless they already hold an earlier one.
void Close(const Program& prog, std::vector<long>& states, std::size_t i, long start) {
  for (; i <= prog.atoms.size(); ++i) {
    if (states[i] == kNone || states[i] > start)
      states[i] = start;
    if (i == prog.atoms.size() || !prog.atoms[i].repeat)
      break;
  }
}

// One pass over the text. Every state keeps the earliest start that reaches
// it; the later start can never give a match further left, and both would end
// alike. Answers false when there is no match.
bool Search(const Program& prog, const unsigned char* text, long length, long& matchStart,
            long& matchEnd) {
  const std::size_t accept = prog.atoms.size();
  std::vector<long> current(accept + 1, kNone), next(accept + 1, kNone);
  matchStart = kNone;
  matchEnd = kNone;
  for (long pos = 0;; ++pos) {
    if (matchStart == kNone && (!prog.anchorStart || pos == 0))
      Close(prog, current, 0, pos);
    const long s = current[accept];
    if (s != kNone && (!prog.anchorEnd || pos == length) &&
        (matchStart == kNone || s < matchStart || (s == matchStart && pos > matchEnd))) {
      matchStart = s;
      matchEnd = pos;
    }
    if (pos == length)
      break;
    std::fill(next.begin(), next.end(), kNone);
    bool alive = false;
    for (std::size_t i = 0; i < accept; ++i) {
      const long start = current[i];
      if (start == kNone || (matchStart != kNone && start > matchStart) ||
          !prog.atoms[i].set.test(text[pos]))
        continue;
      alive = true;
      if (prog.atoms[i].repeat)
        Close(prog, next, i, start);
      Close(prog, next, i + 1, start);
    }
    if (!alive && (matchStart != kNone || prog.anchorStart))
      break;
    current.swap(next);
  }
  return matchStart != kNone;
}

}  // namespace

extern "C" {

REGEX_API int RegComp(RegExp* expr, const char* pattern, int flags) {
  if (!expr || !pattern)
    return REGX_BADARGS;
  expr->program = nullptr;
  expr->flags = flags;
  try {
    auto prog = std::make_unique<Program>();
    int rc = Compile(pattern, (flags & REGX_IGNORECASE) != 0, *prog);
    if (rc != REGX_OK)
      return rc;
    expr->program = prog.release();
    return REGX_OK;
  } catch (const std::bad_alloc&) {
    return REGX_NOMEMORY;
  }
}

REGEX_API int RegExec(const RegExp* expr, const char* text, int nmatch, RegMatch* match, int) {
  if (!expr || !expr->program || !text)
    return REGX_BADARGS;
  const Program& prog = *static_cast<const Program*>(expr->program);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const long length = static_cast<long>(std::strlen(text));
  try {
    long start = 0, end = 0;
    if (!Search(prog, bytes, length, start, end))
      return REGX_NOMATCH;
    for (int i = 0; match && i < nmatch; ++i)
      match[i] = i == 0 ? RegMatch{start, end} : RegMatch{-1, -1};
    return REGX_OK;
  } catch (const std::bad_alloc&) {
    return REGX_NOMEMORY;
  }
}

REGEX_API void RegFree(RegExp* expr) {
  if (!expr)
    return;
  std::unique_ptr<Program> prog(static_cast<Program*>(expr->program));
  expr->program = nullptr;
}

REGEX_API const char* Mask2RegExp(const char* mask, char* out, int size, int, int* inverted) {
  if (inverted)
    *inverted = 0;
  if (!mask)
    return nullptr;
  if (!out || size < 1)
    return mask;
  // The expression needs "^", "$" and the terminator besides the pieces.
  if (size < 3) {
    out[0] = '\0';
    return mask;
  }
  int used = 0;
  const char* p = mask;
  out[used++] = '^';
  for (; *p; ++p) {
    char piece[3] = {0, 0, 0};
    int n = 0;
    if (*p == '*') {
      piece[0] = '.';
      piece[1] = '*';
      n = 2;
    } else if (*p == '?') {
      piece[0] = '.';
      n = 1;
    } else if (std::strchr(".[]\\^$*", *p)) {
      piece[0] = '\\';
      piece[1] = *p;
      n = 2;
    } else {
      piece[0] = *p;
      n = 1;
    }
    if (used + n + 2 > size)
      break;
    std::memcpy(out + used, piece, static_cast<std::size_t>(n));
    used += n;
  }
  out[used++] = '$';
  out[used] = '\0';
  return p;
}

}  // extern "C"
