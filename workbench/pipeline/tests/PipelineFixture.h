// Shared fixture of the pipeline tests: a program folder whose path holds blanks, a double quote
// and non-ASCII letters, with the fake tools linked into its bin/, and a catalogue of fixed tables.
#ifndef KIT_WORKBENCH_PIPELINE_TESTS_PIPELINEFIXTURE_H
#define KIT_WORKBENCH_PIPELINE_TESTS_PIPELINEFIXTURE_H

#include "pipeline/CompilePipeline.h"
#include "toolrunner/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kit {

class FakeCatalogue : public CompileCatalogue {
 public:
  std::string DeviceSectionOf(const std::string& symbol) const override;
  int32_t DeviceSizeOf(const std::string& section) const override;
  std::string SectionOfFamily(const std::string& text) const override;
  std::string DescriptionOffset(const std::string& section, const std::string& pack) const override;
  std::array<uint8_t, 32> ParameterTable(const std::string& section,
                                         const std::string& voiceOutput) const override;
  std::string MessageText(const std::string& entry) const override;

  std::map<std::string, std::string> sections = {{"VX085", "Z4"}, {"VX341", "Z6"}, {"VX010", "Z1"}};
  std::map<std::string, int32_t> sizes = {{"Z4", 0x1F400}, {"Z6", 0x100000}, {"Z1", 0x8000}};
  std::string offset = "600";
  std::map<std::string, std::string> messages;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

class PipelineTest : public testing::Test {
 protected:
  PipelineTest();
  ~PipelineTest() override;

  // The program folder, ending with '/'.
  std::string Folder() const { return folder_.string() + "/"; }
  std::filesystem::path Temp(const std::string& name) const { return folder_ / "temp" / name; }
  void SetToolExit(const std::string& tool, int code) const;
  // The arguments the fake tool was started with last time, program path first.
  std::vector<std::string> ToolArguments(const std::string& tool) const;

  std::filesystem::path root_;
  std::filesystem::path folder_;
  FakeCatalogue catalogue_;
  ToolRunner runner_;
  CompilePipeline pipeline_;
};

}  // namespace kit

#endif
