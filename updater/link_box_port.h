// The updater's box port over the kit's writer link and box commands (a real box through
// hidapi, or the voxbox emulator when VOXBOX_SOCKET names its socket).
#pragma once

#include "box_port.h"
#include "hidlink/writer_link.h"

namespace updater {

class LinkBoxPort final : public BoxPort {
 public:
  LinkBoxPort();

  int QueryPlatformFamily() override;
  bool SelectBox(const std::string& serial, std::string& reason) override;
  std::string Serial() const override { return serial_; }
  bool Open(bool blocking) override;
  void Close() override;
  std::string OpenFailureReason() const override;
  void DrainInput() override;
  bool LinkTest() override;
  BoxVersion GetVersion() override;
  void EnterBoot() override;
  void RunApplication() override;
  bool WriteReport(const Request& request) override;
  int ReadReport(Reply& reply, int timeout_ms) override;

 private:
  hidlink::WriterLink link_;
  std::string serial_;
};

}  // namespace updater
