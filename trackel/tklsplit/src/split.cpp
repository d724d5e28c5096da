/*
 * Splits a single-file TKL set into one file per distinct marker line, each named by the input
 * path without its .tkl ending, followed by the marker. Run reads the whole input and hands its
 * lines in order to a Splitter, which gathers the contents in memory; output files are opened only
 * after the last line. The status is 0 when done, 1 for wrong usage and 2 when a file cannot be
 * read or written.
 */
#include "split.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace tklsplit {
namespace {

bool EndsWithTkl(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view end = path.substr(path.size() - 4);
  const auto is = [](char c, char lower) { return c == lower || c == lower - 'a' + 'A'; };
  return end[0] == '.' && is(end[1], 't') && is(end[2], 'k') && is(end[3], 'l');
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// ".are" as the whole line, or "#k.are" (k 1 to 7) at its start.
bool IsMarker(std::string_view line) {
  // The bare marker must be the whole line, while a numbered one may carry a tail: \".are x\" is
  // content, but \"#3.are x\" opens a file.
  if (line == ".are") return true;
  return line.size() >= 6 && line[0] == '#' && line[1] >= '1' && line[1] <= '7' && line.substr(2, 4) == ".are";
}

struct Output {
  std::string name;     // the marker, the end of the file's name
  std::string content;  // its lines, each ended by CR LF
};

class Splitter {
 public:
  explicit Splitter(std::ostream& err) : err_(err) {}

  void Line(std::string_view line, std::size_t number) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsMarker(line)) {
      Marker(line, number);
      return;
    }
    if (current_ == kNone) {
      if (!Blank(line)) err_ << "tklsplit: line " << number << " comes before the first marker and is dropped\n";
      return;
    }
    std::string& content = outputs_[current_].content;
    content.append(line);
    content += "\r\n";
  }

  const std::vector<Output>& Outputs() const { return outputs_; }

 private:
  // A marker opens its file: a new one, or one named before, emptied again.
  void Marker(std::string_view line, std::size_t number) {
    std::string_view name = line;
    // Only numbered markers can be longer than six characters. \"#2.are/x\" is cut to \"#2.are\";
    // the explicit length 2 keeps the NUL in the search set.
    if (name.size() > 6 && name.substr(6).find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      name = name.substr(0, 6);  // the tail would leave the folder
      err_ << "tklsplit: line " << number << ": the marker's tail is not part of a file name; \"" << name
           << "\" is used\n";
    }
    // The member itself is the loop index. If no name matches, it ends at the old size, which is
    // the index of the output added after the loop.
    for (current_ = 0; current_ < outputs_.size(); ++current_) {
      if (outputs_[current_].name == name) {
        outputs_[current_].content.clear();
        return;
      }
    }
    outputs_.push_back({std::string(name), {}});
  }

  std::ostream& err_;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<Output> outputs_;
  std::size_t current_ = kNone;  // the output that takes the lines
};

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: tklsplit FILE.tkl\n";
    return 1;
  }
  const std::string& input = args[0];
  // Another ending is not an error: nothing is read or written.
  if (!EndsWithTkl(input)) return 0;
  const std::string base = input.substr(0, input.size() - 4);

  std::string data;
  std::string error;
  if (platform::ReadWholeFile(input, data, &error) != platform::ReadResult::Ok) {
    err << "tklsplit: " << error << "\n";
    return 2;
  }

  Splitter splitter(err);
  std::size_t number = 0;
  for (std::size_t start = 0; start < data.size();) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    splitter.Line(std::string_view(data).substr(start, end - start), ++number);
    // Without a final line feed, end is the data size and this step passes it, ending the loop;
    // with one, no extra empty line is made.
    start = end + 1;
  }

  int status = 0;
  for (const Output& output : splitter.Outputs()) {
    const std::string path = base + output.name;
    platform::AtomicFile file;
    std::string why;
    if (!file.Open(path)) {
      why = "cannot create " + path;
    } else if (!file.Append(output.content) || !file.Commit(&why)) {
      if (why.empty()) why = "cannot write " + path;
    } else {
      continue;
    }
    err << "tklsplit: " << why << "\n";
    // The loop goes on, so one failed file does not keep the others from being written.
    status = 2;
  }
  return status;
}

}  // namespace tklsplit
