// What the updater needs of the writer box: the writer link and the box commands it sends.
// The tool talks to the box through LinkBoxPort; tests of the steps use a scripted box.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol/box_commands.h"

namespace updater {

// 64 payload bytes of one request.
using Request = box::Payload;
// Room for one reply: 64 payload bytes and the terminating zero the link appends.
using Reply = std::array<std::uint8_t, hidlink::kReportSize>;
// Major and minor as the box reports them; 255.255 when no valid answer came.
using BoxVersion = box::FirmwareVersion;

class BoxPort {
 public:
  virtual ~BoxPort() = default;
  // 1 on the Windows 9x family, 2 on the NT family (every current system), 0 when unknown.
  virtual int QueryPlatformFamily() = 0;
  // Picks the box every later Open takes, without sending anything to a box: the one `serial`
  // names, or with an empty serial the only one attached. False with the reason (naming the
  // attached serial numbers) when several are attached and none is named, or none is named so.
  virtual bool SelectBox(const std::string& serial, std::string& reason) = 0;
  // The serial number of the box SelectBox picked; empty when it is not known.
  virtual std::string Serial() const = 0;
  // Opens the writer box by the kit's vendor and product ID, asking for 64 input buffers. The
  // open box is held for this run: a box another run holds is refused before anything is sent.
  virtual bool Open(bool blocking) = 0;
  virtual void Close() = 0;
  // After a failed Open: why, as a line to print ("The writer box BOX-A is in use by process
  // 4242 (voxwriter); nothing was sent to it."), or empty.
  virtual std::string OpenFailureReason() const { return {}; }
  virtual void DrainInput() = 0;
  // True when all five echoes of the link test matched.
  virtual bool LinkTest() = 0;
  // Version of whatever runs in the box, application or boot code.
  virtual BoxVersion GetVersion() = 0;
  // Both switches make the box leave the bus; the caller closes and reopens the link.
  virtual void EnterBoot() = 0;
  virtual void RunApplication() = 0;
  // One report each way; ReadReport gives the payload byte count, 0 when nothing arrived.
  virtual bool WriteReport(const Request& request) = 0;
  virtual int ReadReport(Reply& reply, int timeout_ms) = 0;
};

}  // namespace updater
