// The hidapi backend without hardware: enumeration finds no writer box, and the open fails
// cleanly with nothing left open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "hidlink/writer_link.h"

namespace {

TEST(HidapiBackendTest, NoBoxAttachedFailsTheOpenWithoutHint) {
  unsetenv(hidlink::kEmulatorSocketVariable);
  hidlink::WriterLink link;
  EXPECT_FALSE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  EXPECT_FALSE(
      link.OpenWriterLinkWithFallback(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_TRUE(link.OpenFailureHint().empty());
  std::uint8_t payload[hidlink::kPayloadSize] = {};
  EXPECT_FALSE(link.WriteReport(payload));
}

TEST(EmulatorBackendTest, SocketThatIsNotThereFailsTheOpen) {
  setenv(hidlink::kEmulatorSocketVariable, "/nonexistent/voxbox.sock", 1);
  hidlink::WriterLink link;
  EXPECT_FALSE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  unsetenv(hidlink::kEmulatorSocketVariable);
}

}  // namespace
