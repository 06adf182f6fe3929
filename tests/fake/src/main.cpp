// brisolt-fake-instrument: a stand-in oscilloscope for trying the programs
// without an instrument.
//
//   brisolt-fake-instrument [--address 127.0.0.2] [--port 5025] [--pty]
//                           [--no-tcp] [--identity TEXT | --editor]
//                           [--delay MS] [--ch1 SIGNAL] ... [--ch4 SIGNAL]
//                           [--noise VOLTS] [--seed N] [--arb-folder DIR]
//                           [--log FILE] [--quiet] [--setup-fault FAULT]
//
// It prints where it listens and the resource strings to use, then serves
// until interrupted (Ctrl+C).
#include <array>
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

// Set by the signal handler and polled by main's loop every 100 ms; volatile sig_atomic_t is the
// type a handler may write.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// The usage text, to standard output for --help, to standard error after a
// wrong command line.
int Usage(const char* prog, std::FILE* out = stderr) {
  // The default signals are read here so the help text shows the same defaults the options start
  // from.
  const auto d = brisolt::fake::DefaultSignals();
  std::fprintf(out,
               "usage: %s [--address A.B.C.D] [--port N] [--pty] [--no-tcp]\n"
               "          [--identity TEXT | --editor] [--delay MS]\n"
               "          [--ch1 SIGNAL] [--ch2 SIGNAL] [--ch3 SIGNAL] [--ch4 SIGNAL]\n"
               "          [--noise VOLTS] [--seed N] [--arb-folder DIR] [--log FILE] [--quiet]\n"
               "          [--setup-fault FAULT]\n"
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
               "  --quiet       do not print the commands received\n"
               "  --setup-fault every \"SETUp:ALL?\" reply not whole: cut[,FIELDS] (the first FIELDS,\n"
               "                default 33: up to the timebase), nosemicolon, empty, overlong[,FIELD]\n"
               "                (FIELD 11000 bytes long, default 37), short (the last field missing),\n"
               "                silent (no reply)\n",
               prog, brisolt::fake::kDefaultIdentity, brisolt::fake::kEditorIdentity,
               brisolt::fake::SignalText(d[0]).c_str(), brisolt::fake::SignalText(d[1]).c_str(),
               brisolt::fake::SignalText(d[2]).c_str(), brisolt::fake::SignalText(d[3]).c_str());
  // The callers use this as the exit code; the help rows drop it and return 0 instead.
  return 2;
}

// The whole text must be a base-10 number within lo..hi inclusive: "12x" fails on end, "" fails
// because end stays at text, and an overflow fails through errno. out is left untouched on
// failure.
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
  // Names the range so a bad value can be corrected; the callers then add the usage text.
  std::fprintf(stderr, "%s: bad value \"%s\" (a whole number %ld..%ld)\n", name, text, lo, hi);
  return false;
}

// The command line's settings.
struct Options {
  const char* prog = "";
  std::string address = "127.0.0.1";
  long port = brisolt::fake::kInstrumentPort;
  bool pty = false, tcp = true, quiet = false;
  std::string identity = brisolt::fake::kDefaultIdentity;
  long delay = 0, seed = 1;
  std::string arbFolder, logPath;
  // Each --chN parses over its channel's current spec, starting from these defaults.
  std::array<brisolt::fake::SignalSpec, 4> signals = brisolt::fake::DefaultSignals();
  // -1 marks that --noise was not given; ParseOptions copies the value into the signals only when
  // it is zero or more.
  double noise = -1.0;
  brisolt::fake::SetupReplyFault setupFault = brisolt::fake::SetupReplyFault::None;
  // Takes its count from the chosen fault kind, -1 for kinds that take none.
  long setupFaultFields = 0;
};

// What an option did: go on with the next, or end the program with a code.
constexpr int kGoOn = -1;

// One option: its name, whether a value follows it, and what it does.
struct OptionRow {
  const char* name;
  bool takesValue;
  // Returns kGoOn or an exit code; value is null for options that take none.
  int (*apply)(Options& o, const char* name, const char* value);
};

int SetSignal(Options& o, const char* name, const char* value) {
  // The channel index comes from the fifth character of the option name, so "--ch3" gives 2; this
  // works only for rows named "--chN".
  const auto ch = static_cast<size_t>(name[4] - '1');
  std::string error;
  if (brisolt::fake::ParseSignal(value, o.signals[ch], &o.signals[ch], &error)) return kGoOn;
  std::fprintf(stderr, "%s: %s\n", name, error.c_str());
  // A bad signal prints the parser's message and ends with 2, without the usage text.
  return 2;
}

int SetSetupFault(Options& o, const char* name, const char* value) {
  using brisolt::fake::SetupReplyFault;
  const std::string text = value;
  // The kind is the text before the first comma, and a comma means a count follows: "overlong,500"
  // gives kind overlong with count 500, while "cut" keeps the default 33.
  const std::string kind = text.substr(0, text.find(','));
  const bool counted = kind.size() < text.size();
  struct Kind {
    const char* name;
    SetupReplyFault fault;
    long fields;  // -1: takes no count
  };
  const Kind kinds[] = {
      {"cut", SetupReplyFault::CutAfter, 33},        {"nosemicolon", SetupReplyFault::NoSemicolon, -1},
      {"empty", SetupReplyFault::Empty, -1},         {"overlong", SetupReplyFault::OverLong, 37},
      {"short", SetupReplyFault::OneFieldShort, -1}, {"silent", SetupReplyFault::Silent, -1}};
  for (const Kind& k : kinds) {
    if (kind != k.name) continue;
    o.setupFault = k.fault;
    o.setupFaultFields = k.fields;
    if (!counted) return kGoOn;
    // The count must lie within 0..kFieldCount-1. A count given to a kind that takes none, such as
    // "empty,3", falls through to the usage text.
    if (k.fields >= 0 && WholeOption(name, text.c_str() + kind.size() + 1, 0, brisolt::fake::FakeSetup::kFieldCount - 1,
                                     &o.setupFaultFields))
      return kGoOn;
    return Usage(o.prog);
  }
  std::fprintf(stderr, "%s: unknown fault \"%s\"\n", name, value);
  return Usage(o.prog);
}

// Captureless lambdas convert to the plain function pointer that apply needs; the comma
// expressions store the value and then yield kGoOn.
const OptionRow kOptionRows[] = {
    {"--address", true, [](Options& o, const char*, const char* v) { return o.address = v, kGoOn; }},
    {"--port", true,
     [](Options& o, const char* n, const char* v) {
       // This range keeps the port within uint16_t for the cast in main.
       return WholeOption(n, v, 1, 65535, &o.port) ? kGoOn : Usage(o.prog);
     }},
    {"--pty", false, [](Options& o, const char*, const char*) { return o.pty = true, kGoOn; }},
    {"--no-tcp", false, [](Options& o, const char*, const char*) { return o.tcp = false, kGoOn; }},
    {"--identity", true, [](Options& o, const char*, const char* v) { return o.identity = v, kGoOn; }},
    {"--editor", false,
     [](Options& o, const char*, const char*) { return o.identity = brisolt::fake::kEditorIdentity, kGoOn; }},
    {"--delay", true,
     [](Options& o, const char* n, const char* v) {
       // Up to 600000 ms, ten minutes, which fits the int passed to SetReplyDelayMs.
       return WholeOption(n, v, 0, 600000, &o.delay) ? kGoOn : Usage(o.prog);
     }},
    {"--ch1", true, SetSignal},
    {"--ch2", true, SetSignal},
    {"--ch3", true, SetSignal},
    {"--ch4", true, SetSignal},
    {"--noise", true,
     [](Options& o, const char*, const char* v) {
       // Bad or out-of-range noise ends with 2 after its own message, without the usage text.
       if (brisolt::fake::detail::ParseWholeNumber(v, &o.noise) && o.noise >= 0.0 && o.noise <= 1e4) return kGoOn;
       std::fprintf(stderr, "--noise: bad value \"%s\" (0..1e4 V)\n", v);
       return 2;
     }},
    {"--seed", true,
     [](Options& o, const char* n, const char* v) {
       return WholeOption(n, v, 0, 2147483647L, &o.seed) ? kGoOn : Usage(o.prog);
     }},
    {"--arb-folder", true, [](Options& o, const char*, const char* v) { return o.arbFolder = v, kGoOn; }},
    {"--log", true, [](Options& o, const char*, const char* v) { return o.logPath = v, kGoOn; }},
    {"--quiet", false, [](Options& o, const char*, const char*) { return o.quiet = true, kGoOn; }},
    {"--setup-fault", true, SetSetupFault},
    {"--help", false, [](Options& o, const char*, const char*) { return Usage(o.prog, stdout), 0; }},
    {"-h", false, [](Options& o, const char*, const char*) { return Usage(o.prog, stdout), 0; }},
};

// Reads the command line into `o`; kGoOn, or the code to end with.
int ParseOptions(int argc, char** argv, Options& o) {
  o.prog = argv[0];
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const OptionRow* row = nullptr;
    // Names must match exactly; an unmatched one ends the parse with the usage text.
    for (const OptionRow& r : kOptionRows)
      if (a == r.name) row = &r;
    if (row == nullptr) {
      std::fprintf(stderr, "unknown option \"%s\"\n", a.c_str());
      return Usage(o.prog);
    }
    const char* value = nullptr;
    if (row->takesValue) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", row->name);
        return Usage(o.prog);
      }
      // The value is consumed here, so the loop does not read it as an option.
      value = argv[++i];
    }
    // The first option that does not return kGoOn ends the parse with its code.
    if (const int code = row->apply(o, row->name, value); code != kGoOn) return code;
  }
  // Checked after every option, so --no-tcp and --pty may come in either order.
  if (!o.tcp && !o.pty) {
    std::fprintf(stderr, "--no-tcp needs --pty: nothing to serve\n");
    return Usage(o.prog);
  }
  // Applied after all --chN options, so --noise overrides whatever noise each channel's own spec
  // set, whatever the order of the options.
  if (o.noise >= 0.0)
    for (auto& s : o.signals) s.noise = o.noise;
  return kGoOn;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // A code of 0 for help or 2 for a bad command line ends main before any file or socket is
  // opened.
  if (const int code = ParseOptions(argc, argv, o); code != kGoOn) return code;

  std::FILE* log = nullptr;
  if (!o.logPath.empty()) {
    // Opened for appending before the server starts, so an unwritable log ends the program with 1
    // before anything listens.
    log = std::fopen(o.logPath.c_str(), "a");
    if (!log) {
      std::fprintf(stderr, "cannot open the log %s: %s\n", o.logPath.c_str(), std::strerror(errno));
      return 1;
    }
  }

  brisolt::fake::FakeInstrument fake;
  // A whole instrument: settings kept from the set commands and read back,
  // and acquisitions of the channels' signals.
  brisolt::fake::FakeScope scope(fake, o.signals);
  scope.SetSeed(static_cast<uint64_t>(o.seed));
  scope.SetArbFolder(o.arbFolder);
  scope.Setup().SetSetupReplyFault(o.setupFault, static_cast<int>(o.setupFaultFields));
  // Shared by the report hook and the line observer, so lines printed from the two callbacks do
  // not interleave.
  std::mutex outMutex;
  scope.SetReportHook([&outMutex](const std::string& text) {
    std::lock_guard<std::mutex> lock(outMutex);
    std::fprintf(stderr, "fake instrument: %s\n", brisolt::fake::SummariseLine(text).c_str());
    std::fflush(stderr);
  });
  // log and quiet are captured by value, and outMutex by reference, since it lives until main
  // returns.
  fake.SetLineObserver([&outMutex, log, quiet = o.quiet](const std::string& line) {
    const std::string text = brisolt::fake::SummariseLine(line);
    std::lock_guard<std::mutex> lock(outMutex);
    if (log) {
      std::fprintf(log, "%s\n", text.c_str());
      std::fflush(log);
    }
    // rfind with position 0 is a prefix test.
    if (!quiet && line.rfind("PRIVate:WAVeform:DATA", 0) != 0) {  // those come every acquisition turn
      std::printf("<- %s\n", text.c_str());
      std::fflush(stdout);
    }
  });
  fake.SetIdentity(o.identity);
  fake.SetReplyDelayMs(static_cast<int>(o.delay));
  if (o.tcp) {
    // A failed listen ends the program with 1 and reports errno.
    if (!fake.ListenTcp(o.address, static_cast<uint16_t>(o.port))) {
      std::fprintf(stderr, "cannot listen on %s:%ld: %s\n", o.address.c_str(), o.port, std::strerror(errno));
      return 1;
    }
    // The resource string repeats the address and port in VISA socket resource form.
    std::printf("LAN: listening on %s:%ld  (resource TCPIP0::%s::%ld::SOCKET)\n", o.address.c_str(), o.port,
                o.address.c_str(), o.port);
  }
  if (o.pty) {
    // An empty path means the pseudo-terminal could not be made.
    std::string path = fake.OpenPty();
    if (path.empty()) {
      std::fprintf(stderr, "cannot create a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
    std::printf("COM: serial line at %s  (resource ASRL%s::INSTR)\n", path.c_str(), path.c_str());
    std::printf("     for discovery: export BRISOLT_VISA_RESOURCES='ASRL%s::INSTR'\n", path.c_str());
  }
  std::printf("identity: %s\n", o.identity.c_str());
  for (int c = 0; c < 4; ++c)
    std::printf("CH%d: %s\n", c + 1, brisolt::fake::SignalText(o.signals[static_cast<size_t>(c)]).c_str());
  if (!o.arbFolder.empty()) std::printf("downloads go to %s/arb<slot>.bin\n", o.arbFolder.c_str());
  if (o.setupFault != brisolt::fake::SetupReplyFault::None)
    std::printf("setup replies are not whole (--setup-fault)\n");
  std::printf("Ctrl+C stops.\n");
  std::fflush(stdout);

  // The handlers are set just before Start; the loop wakes every 100 ms, so Ctrl+C or SIGTERM
  // stops the server within about that time.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  fake.Start();
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fake.Stop();
  // The log is closed only after Stop, because the line observer writes to it.
  if (log) std::fclose(log);
  return 0;
}
