// Reports per second through the writer link to voxbox: lock-step (one reply read after every
// request) and pipelined (the probed depth of requests kept in flight). The first argument is
// the box's --report-us (0: the link's own cost; 1000: a full-speed interrupt endpoint).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "hidlink/writer_link.h"
#include "voxbox/voxbox_process.h"

namespace {

struct OpenBox {
  OpenBox(std::int64_t report_us, std::int64_t queue) {
    started =
        box.Start({"--queue", std::to_string(queue), "--report-us", std::to_string(report_us)}) &&
        link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false);
  }
  voxbox::testing::VoxboxProcess box;
  hidlink::WriterLink link{50};
  bool started = false;
};

std::array<std::uint8_t, hidlink::kPayloadSize> ReadRequest() {
  std::array<std::uint8_t, hidlink::kPayloadSize> request{};
  request[0] = 0x15;  // READ_DATA of a full chunk
  request[1] = 48;
  return request;
}

void LockStep(benchmark::State& state) {
  OpenBox open(state.range(0), 16);
  if (!open.started) {
    state.SkipWithError("voxbox did not start");
    return;
  }
  auto request = ReadRequest();
  std::uint8_t reply[hidlink::kReportSize + 1];
  for (auto _ : state) {
    if (!open.link.WriteReport(request.data()) || open.link.ReadReport(reply, 1000) == 0)
      state.SkipWithError("request or reply lost");
  }
  state.SetItemsProcessed(state.iterations());
}

void Pipelined(benchmark::State& state) {
  OpenBox open(state.range(0), state.range(1));
  if (!open.started) {
    state.SkipWithError("voxbox did not start");
    return;
  }
  auto request = ReadRequest();
  std::uint8_t reply[hidlink::kReportSize];
  int depth = open.link.PipelineDepth();
  for (int i = 0; i < depth; ++i) {
    if (!open.link.WriteReport(request.data()))
      state.SkipWithError("request lost");
  }
  for (auto _ : state) {
    if (!open.link.WriteReport(request.data()) || !open.link.ReadRawReport(reply))
      state.SkipWithError("request or reply lost");
  }
  for (int i = 0; i < depth; ++i) {
    if (!open.link.ReadRawReport(reply))
      state.SkipWithError("reply missing");
  }
  state.counters["depth"] = depth;
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(LockStep)->Arg(0)->Arg(1000)->UseRealTime();
BENCHMARK(Pipelined)->Args({0, 8})->Args({0, 16})->Args({0, 64})->Args({1000, 16})->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
