#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/device_catalogue.h"
#include "pipeline/compile_pipeline.h"
#include "toolrunner/tool_runner.h"

namespace workbench {

CompilePipeline::CompilePipeline(const DeviceCatalogue& devices, const MessageCatalogue& messages,
                                 ToolRunner& runner, std::string program_folder,
                                 std::string work_folder)
    : devices_(devices), messages_(messages), runner_(runner),
      program_folder_(std::move(program_folder)),
      work_folder_(work_folder.empty() ? program_folder_ : std::move(work_folder)) {}

std::chrono::milliseconds CompileToolTimeLimit(int64_t rom_bytes) {
  constexpr int64_t kLargestRom = int64_t{1} << 24;
  const int64_t bytes = rom_bytes > 0 ? std::min(rom_bytes, kLargestRom) : kLargestRom;
  return std::chrono::seconds(120 + bytes / 8192);
}

std::string CompilePipeline::ToolPath(const std::string& name) const {
  return ToolProgramPath(program_folder_, name);
}

std::string CompilePipeline::TempPath(const std::string& name) const {
  return work_folder_ + "temp/" + name;
}

int32_t CompilePipeline::RunScriptCompiler() {
  ToolCommand command;
  command.AddQuotedPath(ToolPath("qv7gen"));
  command.AddQuotedPath(TempPath("Script.txt"));
  command.AddQuotedPath(TempPath("Script.qv7"));
  command.SetTimeLimit(CompileToolTimeLimit(rom_bytes_));
  return runner_.RunAndWait(command);
}

int32_t CompilePipeline::RunImageLinker() {
  std::error_code ignored;
  std::filesystem::remove(TempPath("VoxGen.log"), ignored);
  ToolCommand command;
  command.AddQuotedPath(ToolPath("voxgen"));
  command.AddQuotedPath(TempPath("result.lns"));
  command.AddQuotedPath(TempPath("VoxGen.log"));
  command.AddWord("+w", false);
  command.SetTimeLimit(CompileToolTimeLimit(rom_bytes_));
  return runner_.RunAndWait(command);
}

CompileOutcome CompilePipeline::Run(const CompileSelection& selection, const std::string& dat_path,
                                    const std::function<int32_t()>& write_script_files) {
  rom_bytes_ = devices_.DeviceSizeOf(devices_.DeviceSectionOf(selection.device_symbol));
  const std::pair<CompileStep, std::function<int32_t()>> steps[] = {
      {CompileStep::kScriptFiles, write_script_files},
      {CompileStep::kScriptCompiler, [this] { return RunScriptCompiler(); }},
      {CompileStep::kLinkScript, [&] { return WriteLinkScript(selection, dat_path); }},
      {CompileStep::kImageLinker, [this] { return RunImageLinker(); }},
      {CompileStep::kSetupLog, [&] { return WriteSetupLog(selection.device_symbol, dat_path); }},
  };
  for (const auto& [step, run] : steps) {
    const int32_t result = run ? run() : -1;
    if (result == 0)
      continue;
    std::error_code ignored;
    std::filesystem::remove(dat_path, ignored);
    return {result, step};
  }
  return {};
}

}  // namespace workbench
