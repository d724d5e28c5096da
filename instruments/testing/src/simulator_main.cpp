// The simulated instrument as a program, to try the suite without one: it opens a
// pseudo-terminal, prints the registry lines that point a port at it and answers
// there until Ctrl-C or until its time is up.
//   instrument_simulator [--model N] [--port N] [--minutes N] [file ...]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "maundy_testing/instrument_simulator.h"

namespace {

const char* const kModels[] = {"Velmora A10", "Velmora A20",      "Velmora A30", "Velmora A40",  "Velmora A30(old)",
                               "Card Reader", "Tessary B20",      "Tessary B25", "Tessary B30"};

int Usage() {
  std::fprintf(stderr,
               "usage: instrument_simulator [--model 0-8] [--port 1-4] [--minutes 1-1440] [file ...]\n"
               "The files are offered as the instrument's own, under their names.\n");
  return 2;
}

// A whole number from low to high, else -1.
int Number(const char* text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= low && value <= high ? static_cast<int>(value) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int model = 0, port = 1, minutes = 60;
  // The signals are taken in turn below, not by a handler; blocked before the
  // simulator's thread starts, so that it inherits the mask.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  maundy_testing::InstrumentSimulator sim;
  if (!sim.Ok()) {
    std::fprintf(stderr, "instrument_simulator: no pseudo-terminal can be opened\n");
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* target = arg == "--model" ? &model : arg == "--port" ? &port : arg == "--minutes" ? &minutes : nullptr;
    if (target) {
      const int high = target == &model ? 8 : target == &port ? 4 : 1440;
      if (++i == argc || (*target = Number(argv[i], target == &model ? 0 : 1, high)) < 0) return Usage();
      continue;
    }
    if (arg.starts_with("-")) return Usage();
    std::ifstream in(arg, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "instrument_simulator: %s cannot be read\n", arg.c_str());
      return 1;
    }
    sim.PutFile(std::filesystem::path(arg).filename().string(),
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  sim.SetModel(model);

  std::printf("A simulated %s answers on %s.\n", kModels[model], sim.DevicePath().c_str());
  std::printf("Point COM%d at it with these lines in the registry file\n", port);
  std::printf("($FENWRAY_REGISTRY, else $XDG_CONFIG_HOME/OV Fenwray/registry):\n\n");
  std::printf("[Software\\Orvane Software\\OV Fenwray\\Ports]\n\"COM%d\"=\"%s\"\n\n", port, sim.DevicePath().c_str());
  std::printf("In the Open Instrument sheet choose %s on COM%d.\n", kModels[model], port);
  std::printf("Stops on Ctrl-C or after %d minute%s.\n", minutes, minutes == 1 ? "" : "s");
  std::fflush(stdout);

  const timespec limit{static_cast<time_t>(minutes) * 60, 0};
  const int got = sigtimedwait(&stops, nullptr, &limit);
  std::printf("%s; the instrument held:", got < 0 ? "Time is up" : "Stopped");
  for (const std::string& name : sim.FileNames()) std::printf(" %s", name.c_str());
  std::printf("\n");
  return 0;
}
