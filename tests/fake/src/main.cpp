// brisolt-fake-instrument: a stand-in oscilloscope for trying the programs
// without an instrument.
//
//   brisolt-fake-instrument [--address 127.0.0.2] [--port 5025] [--pty]
//                           [--no-tcp] [--identity TEXT] [--delay MS]
//
// It prints where it listens and the resource strings to use, then serves
// until interrupted (Ctrl+C).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fake/fake_instrument.h"
#include "fake/fake_setup.h"
#include "fake/fake_waveforms.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

int Usage(const char* prog) {
  std::fprintf(stderr,
               "usage: %s [--address A.B.C.D] [--port N] [--pty] [--no-tcp]\n"
               "          [--identity TEXT] [--delay MS]\n"
               "  --address   loopback address to listen on (default 127.0.0.1)\n"
               "  --port      TCP port (default 5025)\n"
               "  --pty       also serve a pseudo-terminal (a serial line)\n"
               "  --no-tcp    do not listen on TCP\n"
               "  --identity  reply to \"*IDN?\" (default \"%s\")\n"
               "  --delay     pause in milliseconds before every reply\n",
               prog, brisolt::fake::kDefaultIdentity);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  long port = brisolt::fake::kInstrumentPort;
  bool pty = false, tcp = true;
  std::string identity = brisolt::fake::kDefaultIdentity;
  long delay = 0;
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
      char* end = nullptr;
      port = std::strtol(value("--port"), &end, 10);
      if (!end || *end || port < 1 || port > 65535) return Usage(argv[0]);
    } else if (a == "--pty") {
      pty = true;
    } else if (a == "--no-tcp") {
      tcp = false;
    } else if (a == "--identity") {
      identity = value("--identity");
    } else if (a == "--delay") {
      char* end = nullptr;
      delay = std::strtol(value("--delay"), &end, 10);
      if (!end || *end || delay < 0 || delay > 600000) return Usage(argv[0]);
    } else {
      return Usage(argv[0]);
    }
  }
  if (!tcp && !pty) return Usage(argv[0]);

  brisolt::fake::FakeInstrument fake;
  // A whole instrument: settings kept from the set commands and read back,
  // and captured signals of every channel.
  auto setup = brisolt::fake::InstallSetupReplies(fake);
  brisolt::fake::FakeWaveforms waveforms(fake);
  fake.SetIdentity(identity);
  fake.SetReplyDelayMs(static_cast<int>(delay));
  if (tcp) {
    if (!fake.ListenTcp(address, static_cast<uint16_t>(port))) {
      std::fprintf(stderr, "cannot listen on %s:%ld: %s\n", address.c_str(), port,
                   std::strerror(errno));
      return 1;
    }
    std::printf("LAN: listening on %s:%ld  (resource TCPIP0::%s::%ld::SOCKET)\n", address.c_str(),
                port, address.c_str(), port);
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
  std::printf("identity: %s\nCtrl+C stops.\n", identity.c_str());
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  fake.Start();
  size_t shown = 0;
  while (!gStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto commands = fake.Commands();
    for (; shown < commands.size(); ++shown) {
      const std::string& c = commands[shown];
      if (c.rfind("PRIVate:WAVeform:DATA", 0) == 0) continue;  // every acquisition turn
      std::printf("<- %s\n", c.c_str());
    }
    std::fflush(stdout);
  }
  fake.Stop();
  return 0;
}
