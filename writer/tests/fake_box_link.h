// An in-process stand-in for the writer box behind the transfer engine: OTP memory with an
// address counter, the one-reply-late rule, and faults for tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "transfer/pipelined_transfer.h"

namespace writer::testing_support {

class FakeBoxLink : public TransferLink {
 public:
  using Reply = std::array<uint8_t, hidlink::kPayloadSize>;

  explicit FakeBoxLink(size_t chip_size, int depth = 4) : memory(chip_size, 0xFF), depth(depth) {
    last_result_.fill(0xEE);  // the answer to whatever preceded the run
  }

  bool HandlesOpen() override { return open; }
  int PipelineDepth() override { return depth; }

  bool WriteReport(const uint8_t* payload) override {
    if (failed_read)
      ++requests_after_failure;
    requests.push_back({payload[0], payload[1]});
    ++sent_;
    if (sent_ != lose_reply_to_request)
      outgoing_.push_back(last_result_);
    last_result_ = Execute(payload);
    max_in_flight = std::max(max_in_flight, outgoing_.size());
    return true;
  }

  int ReadReport(uint8_t* buffer, int) override {
    if (outgoing_.empty())
      return 0;
    std::memcpy(buffer, outgoing_.front().data(), hidlink::kPayloadSize);
    outgoing_.pop_front();
    return hidlink::kPayloadSize;
  }

  bool ReadRawReport(uint8_t* report) override {
    report[0] = 0;
    if (ReadReport(report + 1, 3000) == 0) {
      failed_read = true;
      return false;
    }
    return true;
  }

  struct Request {
    uint8_t command;
    uint8_t length;
  };

  std::vector<uint8_t> memory;
  uint32_t address = 0;
  int depth;
  bool open = true;
  int lose_reply_to_request = -1;  // 1-based request whose reply never comes
  int reply_count_override = -1;   // count byte put in every READ_DATA reply when set
  std::vector<Request> requests;
  size_t max_in_flight = 0;
  int requests_after_failure = 0;
  bool failed_read = false;

 private:
  Reply Execute(const uint8_t* request) {
    Reply result{};
    result[0] = request[0];
    const int length = request[1];
    if (request[0] == box::kWriteData) {
      for (int i = 0; i < length && address < memory.size(); ++i, ++address)
        memory[address] &= request[5 + i];  // OTP: bits only turn from 1 to 0
    } else if (request[0] == box::kReadData) {
      int i = 0;
      for (; i < length && address < memory.size(); ++i, ++address)
        result[5 + i] = memory[address];
      result[1] = static_cast<uint8_t>(reply_count_override >= 0 ? reply_count_override : i);
    }
    return result;
  }

  std::deque<Reply> outgoing_;
  Reply last_result_;
  int sent_ = 0;
};

// ROM bytes served from memory; `piece` bounds each read as the enciphered region's edge does.
class MemoryImage : public ImageSource {
 public:
  explicit MemoryImage(std::vector<uint8_t> bytes, int piece = 1 << 20)
      : bytes(std::move(bytes)), piece(piece) {}

  int Read(uint8_t* destination, int count, int32_t& started_at) override {
    started_at = static_cast<int32_t>(position);
    const size_t n = std::min({static_cast<size_t>(count), static_cast<size_t>(piece),
                               bytes.size() - std::min(bytes.size(), position)});
    std::memcpy(destination, bytes.data() + position, n);
    position += n;
    return static_cast<int>(n);
  }

  std::vector<uint8_t> bytes;
  size_t position = 0;
  int piece;
};

}  // namespace writer::testing_support
