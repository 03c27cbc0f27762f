#include "box_options.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>

#include "hidlink/emulator_wire.h"

namespace voxbox {
namespace {

// The whole text must be one number inside the inclusive range: trailing characters, blanks and a
// leading plus sign all fail. The value may already be overwritten when the range check fails, so
// callers must use it only after a true return.
bool ParseInteger(std::string_view text, int base, long long minimum, long long maximum,
                  long long& value) {
  // from_chars does not accept a 0x prefix itself, so it is cut off first. A bare "0x" is too
  // short for that and fails at the x.
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty())
    return false;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return status == std::errc() && end == text.data() + text.size() && value >= minimum &&
         value <= maximum;
}

// The prefix alone picks the base: "0x10" is 16, "10" is 10, and "010" is also 10, not octal.
bool ParseNumber(std::string_view text, long long minimum, long long maximum, long long& value) {
  bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return ParseInteger(text, hexadecimal ? 16 : 10, minimum, maximum, value);
}

// Two hexadecimal numbers up to `maximum` around `separator` ("01.10", "04D8:FB17").
bool ParseHexPair(std::string_view text, char separator, long long maximum, long long& first,
                  long long& second) {
  // Both halves are read as hexadecimal even without a prefix, so "01.10" gives 1 and 16. An empty
  // half fails in ParseInteger, and so does a second separator.
  std::size_t at = text.find(separator);
  return at != std::string_view::npos && ParseInteger(text.substr(0, at), 16, 0, maximum, first) &&
         ParseInteger(text.substr(at + 1), 16, 0, maximum, second);
}

bool ParseVersion(std::string_view text, Version& version) {
  long long major = 0;
  long long minor = 0;
  if (!ParseHexPair(text, '.', 255, major, minor))
    return false;
  version = Version{static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor)};
  return true;
}

// "[app:|boot:]CODE[@N]", CODE a number or "any".
bool ParseMatch(std::string_view text, RequestMatch& match) {
  // The mode prefix comes off first and the "@N" suffix next, leaving the bare code. For example,
  // "boot:0x15@3" sets the boot code, from 3 and code 21. Without a prefix the mode stays unset
  // and matches both. A failure can leave the match half filled, so callers discard it.
  if (text.starts_with("app:")) {
    match.mode = Mode::kApplication;
    text.remove_prefix(4);
  } else if (text.starts_with("boot:")) {
    match.mode = Mode::kBootCode;
    text.remove_prefix(5);
  }
  std::size_t at = text.find('@');
  long long value = 0;
  if (at != std::string_view::npos) {
    if (!ParseNumber(text.substr(at + 1), 1, 1000000000, value))
      return false;
    match.from = static_cast<int>(value);
    text = text.substr(0, at);
  }
  if (text == "any") {
    match.code = -1;
    return true;
  }
  if (!ParseNumber(text, 0, 255, value))
    return false;
  match.code = static_cast<int>(value);
  return true;
}

bool ParseStall(std::string_view text, StallFault& stall) {
  std::size_t equals = text.find('=');
  long long delay = 0;
  // The delay is stored only after both halves have parsed. The comma expression makes the result
  // true regardless of the assigned value; otherwise a delay of 0 would count as a failure.
  return equals != std::string_view::npos && ParseMatch(text.substr(0, equals), stall.match) &&
         ParseNumber(text.substr(equals + 1), 0, 600000, delay) &&
         (stall.delay_ms = static_cast<int>(delay), true);
}

// Repeated options add to the same list. "8,16" adds two counts, an empty text adds none, and one
// trailing comma is accepted, but an empty item between commas fails.
bool ParseBufferList(std::string_view text, Faults& faults) {
  if (text == "all") {
    faults.refuse_all_buffers = true;
    return true;
  }
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    long long count = 0;
    // The list holds at most 32 counts, including those from earlier uses of the option; a further
    // one fails even if its number is valid.
    if (!ParseNumber(text.substr(0, comma), 0, 65535, count) || faults.refused_buffers.size() >= 32)
      return false;
    faults.refused_buffers.push_back(static_cast<unsigned>(count));
    if (comma == std::string_view::npos)
      break;
    text.remove_prefix(comma + 1);
  }
  return true;
}

bool ParseUsbId(std::string_view text, BoxOptions& options) {
  long long vendor = 0;
  long long product = 0;
  if (!ParseHexPair(text, ':', 0xFFFF, vendor, product))
    return false;
  options.vendor_id = static_cast<int>(vendor);
  options.product_id = static_cast<int>(product);
  return true;
}

// 1 to 64 printable ASCII characters without blanks, as a host prints and types them.
bool ParseSerial(std::string_view text, std::string& serial) {
  if (text.empty() || text.size() > hidlink::wire::kMaxSerialLength)
    return false;
  for (char c : text) {
    // Bytes from 0x80 up are refused whether char is signed or not: as negative values they fall
    // under the first test, as positive ones under the second.
    if (c <= 0x20 || c >= 0x7F)
      return false;
  }
  serial = text;
  return true;
}

using ValueParser = std::function<bool(std::string_view, BoxOptions&)>;

// The field keeps its former value on failure, and narrowing to int happens only after the range
// check.
bool SetBounded(std::string_view text, long long minimum, long long maximum, int& field) {
  long long value = 0;
  if (!ParseNumber(text, minimum, maximum, value))
    return false;
  field = static_cast<int>(value);
  return true;
}

const std::map<std::string, ValueParser, std::less<>>& ValueOptions() {
  static const std::map<std::string, ValueParser, std::less<>> kTable = {
      {"--socket",
       [](std::string_view v, BoxOptions& o) {
         o.socket_path = v;
         return !v.empty();
       }},
      {"--control",
       [](std::string_view v, BoxOptions& o) {
         o.control_path = v;
         return !v.empty();
       }},
      {"--chip",
       [](std::string_view v, BoxOptions& o) {
         o.chip_code = v;
         return !v.empty();
       }},
      {"--chip-file",
       [](std::string_view v, BoxOptions& o) {
         o.chip_file = v;
         return !v.empty();
       }},
      {"--firmware-file",
       [](std::string_view v, BoxOptions& o) {
         o.firmware_file = v;
         return !v.empty();
       }},
      {"--app-version",
       [](std::string_view v, BoxOptions& o) { return ParseVersion(v, o.app_version); }},
      {"--boot-version",
       [](std::string_view v, BoxOptions& o) { return ParseVersion(v, o.boot_version); }},
      {"--start",
       [](std::string_view v, BoxOptions& o) {
         if (v != "app" && v != "boot")
           return false;
         o.start_mode = v == "app" ? Mode::kApplication : Mode::kBootCode;
         return true;
       }},
      {"--report-us",
       [](std::string_view v, BoxOptions& o) { return SetBounded(v, 0, 1000000, o.report_us); }},
      {"--queue",
       [](std::string_view v, BoxOptions& o) { return SetBounded(v, 1, 4096, o.queue); }},
      {"--reenumerate-ms",
       [](std::string_view v, BoxOptions& o) { return SetBounded(v, 0, 60000, o.reenumerate_ms); }},
      {"--usb-id", [](std::string_view v, BoxOptions& o) { return ParseUsbId(v, o); }},
      {"--serial", [](std::string_view v, BoxOptions& o) { return ParseSerial(v, o.serial); }},
      {"--fault-no-reply",
       [](std::string_view v, BoxOptions& o) {
         RequestMatch match;
         if (!ParseMatch(v, match))
           return false;
         o.faults.no_reply.push_back(match);
         return true;
       }},
      {"--fault-unplug",
       [](std::string_view v, BoxOptions& o) {
         RequestMatch match;
         if (!ParseMatch(v, match))
           return false;
         o.faults.unplug.push_back(match);
         return true;
       }},
      {"--fault-stall",
       [](std::string_view v, BoxOptions& o) {
         StallFault stall;
         if (!ParseStall(v, stall))
           return false;
         o.faults.stalls.push_back(stall);
         return true;
       }},
      {"--fault-refuse-buffers",
       [](std::string_view v, BoxOptions& o) { return ParseBufferList(v, o.faults); }},
      {"--fault-refuse-opens",
       [](std::string_view v, BoxOptions& o) {
         return SetBounded(v, 0, 1000000, o.faults.refuse_opens);
       }},
      {"--fault-bad-record",
       [](std::string_view v, BoxOptions& o) {
         long long address = 0;
         if (!ParseNumber(v, 0, 0xFFFFFF, address))
           return false;
         o.faults.bad_records.push_back(static_cast<std::uint32_t>(address));
         return true;
       }},
      {"--fault-detection-byte",
       [](std::string_view v, BoxOptions& o) {
         long long byte = 0;
         if (!ParseNumber(v, 0, 0xFF, byte))
           return false;
         o.faults.detection_byte = static_cast<std::uint8_t>(byte);
         return true;
       }},
  };
  return kTable;
}

}  // namespace

// Only requests that fit both code and mode are counted, so with from at 3 the first two matching
// ones return false and all later ones true, whatever comes between. Each call counts, so it must
// run exactly once per request for each fault; the server therefore calls it before combining the
// results.
bool RequestMatch::Hit(std::uint8_t command, Mode current) {
  if (code >= 0 && code != command)
    return false;
  if (mode && *mode != current)
    return false;
  ++seen;
  return seen >= from;
}

const char* UsageText() {
  return "usage: voxbox --socket PATH|--uhid --chip CODE|none --chip-file FILE\n"
         "              [--firmware-file FILE] [--control PATH]\n"
         "              [--app-version MM.mm] [--boot-version MM.mm] [--start app|boot]\n"
         "              [--report-us N] [--queue N] [--reenumerate-ms N] [--usb-id VVVV:PPPP]\n"
         "              [--fault-no-reply MATCH] [--fault-stall MATCH=MS] [--fault-bad-echo]\n"
         "              [--fault-unplug MATCH]\n"
         "              [--fault-refuse-buffers N,N...|all] [--fault-refuse-opens N]\n"
         "              [--fault-broken-app] [--fault-bad-record ADDRESS]\n"
         "              [--fault-detection-byte BYTE] [--serial TEXT]\n"
         "       voxbox --tell PATH LINE\n"
         "  MATCH: [app:|boot:]CODE[@N]  command code (or \"any\") from its N-th request on\n"
         "  LINE: 'seat FILE [CODE] [BYTE]' or 'empty', to the control socket PATH\n";
}

std::string DefaultSerial(std::string_view path) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char text[16];
  std::snprintf(text, sizeof text, "VB%08X", static_cast<unsigned>(hash));
  return text;
}

bool ParseOptions(const std::vector<std::string>& arguments, BoxOptions& options,
                  std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--fault-bad-echo") {
      options.faults.bad_echo = true;
      continue;
    }
    if (name == "--uhid") {
      options.uhid = true;
      continue;
    }
    if (name == "--fault-broken-app") {
      options.faults.broken_application = true;
      continue;
    }
    auto option = ValueOptions().find(name);
    if (option == ValueOptions().end()) {
      error = "unknown option: " + name;
      return false;
    }
    if (i + 1 >= arguments.size()) {
      error = "missing value after " + name;
      return false;
    }
    const std::string& value = arguments[++i];
    if (!option->second(value, options)) {
      error = "bad value for " + name;
      error += ": " + value;
      return false;
    }
  }
  bool needs_chip_file = options.chip_code != "none";
  if (options.socket_path.empty() == !options.uhid || options.chip_code.empty() ||
      (needs_chip_file && options.chip_file.empty())) {
    error = "--socket or --uhid, --chip and (unless the socket is empty) --chip-file are required";
    return false;
  }
  if (options.uhid &&
      (options.faults.refuse_all_buffers || !options.faults.refused_buffers.empty())) {
    error = "--fault-refuse-buffers does not apply to --uhid: the host's kernel sets the count";
    return false;
  }
  if (options.serial.empty())
    options.serial = DefaultSerial(options.uhid ? options.chip_file : options.socket_path);
  return true;
}

}  // namespace voxbox
