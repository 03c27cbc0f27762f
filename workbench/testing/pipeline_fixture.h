// Shared fixture of the pipeline tests: a program folder whose path holds blanks, a double quote
// and non-ASCII letters, with the fake tools linked into its bin/, a setup.ini of three devices
// (VX010 in Z1, VX085 in Z4, VX341 in Z6), their description files (Offset 600) and a language
// file the tests can fill.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/workbench_settings.h"
#include "pipeline/compile_pipeline.h"
#include "testing/test_support.h"
#include "toolrunner/blocking_tool_runner.h"

namespace workbench::testing {

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest();

  // The program folder, ending with '/'.
  std::string Folder() const { return folder_.string() + "/"; }
  std::filesystem::path Temp(const std::string& name) const { return folder_ / "temp" / name; }
  void SetToolExit(const std::string& tool, int code) const;
  // The arguments the fake tool was started with last time, program path first.
  std::vector<std::string> ToolArguments(const std::string& tool) const;

  // Changes setup.ini's Size of a device section, or the Offset of VX085's description file,
  // or the language file's text of a message, and reads the settings again.
  void SetDeviceSize(const std::string& section, const std::string& size);
  void SetOffset(const std::string& offset);
  void SetMessage(const std::string& entry, const std::string& text);

  ScratchFolder scratch_;
  std::filesystem::path root_;
  std::filesystem::path folder_;
  std::map<std::string, std::string> sizes_ = {
      {"Z1", "32768"}, {"Z4", "128000"}, {"Z6", "1048576"}};
  std::map<std::string, std::string> messages_;
  WorkbenchSettings settings_;
  BlockingToolRunner runner_;
  CompilePipeline pipeline_;

 private:
  void WriteSettings();
};

}  // namespace workbench::testing
