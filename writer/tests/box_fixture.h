// The fixture of voxwriter's end-to-end tests: the kit's cipher key, a folder of the test's own,
// one emulated box and images written there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_image.h"
#include "tool_process.h"
#include "voxbox/voxbox_process.h"

namespace writer::testing_support {

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseKitCipherKey());
    char pattern[] = "/tmp/voxwriter_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    chmod(folder_.c_str(), 0755);
  }
  void TearDown() override {
    box_.Stop();
    unsetenv("VOXBOX_SOCKET");
    std::filesystem::remove_all(folder_);
  }

  // The box with `arguments`, re-enumerating quickly after a switch of its code.
  void StartBox(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--reenumerate-ms", "50"});
    ASSERT_TRUE(box_.Start(arguments));
  }
  // An image file `name` in the folder holding `rom`.
  std::string MakeImage(const std::string& name, const std::vector<uint8_t>& rom,
                        const ImageLayout& layout = {16, 1024, "_Nzz21"}) {
    const std::string path = folder_ + "/" + name;
    WriteFileBytes(path, ImageFileBytes(rom, layout));
    return path;
  }
  std::vector<uint8_t> Chip() const { return image_testing::ReadBytes(box_.ChipFile()); }

  voxbox::testing::VoxboxProcess box_;
  std::string folder_;
};

}  // namespace writer::testing_support
