// voxbox: the writer box emulator. Serves one box on a Unix-domain socket, or as a kernel HID
// device through /dev/uhid, until SIGTERM or SIGINT; the chip and firmware files are written
// through at every change. With --control the chip can be swapped while it runs; --tell sends
// one line to such a control socket.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "box.h"
#include "box_options.h"
#include "box_server.h"
#include "chip_socket.h"
#include "control_socket.h"
#include "firmware_area.h"
#include "socket_bus.h"
#include "uhid_bus.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// The stop signals are blocked except while the server waits, so none is lost between checks.
void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(voxbox::UsageText(), stdout);
    return 0;
  }
  if (arguments.size() == 3 && arguments[0] == "--tell") {
    std::string answer;
    const bool reached = voxbox::SendControlLine(arguments[1], arguments[2], answer);
    std::fprintf(reached ? stdout : stderr, "%s\n", answer.c_str());
    return reached && answer == "ok" ? 0 : 1;
  }
  voxbox::BoxOptions options;
  std::string error;
  if (!voxbox::ParseOptions(arguments, options, error)) {
    std::fprintf(stderr, "voxbox: %s\n%s", error.c_str(), voxbox::UsageText());
    return 2;
  }
  InstallStopSignals();

  voxbox::ChipSocket chip_socket;
  voxbox::FirmwareArea firmware;
  if (!chip_socket.Insert(options.chip_code, options.chip_file, error,
                          options.faults.detection_byte) ||
      !firmware.Load(options.firmware_file, options.app_version, error)) {
    std::fprintf(stderr, "voxbox: %s\n", error.c_str());
    return 1;
  }
  voxbox::ControlSocket control;
  if (!options.control_path.empty() && !control.Listen(options.control_path, error)) {
    std::fprintf(stderr, "voxbox: %s\n", error.c_str());
    return 1;
  }
  voxbox::Box box(options, chip_socket, firmware);
  voxbox::SocketBus socket_bus(options);
  voxbox::UhidBus uhid_bus(options);
  voxbox::BoxBus& bus = options.uhid ? static_cast<voxbox::BoxBus&>(uhid_bus) : socket_bus;
  voxbox::BoxServer server(options, box, bus);
  if (!server.Start(error)) {
    std::fprintf(stderr, "voxbox: %s\n", error.c_str());
    return 1;
  }
  server.Run(stop_requested, options.control_path.empty() ? nullptr : &control, &chip_socket);
  return 0;
}
