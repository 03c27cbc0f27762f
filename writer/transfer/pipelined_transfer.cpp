#include "transfer/pipelined_transfer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>

namespace writer {
namespace {

constexpr int kWriteEndTimeoutMs = 500;
constexpr int kReportIdSize = 1;  // raw replies carry the report ID before the payload
constexpr uint32_t kSlaveMarkerAddress = 8;
constexpr uint32_t kProgressInterval = 1024;

using Request = std::array<uint8_t, hidlink::kPayloadSize>;
using RawReply = std::array<uint8_t, hidlink::kReportSize>;

// Fills the request's length and data for the next chunk of at most `wanted` bytes and returns
// its length; 0 ends the sending.
using ChunkFiller = std::function<int(Request& request, int wanted)>;
// Takes one reply of a data request; false ends the run with failure.
using ReplyHandler = std::function<bool(const RawReply& reply)>;

struct PipelineRun {
  uint8_t command;
  uint32_t start;
  uint32_t end;
  ChunkFiller fill;
  ReplyHandler handle;  // empty for write runs
  TransferProgress* progress = nullptr;
};

// The reply's count of data bytes; -1 when no chunk reply can carry that many.
int ReplyCount(const RawReply& reply) {
  // The count byte is signed: a negative count is no chunk reply.
  // NOLINTNEXTLINE(bugprone-signed-char-misuse)
  const int count = static_cast<int8_t>(reply[kReportIdSize + box::kLengthByte]);
  return count >= 0 && count <= box::kMaxChunk ? count : -1;
}

const uint8_t* ReplyData(const RawReply& reply) {
  return reply.data() + kReportIdSize + box::kDataByte;
}

bool RunPipeline(TransferLink& link, const PipelineRun& run) {
  if (!link.HandlesOpen())
    return false;
  const uint64_t length = uint64_t{run.end} - run.start + 1;
  uint64_t requested = 0;
  Request request{};
  request[box::kCommandByte] = run.command;
  RawReply reply{};
  // Lengths of the data requests whose replies are still to come, oldest first.
  std::deque<int> in_flight;

  auto next_chunk = [&]() -> int {
    const int wanted = static_cast<int>(std::min<uint64_t>(box::kMaxChunk, length - requested));
    if (wanted <= 0)
      return 0;
    const int sent = run.fill(request, wanted);
    request[box::kLengthByte] = static_cast<uint8_t>(sent);
    requested += static_cast<uint64_t>(sent);
    if (sent > 0)
      in_flight.push_back(sent);
    return sent;
  };
  auto take_reply = [&]() -> bool {
    if (!link.ReadRawReport(reply.data()))
      return false;
    if (run.handle && !run.handle(reply))
      return false;
    if (!in_flight.empty()) {
      if (run.progress != nullptr)
        run.progress->BytesDone(static_cast<uint32_t>(in_flight.front()));
      in_flight.pop_front();
    }
    return true;
  };

  const int depth = std::max(1, link.PipelineDepth());
  int primed = 0;
  // A request that could not be sent has no reply to wait for: the run ends at once.
  while (primed < depth && next_chunk() > 0) {
    if (!link.WriteReport(request.data()))
      return false;
    ++primed;
  }
  // The first reply belongs to the request sent before the run; with nothing primed there is
  // no reply to wait for.
  if (primed > 0 && !link.ReadRawReport(reply.data()))
    return false;
  if (primed == depth) {
    while (next_chunk() > 0) {
      if (!link.WriteReport(request.data()) || !take_reply())
        return false;
      if (requested % kProgressInterval < box::kMaxChunk)
        PrintProgress(static_cast<uint32_t>(run.start + requested), run.end, kProgressRunning);
    }
  }

  request[box::kCommandByte] = box::kNop;
  request[box::kLengthByte] = 1;
  if (!link.WriteReport(request.data()))
    return false;
  if (primed == 0 && !link.ReadRawReport(reply.data()))
    return false;
  for (int i = 0; i < primed; ++i) {
    if (!take_reply())
      return false;
  }

  if (run.command == box::kWriteData) {
    Request closing{};
    std::array<uint8_t, hidlink::kReportSize> answer{};
    closing[box::kCommandByte] = box::kWriteEnd;
    closing[box::kLengthByte] = 1;
    // Every data reply has come back by now: the closing exchange lets the chip finish, and
    // its replies, or their absence, decide nothing.
    static_cast<void>(link.WriteReport(closing.data()));
    static_cast<void>(link.ReadReport(answer.data(), kWriteEndTimeoutMs));
    closing[box::kCommandByte] = box::kNop;
    static_cast<void>(link.WriteReport(closing.data()));
    static_cast<void>(link.ReadReport(answer.data(), kWriteEndTimeoutMs));
  }
  return true;
}

// Reads exactly `count` image bytes, continuing where the reader stopped at the edge of the
// enciphered region; false when the image runs out or is out of step with `address`.
bool ReadImageAt(ImageSource& image, uint8_t* destination, int count, uint32_t address) {
  int delivered = 0;
  while (delivered < count) {
    int32_t started_at = 0;
    const int got = image.Read(destination + delivered, count - delivered, started_at);
    if (got <= 0)
      return false;
    if (static_cast<int64_t>(started_at) != int64_t{address} + delivered) {
      std::fputs("Fatel Error !!\n", stdout);
      return false;
    }
    delivered += got;
  }
  return true;
}

// What a write sends for an image byte at `address`: the slave marker goes to address 8.
uint8_t WrittenByte(bool slave, int64_t address, uint8_t image_byte) {
  return slave && address == kSlaveMarkerAddress ? kSlaveMarker : image_byte;
}

}  // namespace

bool WriteFromImage(TransferLink& link, ImageSource& image, uint32_t start, uint32_t end,
                    bool slave, TransferProgress* progress) {
  auto fill = [&](Request& request, int wanted) {
    uint8_t* data = request.data() + box::kDataByte;
    int32_t started_at = 0;
    const int delivered = std::max(0, image.Read(data, wanted, started_at));
    for (int i = 0; i < delivered; ++i)
      data[i] = WrittenByte(slave, int64_t{started_at} + i, data[i]);
    return delivered;
  };
  return RunPipeline(link, {box::kWriteData, start, end, fill, {}, progress});
}

bool WriteFromMemory(TransferLink& link, const uint8_t* bytes, uint32_t start, uint32_t end,
                     TransferProgress* progress) {
  size_t offset = 0;
  auto fill = [&](Request& request, int wanted) {
    std::memcpy(request.data() + box::kDataByte, bytes + offset, static_cast<size_t>(wanted));
    offset += static_cast<size_t>(wanted);
    return wanted;
  };
  return RunPipeline(link, {box::kWriteData, start, end, fill, {}, progress});
}

bool ReadIntoMemory(TransferLink& link, uint8_t* destination, uint32_t start, uint32_t end,
                    TransferProgress* progress) {
  const uint64_t length = uint64_t{end} - start + 1;
  uint64_t filled = 0;
  auto fill = [](Request&, int wanted) { return wanted; };
  auto handle = [&](const RawReply& reply) {
    const int reply_count = ReplyCount(reply);
    const auto count = static_cast<uint64_t>(reply_count);
    if (reply_count < 0 || count > length - filled)
      return false;
    std::memcpy(destination + filled, ReplyData(reply), count);
    filled += count;
    return true;
  };
  return RunPipeline(link, {box::kReadData, start, end, fill, handle, progress}) &&
         filled == length;
}

ChipComparison::ChipComparison(ImageSource* image, uint32_t start, unsigned flags,
                               int system_info_length)
    : image_(image), next_address_(start), flags_(flags),
      marker_address_(int64_t{system_info_length} - 8),
      first_skipped_(int64_t{system_info_length} - 10) {}

void ChipComparison::JudgeCompletion(bool slave) {
  judge_completion_ = image_ != nullptr;
  slave_ = slave;
}

// The mismatches one chip byte counts: against the blank value any flag exempts L-10 to L-7;
// against the image a slave marker that holds neither 0x5A nor 0xFF counts, and so does a byte
// that differs from the image outside the skipped test area (so a bad marker can count twice).
int ChipComparison::ByteErrors(int64_t address, uint8_t chip, uint8_t expected) const {
  if (image_ == nullptr) {
    const bool exempt = flags_ != 0 && address >= first_skipped_ && address <= first_skipped_ + 3;
    return !exempt && chip != 0xFF ? 1 : 0;
  }
  int errors = 0;
  if ((flags_ & kAcceptSlaveMarker) && address == marker_address_) {
    if (chip == kSlaveMarker || chip == 0xFF)
      return 0;
    ++errors;
  }
  if ((flags_ & kSkipTestArea) && (address == first_skipped_ || address == first_skipped_ + 1))
    return errors;
  return errors + (chip != expected ? 1 : 0);
}

void ChipComparison::CountErrors(int64_t address, int errors) {
  if (errors == 0)
    return;
  if (error_count_ == 0)
    first_error_address_ = address;
  error_count_ += errors;
}

void ChipComparison::Judge(int64_t address, uint8_t chip, uint8_t expected) {
  const auto after = static_cast<uint8_t>(chip & WrittenByte(slave_, address, expected));
  if (after != chip) {
    if (completion_.first_to_write < 0)
      completion_.first_to_write = address;
    completion_.last_to_write = address;
  }
  if (completion_.first_unreachable < 0 && ByteErrors(address, after, expected) != 0) {
    completion_.first_unreachable = address;
    completion_.chip_byte = chip;
    completion_.image_byte = expected;
  }
}

bool ChipComparison::Take(const uint8_t* chip, int count) {
  std::array<uint8_t, box::kMaxChunk> expected{};
  expected.fill(0xFF);
  while (count > 0) {
    const int piece = std::min(count, box::kMaxChunk);
    if (image_ != nullptr &&
        !ReadImageAt(*image_, expected.data(), piece, static_cast<uint32_t>(next_address_)))
      return false;
    for (int i = 0; i < piece; ++i) {
      const auto address = static_cast<int64_t>(next_address_) + i;
      const uint8_t wanted = expected[static_cast<size_t>(i)];
      CountErrors(address, ByteErrors(address, chip[i], wanted));
      if (judge_completion_)
        Judge(address, chip[i], wanted);
    }
    next_address_ += static_cast<uint64_t>(piece);
    chip += piece;
    count -= piece;
  }
  return true;
}

bool ReadAndCompare(TransferLink& link, ChipComparison& comparison, uint32_t start, uint32_t end,
                    TransferProgress* progress) {
  const uint64_t length = uint64_t{end} - start + 1;
  auto fill = [](Request&, int wanted) { return wanted; };
  auto handle = [&](const RawReply& reply) {
    const int count = ReplyCount(reply);
    if (count < 0 || comparison.NextAddress() + static_cast<uint64_t>(count) > uint64_t{end} + 1)
      return false;
    return comparison.Take(ReplyData(reply), count);
  };
  const bool completed = RunPipeline(link, {box::kReadData, start, end, fill, handle, progress});
  // Replies that left addresses unread have not verified them.
  return completed && comparison.NextAddress() == uint64_t{start} + length;
}

bool ReadAndCompare(TransferLink& link, ImageSource* image, uint32_t start, uint32_t end,
                    unsigned flags, int system_info_length, CompareResult& result,
                    TransferProgress* progress) {
  result = {};
  ChipComparison comparison(image, start, flags, system_info_length);
  const bool completed = ReadAndCompare(link, comparison, start, end, progress);
  result.error_count = comparison.ErrorCount();
  result.first_error_address = comparison.FirstErrorAddress();
  if (!completed)
    return false;
  const double total = static_cast<double>(uint64_t{end} - start + 1);
  result.pass_ratio = static_cast<float>((total - result.error_count) * 100.0 / total);
  return true;
}

}  // namespace writer
