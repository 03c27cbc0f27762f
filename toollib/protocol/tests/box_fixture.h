// A writer link opened on a fresh box emulator, for the command tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/box_commands.h"
#include "voxbox/voxbox_process.h"

class BoxFixture : public ::testing::Test {
 protected:
  bool Open() {
    return link_.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                hidlink::kWantedInputBuffers, 0, false);
  }
  bool StartAndOpen(const std::vector<std::string>& box_arguments) {
    return box_.Start(box_arguments) && Open();
  }
  // Closes the link, lets the box re-enumerate and opens it again.
  bool Reconnect() {
    link_.CloseWriterLink();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return Open();
  }
  // READ_DATA of `length` bytes at the box's address counter, drawn out with a FETCH.
  box::Payload ReadChunk(int length) {
    box::Exchange(link_, box::MakeRequest(box::kReadData, static_cast<std::uint8_t>(length)), 1000);
    box::Payload reply{};
    box::Exchange(link_, box::MakeRequest(box::kFetch), 1000, 0, &reply);
    return reply;
  }

  voxbox::testing::VoxboxProcess box_;
  hidlink::WriterLink link_{30};
};
