// A document plug-in's menu, toolbar and accelerator tables for tests: as one text that a
// fixture file can hold, and as the list of command ids they name.
#pragma once

#include <quillary/document.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillary_testing {

inline std::string Escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

inline void ListMenu(const std::vector<QBMenuEntry> &entries, int depth, std::ostringstream &out) {
  for (const QBMenuEntry &e : entries) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ');
    if (!e.items.empty()) {
      out << "popup " << e.id << ' ' << Escaped(e.text) << '\n';
      ListMenu(e.items, depth + 1, out);
    } else if (e.id == 0 && e.text.empty()) {
      out << "-\n";
    } else {
      out << e.id << ' ' << Escaped(e.text) << '\n';
    }
  }
}

// The whole resource set, one line an entry: popups with their items indented below them,
// "-" for a separator, then the toolbar's buttons and the accelerators.
inline std::string ResourceTree(const QBResourceSet &set) {
  std::ostringstream out;
  out << "menu\n";
  ListMenu(set.menu, 1, out);
  out << "toolbar\n";
  for (const QBToolbarButton &b : set.toolbar) {
    if (b.id == 0 && b.text.empty()) {
      out << "  -\n";
    } else {
      out << "  " << b.id << ' ' << b.text << '\n';
    }
  }
  out << "accelerators\n";
  for (const QBAccelerator &a : set.accelerators) {
    out << "  " << a.id << ' ' << a.keys << '\n';
  }
  return out.str();
}

// The file's text; empty when it cannot be read.
inline std::string FixtureText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The set's tree against the one a fixture file holds.
inline void ExpectResourceTree(const QBResourceSet &set, const std::string &fixturePath) {
  EXPECT_EQ(ResourceTree(set), FixtureText(fixturePath)) << fixturePath;
}

inline void CollectMenuIds(const std::vector<QBMenuEntry> &entries, std::vector<int> &ids) {
  for (const QBMenuEntry &e : entries) {
    if (e.id) {
      ids.push_back(e.id);
    }
    CollectMenuIds(e.items, ids);
  }
}

// Every command id of the menu, popups' items included, in menu order.
inline std::vector<int> MenuIds(const std::vector<QBMenuEntry> &entries) {
  std::vector<int> ids;
  CollectMenuIds(entries, ids);
  return ids;
}

inline std::vector<int> ToolbarIds(const QBResourceSet &set) {
  std::vector<int> ids;
  for (const QBToolbarButton &b : set.toolbar) {
    ids.push_back(b.id);
  }
  return ids;
}

} // namespace quillary_testing
