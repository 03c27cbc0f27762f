// The operator's hand at the box: a Unix-domain stream socket on which tests, benchmarks and
// people swap the chip while the box runs, without the host losing its connection.
//
// Each line is one command, answered by one line, "ok" or "error: WHY":
//   seat FILE [CODE] [BYTE]  seats the chip whose memory is FILE (created blank at the chip's
//                            size), of family CODE (_Nzz10 ... _Nzz341; without it the family
//                            of the chip seated last), answering with detection byte BYTE
//                            (hexadecimal, 0x optional) instead of its own when given
//   empty                    takes the chip out; its file keeps what was programmed
// A line longer than kMaxControlLine bytes, or a line that is no command, is answered with an
// error and changes nothing. The commands take effect between two host requests.
#pragma once

#include <poll.h>

#include <cstddef>
#include <string>
#include <vector>

#include "chip_socket.h"

namespace voxbox {

inline constexpr std::size_t kMaxControlLine = 4096;

// Carries out one command line on `socket`; the answer without its line end.
std::string RunControlCommand(const std::string& line, ChipSocket& socket);

class ControlSocket {
 public:
  ControlSocket() = default;
  ~ControlSocket();
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;

  // Listens on `path` (replacing a stale socket there). False with a message in `error`.
  bool Listen(const std::string& path, std::string& error);
  void Watch(std::vector<pollfd>& entries) const;
  void Serve(const std::vector<pollfd>& entries, ChipSocket& socket);

 private:
  struct Client {
    int fd;
    std::string pending;  // received bytes not yet ending in a line end
  };
  void Accept();
  // False when the client is to be dropped.
  bool Hear(Client& client, ChipSocket& socket);

  std::string path_;
  int listen_fd_ = -1;
  std::vector<Client> clients_;
};

// Sends `line` to the control socket at `path` and waits up to 5 s for its answer. False with a
// message in `answer` when the socket cannot be reached or does not answer.
bool SendControlLine(const std::string& path, const std::string& line, std::string& answer);

}  // namespace voxbox
