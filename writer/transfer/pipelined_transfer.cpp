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

struct CompareState {
  uint32_t address;
  unsigned flags;
  int64_t marker_address;  // L-8
  int64_t first_skipped;   // L-10
  ImageSource* image;
  int error_count = 0;
  int64_t first_error_address = -1;

  void CountError(int64_t at) {
    if (error_count == 0)
      first_error_address = at;
    ++error_count;
  }
};

bool IsExemptFromBlank(const CompareState& state, int64_t address) {
  return state.flags != 0 && address >= state.first_skipped && address <= state.first_skipped + 3;
}

void CompareWithBlank(CompareState& state, const uint8_t* chip, int count) {
  for (int i = 0; i < count; ++i) {
    if (IsExemptFromBlank(state, int64_t{state.address} + i))
      continue;
    if (chip[i] != 0xFF)
      state.CountError(int64_t{state.address} + i);
  }
}

bool CompareWithImage(CompareState& state, const uint8_t* chip, int count) {
  std::array<uint8_t, box::kMaxChunk> expected{};
  if (!ReadImageAt(*state.image, expected.data(), count, state.address))
    return false;
  for (int i = 0; i < count; ++i) {
    const int64_t address = int64_t{state.address} + i;
    if ((state.flags & kAcceptSlaveMarker) && address == state.marker_address) {
      if (chip[i] == kSlaveMarker || chip[i] == 0xFF)
        continue;
      state.CountError(address);
    }
    if ((state.flags & kSkipTestArea) &&
        (address == state.first_skipped || address == state.first_skipped + 1))
      continue;
    if (chip[i] != expected[static_cast<size_t>(i)])
      state.CountError(address);
  }
  return true;
}

}  // namespace

bool WriteFromImage(TransferLink& link, ImageSource& image, uint32_t start, uint32_t end,
                    bool slave, TransferProgress* progress) {
  auto fill = [&](Request& request, int wanted) {
    uint8_t* data = request.data() + box::kDataByte;
    int32_t started_at = 0;
    const int delivered = std::max(0, image.Read(data, wanted, started_at));
    if (slave && started_at >= 0 && started_at <= 9) {
      const int64_t marker_index = int64_t{kSlaveMarkerAddress} - started_at;
      if (marker_index < delivered)
        data[marker_index] = kSlaveMarker;
    }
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

bool ReadAndCompare(TransferLink& link, ImageSource* image, uint32_t start, uint32_t end,
                    unsigned flags, int system_info_length, CompareResult& result,
                    TransferProgress* progress) {
  result = {};
  const uint64_t length = uint64_t{end} - start + 1;
  CompareState state{start, flags, int64_t{system_info_length} - 8,
                     int64_t{system_info_length} - 10, image};
  auto fill = [](Request&, int wanted) { return wanted; };
  auto handle = [&](const RawReply& reply) {
    const int count = ReplyCount(reply);
    if (count < 0 || uint64_t{state.address} + static_cast<uint64_t>(count) > uint64_t{end} + 1)
      return false;
    if (image == nullptr)
      CompareWithBlank(state, ReplyData(reply), count);
    else if (!CompareWithImage(state, ReplyData(reply), count))
      return false;
    state.address += static_cast<uint32_t>(count);
    return true;
  };
  const bool completed = RunPipeline(link, {box::kReadData, start, end, fill, handle, progress});
  result.error_count = state.error_count;
  result.first_error_address = state.first_error_address;
  // Replies that left addresses unread have not verified them.
  if (!completed || uint64_t{state.address} != uint64_t{start} + length)
    return false;
  const double total = static_cast<double>(length);
  result.pass_ratio = static_cast<float>((total - state.error_count) * 100.0 / total);
  return true;
}

}  // namespace writer
