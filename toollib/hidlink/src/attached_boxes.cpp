#include "hidlink/attached_boxes.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "hid_device.h"

namespace hidlink {
namespace {

std::vector<InterfaceInfo> Candidates(DeviceBackend& backend, int vendor_id, int product_id) {
  std::vector<InterfaceInfo> candidates = backend.EnumerateInterfaces();
  std::erase_if(candidates,
                [&](const InterfaceInfo& info) { return !MayBeBox(info, vendor_id, product_id); });
  return candidates;
}

// False when the interface is not a box (or does not say what it is).
bool Identify(DeviceBackend& backend, InterfaceInfo& info, int vendor_id, int product_id) {
  return backend.Identify(info) && info.vendor_id == vendor_id && info.product_id == product_id;
}

// Takes the candidates by value because Identify fills in their fields. Interfaces that do not
// open or turn out to be something else are left out, so the result can be shorter than the
// candidate list.
std::vector<std::string> Serials(DeviceBackend& backend, std::vector<InterfaceInfo> candidates,
                                 int vendor_id, int product_id) {
  std::vector<std::string> serials;
  for (InterfaceInfo& info : candidates) {
    if (Identify(backend, info, vendor_id, product_id))
      serials.push_back(*info.serial);
  }
  return serials;
}

std::string SerialList(const std::vector<std::string>& serials) {
  if (serials.empty())
    return "none";
  std::string list;
  for (const std::string& serial : serials) {
    if (!list.empty())
      list += ", ";
    list += serial.empty() ? "(no serial number)" : serial;
  }
  return list;
}

BoxChoice Refused(std::string reason) { return BoxChoice{false, {}, std::move(reason)}; }

}  // namespace

std::vector<std::string> SplitSocketList(std::string_view value) {
  std::vector<std::string> paths;
  while (!value.empty()) {
    // For "/a::/b" the entries are "/a", an empty one that is skipped, and "/b".
    const std::size_t colon = value.find(':');
    const std::string_view entry = value.substr(0, colon);
    if (!entry.empty())
      paths.emplace_back(entry);
    // This must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and
    // repeat the last entry for ever.
    if (colon == std::string_view::npos)
      break;
    value.remove_prefix(colon + 1);
  }
  return paths;
}

bool SerialMatches(std::string_view attached, std::string_view requested) {
  // The four-iterator form of std::equal also compares lengths, so a mere prefix of a serial does
  // not match.
  return !requested.empty() && std::equal(attached.begin(), attached.end(), requested.begin(),
                                          requested.end(), [](char a, char b) {
                                            // tolower is undefined for negative values other than
                                            // EOF, which a plain char can hold, hence the casts.
                                            return std::tolower(static_cast<unsigned char>(a)) ==
                                                   std::tolower(static_cast<unsigned char>(b));
                                          });
}

std::vector<std::string> ListBoxSerials(int vendor_id, int product_id) {
  std::unique_ptr<DeviceBackend> backend = MakeBackendFromEnvironment();
  return Serials(*backend, Candidates(*backend, vendor_id, product_id), vendor_id, product_id);
}

BoxChoice ChooseBox(std::string_view requested_serial, int vendor_id, int product_id) {
  std::unique_ptr<DeviceBackend> backend = MakeBackendFromEnvironment();
  std::vector<InterfaceInfo> candidates = Candidates(*backend, vendor_id, product_id);
  // One box or none: nothing to choose, and nothing is opened before the tool's own open.
  if (requested_serial.empty() && candidates.size() <= 1)
    return BoxChoice{true, {}, {}};
  const std::vector<std::string> serials =
      Serials(*backend, std::move(candidates), vendor_id, product_id);
  if (requested_serial.empty()) {
    // Several candidates may shrink to one box or none once identified. The serial stays empty, so
    // the tool's open takes the first box that opens.
    if (serials.size() <= 1)
      return BoxChoice{true, {}, {}};
    return Refused("Several writer boxes are attached (" + SerialList(serials) +
                   "); name one with --box SERIAL.");
  }
  const auto named = [&](const std::string& serial) {
    return SerialMatches(serial, requested_serial);
  };
  const auto count = std::count_if(serials.begin(), serials.end(), named);
  if (count == 0)
    return Refused("No writer box with serial number " + std::string(requested_serial) +
                   " is attached (attached: " + SerialList(serials) + ").");
  // Picking either of two boxes with the same serial would be a guess, so the request is refused.
  if (count > 1)
    return Refused("Several attached writer boxes have the serial number " +
                   std::string(requested_serial) + ".");
  // The count is exactly 1 here, so find_if cannot return end. The result has the attached
  // spelling: a request for "ab12" returns "AB12" if the box reports it so.
  return BoxChoice{true, *std::find_if(serials.begin(), serials.end(), named), {}};
}

}  // namespace hidlink
