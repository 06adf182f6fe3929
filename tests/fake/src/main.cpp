// brisolt-fake-instrument: a stand-in oscilloscope for trying the programs
// without an instrument.
//
//   brisolt-fake-instrument [--address 127.0.0.2] [--port 5025] [--pty]
//                           [--no-tcp] [--identity TEXT | --editor]
//                           [--delay MS] [--ch1 SIGNAL] ... [--ch4 SIGNAL]
//                           [--noise VOLTS] [--seed N] [--arb-folder DIR]
//                           [--log FILE] [--quiet]
//
// It prints where it listens and the resource strings to use, then serves
// until interrupted (Ctrl+C).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "fake/fake_instrument.h"
#include "fake/fake_scope.h"
#include "fake_numbers.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// The usage text, to standard output for --help, to standard error after a
// wrong command line.
int Usage(const char* prog, std::FILE* out = stderr) {
  const auto d = brisolt::fake::DefaultSignals();
  std::fprintf(out,
               "usage: %s [--address A.B.C.D] [--port N] [--pty] [--no-tcp]\n"
               "          [--identity TEXT | --editor] [--delay MS]\n"
               "          [--ch1 SIGNAL] [--ch2 SIGNAL] [--ch3 SIGNAL] [--ch4 SIGNAL]\n"
               "          [--noise VOLTS] [--seed N] [--arb-folder DIR] [--log FILE] [--quiet]\n"
               "  --address     loopback address to listen on (default 127.0.0.1)\n"
               "  --port        TCP port (default 5025)\n"
               "  --pty         also serve a pseudo-terminal (a serial line)\n"
               "  --no-tcp      do not listen on TCP\n"
               "  --identity    reply to \"*IDN?\" (default \"%s\")\n"
               "  --editor      an identity the waveform editor's discovery accepts (\"%s\")\n"
               "  --delay       pause in milliseconds before every reply\n"
               "  --chN         the signal at channel N: KIND[,FREQUENCY[,AMPLITUDE[,OFFSET[,NOISE]]]]\n"
               "                KIND sine, square, triangle, dc, noise or off; hertz and volts;\n"
               "                sine/square/triangle swing OFFSET +- AMPLITUDE, dc is AMPLITUDE + OFFSET,\n"
               "                noise has AMPLITUDE as its standard deviation; NOISE adds noise\n"
               "                defaults: --ch1 %s --ch2 %s --ch3 %s --ch4 %s\n"
               "  --noise       noise (standard deviation, volts) on every channel\n"
               "  --seed        seed of the noise (default 1)\n"
               "  --arb-folder  write each downloaded waveform to DIR/arb<slot>.bin\n"
               "  --log         append every command received to FILE, one line each\n"
               "  --quiet       do not print the commands received\n",
               prog, brisolt::fake::kDefaultIdentity, brisolt::fake::kEditorIdentity,
               brisolt::fake::SignalText(d[0]).c_str(), brisolt::fake::SignalText(d[1]).c_str(),
               brisolt::fake::SignalText(d[2]).c_str(), brisolt::fake::SignalText(d[3]).c_str());
  return 2;
}

bool WholeNumber(const char* text, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A whole number option's value, or a line that names the option, the value
// and the range.
bool WholeOption(const char* name, const char* text, long lo, long hi, long* out) {
  if (WholeNumber(text, lo, hi, out)) return true;
  std::fprintf(stderr, "%s: bad value \"%s\" (a whole number %ld..%ld)\n", name, text, lo, hi);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  long port = brisolt::fake::kInstrumentPort;
  bool pty = false, tcp = true, quiet = false;
  std::string identity = brisolt::fake::kDefaultIdentity;
  long delay = 0, seed = 1;
  std::string arbFolder, logPath;
  auto signals = brisolt::fake::DefaultSignals();
  double noise = -1.0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", name);
        std::exit(Usage(argv[0]));
      }
      return argv[++i];
    };
    if (a == "--address") {
      address = value("--address");
    } else if (a == "--port") {
      if (!WholeOption("--port", value("--port"), 1, 65535, &port)) return Usage(argv[0]);
    } else if (a == "--pty") {
      pty = true;
    } else if (a == "--no-tcp") {
      tcp = false;
    } else if (a == "--identity") {
      identity = value("--identity");
    } else if (a == "--editor") {
      identity = brisolt::fake::kEditorIdentity;
    } else if (a == "--delay") {
      if (!WholeOption("--delay", value("--delay"), 0, 600000, &delay)) return Usage(argv[0]);
    } else if (a.size() == 5 && a.compare(0, 4, "--ch") == 0 && a[4] >= '1' && a[4] <= '4') {
      const auto ch = static_cast<size_t>(a[4] - '1');
      std::string error;
      if (!brisolt::fake::ParseSignal(value(a.c_str()), signals[ch], &signals[ch], &error)) {
        std::fprintf(stderr, "%s: %s\n", a.c_str(), error.c_str());
        return 2;
      }
    } else if (a == "--noise") {
      const char* v = value("--noise");
      if (!brisolt::fake::detail::ParseWholeNumber(v, &noise) || noise < 0.0 || noise > 1e4) {
        std::fprintf(stderr, "--noise: bad value \"%s\" (0..1e4 V)\n", v);
        return 2;
      }
    } else if (a == "--seed") {
      if (!WholeOption("--seed", value("--seed"), 0, 2147483647L, &seed)) return Usage(argv[0]);
    } else if (a == "--arb-folder") {
      arbFolder = value("--arb-folder");
    } else if (a == "--log") {
      logPath = value("--log");
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--help" || a == "-h") {
      Usage(argv[0], stdout);
      return 0;
    } else {
      std::fprintf(stderr, "unknown option \"%s\"\n", a.c_str());
      return Usage(argv[0]);
    }
  }
  if (!tcp && !pty) {
    std::fprintf(stderr, "--no-tcp needs --pty: nothing to serve\n");
    return Usage(argv[0]);
  }
  if (noise >= 0.0)
    for (auto& s : signals) s.noise = noise;

  std::FILE* log = nullptr;
  if (!logPath.empty()) {
    log = std::fopen(logPath.c_str(), "a");
    if (!log) {
      std::fprintf(stderr, "cannot open the log %s: %s\n", logPath.c_str(), std::strerror(errno));
      return 1;
    }
  }

  brisolt::fake::FakeInstrument fake;
  // A whole instrument: settings kept from the set commands and read back,
  // and acquisitions of the channels' signals.
  brisolt::fake::FakeScope scope(fake, signals);
  scope.SetSeed(static_cast<uint64_t>(seed));
  scope.SetArbFolder(arbFolder);
  std::mutex outMutex;
  scope.SetReportHook([&outMutex](const std::string& text) {
    std::lock_guard<std::mutex> lock(outMutex);
    std::fprintf(stderr, "fake instrument: %s\n", brisolt::fake::SummariseLine(text).c_str());
    std::fflush(stderr);
  });
  fake.SetLineObserver([&outMutex, log, quiet](const std::string& line) {
    const std::string text = brisolt::fake::SummariseLine(line);
    std::lock_guard<std::mutex> lock(outMutex);
    if (log) {
      std::fprintf(log, "%s\n", text.c_str());
      std::fflush(log);
    }
    if (!quiet && line.rfind("PRIVate:WAVeform:DATA", 0) != 0) {  // those come every acquisition turn
      std::printf("<- %s\n", text.c_str());
      std::fflush(stdout);
    }
  });
  fake.SetIdentity(identity);
  fake.SetReplyDelayMs(static_cast<int>(delay));
  if (tcp) {
    if (!fake.ListenTcp(address, static_cast<uint16_t>(port))) {
      std::fprintf(stderr, "cannot listen on %s:%ld: %s\n", address.c_str(), port, std::strerror(errno));
      return 1;
    }
    std::printf("LAN: listening on %s:%ld  (resource TCPIP0::%s::%ld::SOCKET)\n", address.c_str(), port,
                address.c_str(), port);
  }
  if (pty) {
    std::string path = fake.OpenPty();
    if (path.empty()) {
      std::fprintf(stderr, "cannot create a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
    std::printf("COM: serial line at %s  (resource ASRL%s::INSTR)\n", path.c_str(), path.c_str());
    std::printf("     for discovery: export BRISOLT_VISA_RESOURCES='ASRL%s::INSTR'\n", path.c_str());
  }
  std::printf("identity: %s\n", identity.c_str());
  for (int c = 0; c < 4; ++c)
    std::printf("CH%d: %s\n", c + 1, brisolt::fake::SignalText(signals[static_cast<size_t>(c)]).c_str());
  if (!arbFolder.empty()) std::printf("downloads go to %s/arb<slot>.bin\n", arbFolder.c_str());
  std::printf("Ctrl+C stops.\n");
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  fake.Start();
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fake.Stop();
  if (log) std::fclose(log);
  return 0;
}
