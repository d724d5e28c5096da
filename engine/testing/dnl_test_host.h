// A DNL test host: it compiles macro files, runs a macro command or dialog procedure
// through the DN_Dnl exports and serves every request it stops with by recording it (the
// code and the exchange registers changed since the last stop, "246 I1=1 I2=4 S0=Title")
// and answering from a script; it performs no request. The text and status callbacks'
// output of the run is kept beside the requests.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "corvex.h"
#include "testing/fake_host.h"

namespace corvex::testing {

class DnlTestHost {
public:
  // One run's record.
  struct Run {
    int status = -9; // 0 returned, -1 stopped after an error, -2 cannot run
    int32_t ret = 0;
    std::vector<std::string> requests;
    std::vector<std::string> texts;    // host text callback lines
    std::vector<std::string> statuses; // host status callback texts
  };

  // The answer to the next request with that code; a code without answers left gets 0.
  void Answer(int code, int value) { answers_[code].push_back(value); }

  // DN_DnlCompile's result: 1 compiled, 2 compile error, 0 not found.
  int Compile(const std::string &file) {
    int32_t result = -9;
    if (DN_DnlCompile(0, file.c_str(), &result) != 0)
      return -9;
    return result;
  }

  // Fills every exchange register with a value no request writes by chance, so that each
  // write shows as a change.
  static void Prime() {
    for (int n = 0; n < 20; ++n) {
      DN_DnlPutInt(n, -1000 - n);
      DN_DnlPutDbl(n, -1000.25 - n);
      DN_DnlPutXYZ(n, -2000.25 - n, -3000.25 - n, -4000.25 - n);
    }
    for (int n = 0; n < 6; ++n)
      DN_DnlPutString(n, 0, ("~" + std::to_string(n)).c_str());
  }

  // Runs the macro command (kind 0, "DNL" + name), dialog procedure (kind 1) or function
  // with the start values (I1 to I4 when it starts) until it returns or stops.
  Run Execute(const std::string &name, int kind = 0, std::array<int32_t, 5> start = {}) {
    Run run;
    FakeHost &host = FakeHost::Get();
    const size_t texts = host.textLines.size(), statuses = host.statusTexts.size();
    DnlMacro *macro = nullptr;
    int32_t prepared = 0;
    if (DN_DnlExecute(kind, 0, 0, name.c_str(), &macro, &prepared) != 0 || !prepared) {
      run.status = -2;
      return run;
    }
    // The start values also go to I1 to I5 at once: only when there are any.
    if (start != std::array<int32_t, 5>{})
      DN_DnlPut5Ints(macro, start[0], start[1], start[2], start[3], start[4]);
    Registers last = Read();
    for (int k = 0; k < 4; ++k)
      last.i[1 + k] = start[k];
    int32_t status = 0, ret = 0;
    int32_t startFlag = 1, answer = 0;
    for (;;) {
      if (DN_DnlInterpret(startFlag, answer, macro, &ret, &status) != 0) {
        status = -2;
        break;
      }
      if (status <= 0)
        break;
      Registers now = Read();
      run.requests.push_back(std::to_string(status) + Changes(last, now));
      last = now;
      answer = Next(status);
      startFlag = 0;
    }
    DN_DnlKillMacro(macro);
    run.status = status;
    run.ret = ret;
    run.texts.assign(host.textLines.begin() + static_cast<std::ptrdiff_t>(texts),
                     host.textLines.end());
    run.statuses.assign(host.statusTexts.begin() + static_cast<std::ptrdiff_t>(statuses),
                        host.statusTexts.end());
    return run;
  }

  // The run as text: one line per request, per text line ("text ...") and status text
  // ("status text ..."), then "status S ret R".
  static std::string Transcript(const Run &run) {
    std::string out;
    for (const std::string &r : run.requests)
      out += r + "\n";
    for (const std::string &t : run.texts)
      out += "text " + t + "\n";
    for (const std::string &t : run.statuses)
      out += "status text " + t + "\n";
    out += "status " + std::to_string(run.status) + " ret " + std::to_string(run.ret) + "\n";
    return out;
  }

private:
  struct Registers {
    int32_t i[20] = {};
    double d[20] = {};
    double x[20] = {}, y[20] = {}, z[20] = {};
    std::string s[6];
  };

  static Registers Read() {
    Registers r;
    for (int n = 0; n < 20; ++n) {
      DN_DnlGetInt(n, &r.i[n]);
      DN_DnlGetDbl(n, &r.d[n]);
      DN_DnlGetXYZ(n, &r.x[n], &r.y[n], &r.z[n]);
    }
    std::vector<char> text(3000);
    for (int n = 0; n < 6; ++n) {
      text[0] = '\0';
      DN_DnlGetString(n, static_cast<int32_t>(text.size()), text.data());
      r.s[n] = text.data();
    }
    return r;
  }

  // Shortest form that reads back the same, in the C locale.
  static std::string Number(double v) {
    char text[40];
    auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
  }

  static bool Same(double a, double b) { return a == b || (a != a && b != b); }

  // " I1=1 D5=2.5 P1=1,2,3 S0=text" for every register that differs, integers first.
  static std::string Changes(const Registers &a, const Registers &b) {
    std::string out;
    for (int n = 0; n < 20; ++n)
      if (a.i[n] != b.i[n])
        out += " I" + std::to_string(n) + "=" + std::to_string(b.i[n]);
    for (int n = 0; n < 20; ++n)
      if (!Same(a.d[n], b.d[n]))
        out += " D" + std::to_string(n) + "=" + Number(b.d[n]);
    for (int n = 0; n < 20; ++n)
      if (!Same(a.x[n], b.x[n]) || !Same(a.y[n], b.y[n]) || !Same(a.z[n], b.z[n]))
        out += " P" + std::to_string(n) + "=" + Number(b.x[n]) + "," + Number(b.y[n]) + "," +
               Number(b.z[n]);
    for (int n = 0; n < 6; ++n)
      if (a.s[n] != b.s[n])
        out += " S" + std::to_string(n) + "=" + b.s[n];
    return out;
  }

  int Next(int code) {
    auto found = answers_.find(code);
    if (found == answers_.end() || found->second.empty())
      return 0;
    int value = found->second.front();
    found->second.pop_front();
    return value;
  }

  std::map<int, std::deque<int>> answers_;
};

} // namespace corvex::testing
