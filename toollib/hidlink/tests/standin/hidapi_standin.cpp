#include "hidapi_standin.h"

#include <hidapi/hidapi.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>

#include "box.h"
#include "box_options.h"
#include "chip_socket.h"
#include "firmware_area.h"

namespace hidapi_standin {

// One attached device: the box's firmware logic over its chip and firmware area. Named (not in an
// anonymous namespace) because the opaque hid_device of the C interface points to it.
struct Device {
  AttachedDevice attached;
  std::string chip_file;
  voxbox::BoxOptions options;
  voxbox::ChipSocket socket;
  voxbox::FirmwareArea firmware;
  // Declared after the options, socket and firmware it is built over, so it is destroyed before
  // them.
  std::unique_ptr<voxbox::Box> box;
  // The result of the last executed report, held back until the next report queues it.
  voxbox::Payload last_result{};
  int generation = 0;  // counts the times the device left the bus
  // Counted down by hid_enumerate alone; while it is above zero, hid_open_path refuses the device
  // as well.
  int missing_enumerations = 0;
};

namespace {

// One report ID byte in front of the 64 payload bytes.
constexpr std::size_t kReportSize = 65;
constexpr std::size_t kPayloadSize = 64;
constexpr std::size_t kQueueLength = 64;  // the hidraw input queue

struct State {
  std::string folder;
  // Held by pointer so that a Device keeps its address when the vector grows: open handles point
  // to it.
  std::vector<std::unique_ptr<Device>> devices;
  int gone_enumerations = 1;
  CallLog log;
};

State& Standin() {
  static State state;
  return state;
}

Device* FindDevice(const std::string& path) {
  for (const auto& device : Standin().devices)
    if (device->attached.path == path)
      return device.get();
  return nullptr;
}

}  // namespace

// Also sets the open-handle count to zero, so a handle closed after this would take it to -1.
void Reset(const std::string& folder) {
  State& state = Standin();
  state.devices.clear();
  state.folder = folder;
  state.gone_enumerations = 1;
  state.log = {};
}

void Attach(const AttachedDevice& attached) {
  State& state = Standin();
  std::ofstream node(attached.path, std::ios::app);  // the device node the backend locks
  auto device = std::make_unique<Device>();
  device->attached = attached;
  device->chip_file = state.folder + "/chip-" + std::to_string(state.devices.size()) + ".bin";
  device->options.chip_code = attached.chip;
  device->options.chip_file = device->chip_file;
  device->options.start_mode =
      attached.boot_code ? voxbox::Mode::kBootCode : voxbox::Mode::kApplication;
  std::string error;
  if (!device->socket.Insert(attached.chip, attached.chip == "none" ? "" : device->chip_file,
                             error) ||
      !device->firmware.Load("", device->options.app_version, error))
    std::abort();  // a test set-up that cannot work
  device->box = std::make_unique<voxbox::Box>(device->options, device->socket, device->firmware);
  state.devices.push_back(std::move(device));
}

// Read when a device leaves the bus, so a device that is already away keeps its old count.
void SetGoneEnumerations(int count) { Standin().gone_enumerations = count; }

// The reference stays live: a test that holds it sees later calls, and sees ClearLog empty it.
const CallLog& Log() { return Standin().log; }

// Keeps open_handles because it is a balance and not history: with one handle open, zeroing it
// would make the later close give -1.
void ClearLog() {
  CallLog& log = Standin().log;
  const int open_handles = log.open_handles;
  log = {};
  log.open_handles = open_handles;
}

// Reads the chip's file, not the emulator's memory, so only bytes already written out show up. An
// unknown path or a missing file gives an empty vector, and a file shorter than `length` gives
// just what it holds.
std::vector<std::uint8_t> ChipBytes(const std::string& path, std::size_t length) {
  const Device* device = FindDevice(path);
  if (device == nullptr)
    return {};
  std::ifstream in(device->chip_file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  bytes.resize(std::min(bytes.size(), length));
  return bytes;
}

}  // namespace hidapi_standin

using hidapi_standin::Device;

struct hid_device_ {
  Device* device;
  int generation;  // the device's generation when opened: a later one has left the bus
  // Belongs to the handle, so closing it discards replies not yet read.
  std::deque<voxbox::Payload> input;
};

namespace {

// A handle opened at generation 0 is gone once its device reaches 1, and stays so; only a new open
// picks up the current generation.
bool Gone(const hid_device* handle) {
  return handle == nullptr || handle->device->generation != handle->generation;
}

wchar_t* CopyWide(const std::wstring& text) {
  // calloc matches the free in hid_free_enumeration, and the extra zeroed element is the
  // terminator, which the copy below leaves out.
  auto* copy = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
  std::wmemcpy(copy, text.c_str(), text.size());
  return copy;
}

}  // namespace

extern "C" {

int hid_init(void) {
  ++hidapi_standin::Standin().log.init_calls;
  return 0;
}

int hid_exit(void) {
  ++hidapi_standin::Standin().log.exit_calls;
  return 0;
}

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
  hid_device_info* first = nullptr;
  // Points at the link to fill next, so entries keep the order of attachment and the list stays
  // null when nothing matches.
  hid_device_info** next = &first;
  for (const auto& device : hidapi_standin::Standin().devices) {
    // Comes before the ID filter, so an enumeration for another vendor counts too. With a count of
    // 2, two calls pass over the device and the third lists it.
    if (device->missing_enumerations > 0) {
      --device->missing_enumerations;
      continue;
    }
    const auto& attached = device->attached;
    // As in hidapi, an ID of 0 matches any device.
    if ((vendor_id != 0 && vendor_id != attached.vendor_id) ||
        (product_id != 0 && product_id != attached.product_id))
      continue;
    auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    info->path = strdup(attached.path.c_str());
    info->vendor_id = attached.vendor_id;
    info->product_id = attached.product_id;
    info->serial_number = CopyWide(attached.serial);
    *next = info;
    next = &info->next;
  }
  return first;
}

void hid_free_enumeration(struct hid_device_info* devices) {
  while (devices != nullptr) {
    hid_device_info* next = devices->next;
    std::free(devices->path);
    std::free(devices->serial_number);
    std::free(devices);
    devices = next;
  }
}

hid_device* hid_open_path(const char* path) {
  Device* device = hidapi_standin::FindDevice(path == nullptr ? "" : path);
  if (device == nullptr || device->missing_enumerations > 0)
    return nullptr;
  hidapi_standin::Standin().log.opened_paths.emplace_back(path);
  ++hidapi_standin::Standin().log.open_handles;
  // A new host connection: the box's first reply carries zeros.
  device->last_result = {};
  return new hid_device_{device, device->generation, {}};
}

// Takes the first match, and a null serial number fits any box. Unlike in hid_enumerate, an ID of
// 0 is no wildcard here.
hid_device* hid_open(unsigned short vendor_id, unsigned short product_id,
                     const wchar_t* serial_number) {
  for (const auto& device : hidapi_standin::Standin().devices) {
    const auto& attached = device->attached;
    if (attached.vendor_id == vendor_id && attached.product_id == product_id &&
        (serial_number == nullptr || attached.serial == serial_number))
      return hid_open_path(attached.path.c_str());
  }
  return nullptr;
}

int hid_write(hid_device* handle, const unsigned char* data, size_t length) {
  auto& log = hidapi_standin::Standin().log;
  // Logged before the checks, so that rejected reports show up too; an empty one is logged with ID
  // 0xFF as it has no first byte.
  log.write_lengths.push_back(length);
  log.write_report_ids.push_back(length > 0 ? data[0] : 0xFF);
  if (Gone(handle) || length != hidapi_standin::kReportSize || data[0] != 0)
    return -1;
  Device& device = *handle->device;
  voxbox::Payload request{};
  std::memcpy(request.data(), data + 1, hidapi_standin::kPayloadSize);
  const voxbox::Outcome outcome = device.box->Execute(request);
  // Must run before last_result is replaced, or each reply would carry its own request's result.
  // With 64 replies waiting the new one is dropped, but last_result still moves on.
  if (handle->input.size() < hidapi_standin::kQueueLength)
    handle->input.push_back(device.last_result);
  device.last_result = outcome.result;
  if (outcome.reenumerate_as) {
    // The box leaves the bus with this report and comes back running the other code.
    ++device.generation;
    device.missing_enumerations = hidapi_standin::Standin().gone_enumerations;
    device.box->Restart(*outcome.reenumerate_as);
  }
  return static_cast<int>(length);
}

int hid_read_timeout(hid_device* handle, unsigned char* data, size_t length, int milliseconds) {
  auto& log = hidapi_standin::Standin().log;
  log.read_lengths.push_back(length);
  log.read_timeouts.push_back(milliseconds);
  // Replies queued before the box left can still be read; -1 comes once they are used up.
  if (Gone(handle) && (handle == nullptr || handle->input.empty()))
    return -1;
  if (handle->input.empty())
    return 0;
  // At most 64 bytes are handed over. A shorter buffer gets the start of the reply, and the rest
  // is lost with the pop.
  const std::size_t count = std::min(length, hidapi_standin::kPayloadSize);
  std::memcpy(data, handle->input.front().data(), count);
  handle->input.pop_front();
  return static_cast<int>(count);
}

int hid_read(hid_device* handle, unsigned char* data, size_t length) {
  // In hidapi -1 means wait for ever, but here it is just logged, and an empty queue still returns
  // 0 at once.
  return hid_read_timeout(handle, data, length, -1);
}

void hid_close(hid_device* handle) {
  if (handle == nullptr)
    return;
  --hidapi_standin::Standin().log.open_handles;
  delete handle;
}

const wchar_t* hid_error(hid_device*) { return L"hidapi stand-in"; }

}  // extern "C"
