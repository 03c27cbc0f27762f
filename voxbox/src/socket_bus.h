// The box on a Unix-domain seqpacket socket that one host at a time uses. It greets each host
// (USB identity, refused input-buffer counts, serial number); a host that connects while another
// uses the box takes it over with its first message, so one that only reads the greeting (to
// learn the serial number) disturbs nobody.
#pragma once

#include <string>

#include "box_bus.h"
#include "box_options.h"

namespace voxbox {

class SocketBus : public BoxBus {
 public:
  explicit SocketBus(const BoxOptions& options);
  ~SocketBus() override;
  SocketBus(const SocketBus&) = delete;
  SocketBus& operator=(const SocketBus&) = delete;

  bool Join(std::string& error) override;
  void Leave() override;
  void Watch(std::vector<pollfd>& entries) const override;
  void Serve(const std::vector<pollfd>& entries, BusListener& listener) override;
  void Send(const Payload& reply) override;
  bool HostAcknowledgesReplies() const override { return true; }

 private:
  void AcceptHost(BusListener& listener);
  void DropHost(BusListener& listener);
  void DropNewcomer();
  void HearNewcomer(BusListener& listener);
  void ReceiveFromHost(BusListener& listener);
  void SendHello(int fd);

  const BoxOptions& options_;
  int listen_fd_ = -1;
  int host_fd_ = -1;
  // A newer connection, greeted, that takes the box over with its first message.
  int newcomer_fd_ = -1;
};

}  // namespace voxbox
