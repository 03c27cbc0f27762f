// What the application and the boot code answer alike: NOP, ECHO, GET_VERSION and the switches.
#include "box.h"

#include "protocol/box_commands.h"

namespace voxbox {

// The requested start mode gives way to the boot code when the firmware area holds no application.
Box::Box(const BoxOptions& options, ChipSocket& socket, FirmwareArea& firmware)
    : options_(options), socket_(socket), firmware_(firmware), mode_(options.start_mode) {
  if (mode_ == Mode::kApplication && !firmware_.HoldsApplication())
    mode_ = Mode::kBootCode;
}

// Takes the mode as given, since ModeAfterRunApplication has already made the choice, and clears
// the chip state. The firmware area keeps its contents.
void Box::Restart(Mode mode) {
  mode_ = mode;
  selected_chip_ = 0;
  powered_ = false;
  access_ = false;
  address_counter_ = 0;
}

// The shared commands are tried first, so neither mode's handler sees them. The outcome of an
// unhandled request is still blank and is dropped.
Outcome Box::Execute(const Payload& request) {
  bool handled = false;
  Outcome outcome = Common(request, handled);
  if (handled)
    return outcome;
  if (mode_ == Mode::kApplication)
    return ExecuteApplication(request);
  return ExecuteBootCode(request);
}

Payload Box::VersionResult(Version version) const {
  Payload result{};
  result[box::kCommandByte] = box::kGetVersion;
  result[box::kLengthByte] = 2;
  result[box::kMajorByte] = version.major;
  result[box::kMinorByte] = version.minor;
  return result;
}

// A release stated by the firmware area takes precedence over --app-version, which is only the
// fallback.
Version Box::ApplicationVersion() const {
  return firmware_.StatedRelease().value_or(options_.app_version);
}

// A box whose application is missing or broken comes back in its boot code.
Mode Box::ModeAfterRunApplication() const {
  if (options_.faults.broken_application || !firmware_.HoldsApplication())
    return Mode::kBootCode;
  return Mode::kApplication;
}

// Neither switch command changes mode_ here. They only request it through reenumerate_as, and the
// server calls Restart once the pending replies are out, so the box keeps its old mode until then.
Outcome Box::Common(const Payload& request, bool& handled) {
  handled = true;
  Outcome outcome;
  Payload& result = outcome.result;
  switch (request[box::kCommandByte]) {
    case box::kNop:
      result = request;
      result[box::kLengthByte] = 0;
      return outcome;
    case box::kEcho:
      result = request;
      result[box::kLengthByte] = 0;
      // The high byte comes back one higher and wraps: 0x12 becomes 0x13, 0xFF becomes 0x00. The
      // low byte returns unchanged unless the echo fault is set.
      result[box::kEchoHighByte] = static_cast<std::uint8_t>(request[box::kEchoHighByte] + 1);
      if (options_.faults.bad_echo)
        result[box::kEchoLowByte] = static_cast<std::uint8_t>(request[box::kEchoLowByte] + 1);
      return outcome;
    case box::kGetVersion:
      result =
          VersionResult(mode_ == Mode::kApplication ? ApplicationVersion() : options_.boot_version);
      return outcome;
    case box::kRunApplication:
      result[box::kCommandByte] = box::kRunApplication;
      outcome.reenumerate_as = ModeAfterRunApplication();
      return outcome;
    case box::kEnterBoot:
      result[box::kCommandByte] = box::kEnterBoot;
      outcome.reenumerate_as = Mode::kBootCode;
      return outcome;
    default:
      handled = false;
      return outcome;
  }
}

}  // namespace voxbox
