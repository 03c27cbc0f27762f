#include "control_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <sstream>

#include "socket_bus.h"

namespace voxbox {
namespace {

constexpr std::size_t kMaxClients = 8;
constexpr int kAnswerWaitMs = 5000;

std::optional<std::uint8_t> ParseByte(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  unsigned value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || value > 0xFF)
    return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::string Seat(const std::vector<std::string>& words, ChipSocket& socket) {
  if (words.size() < 2 || words.size() > 4)
    return "error: seat takes FILE [CODE] [BYTE]";
  std::string code;
  std::optional<std::uint8_t> detection_byte;
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (code.empty() && kitfiles::ChipOfFamilyCode(words[i]) != nullptr) {
      code = words[i];
      continue;
    }
    detection_byte = ParseByte(words[i]);
    if (!detection_byte || i + 1 != words.size())
      return "error: not a chip family code or a detection byte: " + words[i];
  }
  if (code.empty()) {
    if (socket.LastKind() == nullptr)
      return "error: seat needs a chip family code: no chip was seated before";
    code = std::string(socket.LastKind()->family_code);
  }
  std::string error;
  if (!socket.Insert(code, words[1], error, detection_byte))
    return "error: " + error;
  return "ok";
}

}  // namespace

std::string RunControlCommand(const std::string& line, ChipSocket& socket) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  if (words.empty())
    return "error: empty line; commands: seat FILE [CODE] [BYTE], empty";
  if (words[0] == "seat")
    return Seat(words, socket);
  if (words[0] == "empty" && words.size() == 1) {
    socket.Empty();
    return "ok";
  }
  return "error: unknown command: " + words[0] + "; commands: seat FILE [CODE] [BYTE], empty";
}

ControlSocket::~ControlSocket() {
  for (const Client& client : clients_)
    close(client.fd);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(path_.c_str());
  }
}

bool ControlSocket::Listen(const std::string& path, std::string& error) {
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    error = "cannot listen on " + path + ": the path is empty or too long";
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(fd, 4) == 0) {
      listen_fd_ = fd;
      path_ = path;
      return true;
    }
    const int failure = errno;
    close(fd);
    errno = failure;
  }
  error = "cannot listen on " + path + ": " + std::strerror(errno);
  return false;
}

void ControlSocket::Watch(std::vector<pollfd>& entries) const {
  if (listen_fd_ >= 0)
    entries.push_back({listen_fd_, POLLIN, 0});
  for (const Client& client : clients_)
    entries.push_back({client.fd, POLLIN, 0});
}

void ControlSocket::Serve(const std::vector<pollfd>& entries, ChipSocket& socket) {
  const auto ready = [&entries](int fd) {
    return std::any_of(entries.begin(), entries.end(),
                       [fd](const pollfd& entry) { return entry.fd == fd && entry.revents != 0; });
  };
  for (auto client = clients_.begin(); client != clients_.end();) {
    if (ready(client->fd) && !Hear(*client, socket)) {
      close(client->fd);
      client = clients_.erase(client);
    } else {
      ++client;
    }
  }
  if (listen_fd_ >= 0 && ready(listen_fd_))
    Accept();
}

void ControlSocket::Accept() {
  const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0)
    return;
  if (clients_.size() >= kMaxClients) {
    close(clients_.front().fd);
    clients_.erase(clients_.begin());
  }
  clients_.push_back({fd, {}});
}

bool ControlSocket::Hear(Client& client, ChipSocket& socket) {
  char buffer[1024];
  const ssize_t received = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (received < 0)
    return errno == EINTR || errno == EAGAIN;
  if (received == 0)
    return false;
  client.pending.append(buffer, static_cast<std::size_t>(received));
  for (std::size_t end = client.pending.find('\n'); end != std::string::npos;
       end = client.pending.find('\n')) {
    std::string line = client.pending.substr(0, end);
    client.pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const std::string answer = RunControlCommand(line, socket) + "\n";
    send(client.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  if (client.pending.size() > kMaxControlLine) {
    static const char kTooLong[] = "error: line too long\n";
    send(client.fd, kTooLong, sizeof kTooLong - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    return false;
  }
  return true;
}

bool SendControlLine(const std::string& path, const std::string& line, std::string& answer) {
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    answer = "the control socket path is empty or too long: " + path;
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    answer = "cannot reach the control socket " + path + ": " + std::strerror(errno);
    if (fd >= 0)
      close(fd);
    return false;
  }
  const std::string message = line + "\n";
  bool sent = send(fd, message.data(), message.size(), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(message.size());
  answer.clear();
  while (sent && (answer.empty() || answer.back() != '\n')) {
    pollfd entry{fd, POLLIN, 0};
    char buffer[256];
    if (poll(&entry, 1, kAnswerWaitMs) != 1)
      break;
    const ssize_t received = recv(fd, buffer, sizeof buffer, 0);
    if (received <= 0)
      break;
    answer.append(buffer, static_cast<std::size_t>(received));
  }
  close(fd);
  if (answer.empty() || answer.back() != '\n') {
    answer = "no answer from the control socket " + path;
    return false;
  }
  answer.pop_back();
  return true;
}

}  // namespace voxbox
