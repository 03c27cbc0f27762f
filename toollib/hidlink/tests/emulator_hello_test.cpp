// The emulator backend against a socket that greets with garbage: the open fails cleanly.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hidlink/emulator_wire.h"
#include "hidlink/writer_link.h"

namespace {

// A minimal greeting that opens: the magic, then vendor ID 0x04D8 and the product ID, low byte
// first. The zeros after them mean that no buffer count is refused, and the message ends before
// any serial number.
std::vector<std::uint8_t> GoodHello() {
  std::vector<std::uint8_t> hello(hidlink::wire::kHelloFixedSize, 0);
  std::memcpy(hello.data(), hidlink::wire::kHelloMagic, sizeof hidlink::wire::kHelloMagic);
  hello[8] = 0xD8;
  hello[9] = 0x04;
  hello[10] = static_cast<std::uint8_t>(hidlink::kBoxProductId);
  hello[11] = static_cast<std::uint8_t>(hidlink::kBoxProductId >> 8);
  return hello;
}

// A busy message naming this process as the holder, in place of the hello.
std::vector<std::uint8_t> Busy(std::vector<std::uint8_t> hello) {
  const auto pid = static_cast<std::uint32_t>(getpid());
  std::vector<std::uint8_t> busy(std::begin(hidlink::wire::kBusyMagic),
                                 std::end(hidlink::wire::kBusyMagic));
  for (int i = 0; i < 4; ++i)
    busy.push_back(static_cast<std::uint8_t>(pid >> (8 * i)));
  busy.insert(busy.end(), hello.begin() + sizeof hidlink::wire::kHelloMagic, hello.end());
  return busy;
}

struct HelloCase {
  const char* name;
  std::vector<std::uint8_t> hello;
  bool opens = false;
  bool busy = false;  // the open names this process as the box's holder
};

class HostileHelloTest : public ::testing::TestWithParam<HelloCase> {};

TEST_P(HostileHelloTest, OnlyAWellFormedGreetingOfTheBoxOpens) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("hello-" + std::to_string(getpid()) + ".sock"))
          .string();
  unlink(path.c_str());
  int server = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  std::thread greeter([&] {
    int host = accept(server, nullptr, nullptr);
    if (!GetParam().hello.empty())
      send(host, GetParam().hello.data(), GetParam().hello.size(), MSG_NOSIGNAL);
    // A host that accepts the greeting claims the box, and is granted it.
    pollfd claim{host, POLLIN, 0};
    std::uint8_t message = 0;
    if (poll(&claim, 1, 500) == 1 && recv(host, &message, 1, 0) == 1 &&
        message == hidlink::wire::kClaim)
      send(host, &hidlink::wire::kClaimGranted, 1, MSG_NOSIGNAL);
    shutdown(host, SHUT_WR);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(host);
  });

  setenv(hidlink::kEmulatorSocketVariable, path.c_str(), 1);
  hidlink::WriterLink link{20};
  EXPECT_EQ(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false),
            GetParam().opens);
  EXPECT_EQ(link.IsOpen(), GetParam().opens);
  EXPECT_EQ(link.BusyHolder().find("process " + std::to_string(getpid())) == 0, GetParam().busy)
      << link.BusyHolder();
  link.CloseWriterLink();
  greeter.join();
  unsetenv(hidlink::kEmulatorSocketVariable);
  close(server);
  unlink(path.c_str());
}

// The stated length and the number of bytes that follow are separate, so a case can make them
// disagree.
std::vector<std::uint8_t> WithSerial(std::vector<std::uint8_t> hello, std::uint8_t length,
                                     std::size_t bytes) {
  hello.push_back(length);
  hello.insert(hello.end(), bytes, 'S');
  return hello;
}

std::vector<std::uint8_t> With(std::vector<std::uint8_t> hello, std::size_t index,
                               std::uint8_t value) {
  hello[index] = value;
  return hello;
}

INSTANTIATE_TEST_SUITE_P(
    Greetings, HostileHelloTest,
    ::testing::Values(HelloCase{"WellFormed", GoodHello(), true}, HelloCase{"Nothing", {}},
                      HelloCase{"Short", {'V', 'O', 'X'}},
                      HelloCase{"WrongMagic", With(GoodHello(), 0, 'W')},
                      HelloCase{"TooManyRefusedCounts", With(GoodHello(), 13, 200)},
                      HelloCase{"RefusedCountsCutOff", With(GoodHello(), 13, 3)},
                      HelloCase{"OtherProduct", With(GoodHello(), 10, 0x01)},
                      HelloCase{"WithSerial", WithSerial(GoodHello(), 5, 5), true},
                      HelloCase{"SerialCutOff", WithSerial(GoodHello(), 9, 5)},
                      HelloCase{"SerialOfLengthZero", WithSerial(GoodHello(), 0, 0)},
                      HelloCase{"SerialTooLong", WithSerial(GoodHello(), 65, 65)},
                      HelloCase{"Busy", Busy(WithSerial(GoodHello(), 5, 5)), false, true},
                      HelloCase{"BusyCutOff", {'V', 'O', 'X', 'B', 'U', 'S', 'Y', '\0', 1}},
                      HelloCase{"BusyOfAnotherProduct", Busy(With(GoodHello(), 10, 0x01))}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
