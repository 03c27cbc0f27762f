/*
 * Runs a compile as a fixed sequence of steps that pass their work on through files in the temp
 * folder: the script compiler turns Script.txt into Script.qv7, and the linker reads result.lns.
 * Run stops at the first nonzero result and reports it with its step. The ROM size it looks up
 * first is kept in romBytes_, from which the tools' time limits follow.
 */
#include "pipeline/CompilePipeline.h"

#include "toolrunner/ToolRunner.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kit {

// The fallback copies the member programFolder_, because the parameter has already been moved
// from; programFolder_ must therefore be declared before workFolder_. TempPath appends "temp/"
// directly, so a work folder needs its trailing slash.
CompilePipeline::CompilePipeline(const CompileCatalogue& catalogue, ToolRunner& runner,
                                 std::string programFolder, std::string workFolder)
    : catalogue_(catalogue),
      runner_(runner),
      programFolder_(std::move(programFolder)),
      workFolder_(workFolder.empty() ? programFolder_ : std::move(workFolder)) {}

std::chrono::milliseconds CompileToolTimeLimit(int64_t romBytes) {
  constexpr int64_t kLargestRom = int64_t{1} << 24;
  // A size of zero or less gets the longest limit. For 1048576 bytes the result is 120 + 128 = 248
  // seconds; the cap of 16777216 bytes gives 2168.
  const int64_t bytes = romBytes > 0 ? std::min(romBytes, kLargestRom) : kLargestRom;
  return std::chrono::seconds(120 + bytes / 8192);
}

std::string CompilePipeline::ToolPath(const std::string& name) const {
  return ToolProgramPath(programFolder_, name);
}

std::string CompilePipeline::TempPath(const std::string& name) const {
  return workFolder_ + "temp/" + name;
}

int32_t CompilePipeline::RunScriptCompiler() {
  ToolCommand command;
  command.AddQuotedPath(ToolPath("qv7gen"));
  command.AddQuotedPath(TempPath("Script.txt"));
  command.AddQuotedPath(TempPath("Script.qv7"));
  command.SetTimeLimit(CompileToolTimeLimit(romBytes_));
  return runner_.RunAndWait(command);
}

int32_t CompilePipeline::RunImageLinker() {
  std::error_code ignored;
  // An old log must go first, or CompileFailureText could quote a line from an earlier run when
  // the linker writes none.
  std::filesystem::remove(TempPath("VoxGen.log"), ignored);
  ToolCommand command;
  command.AddQuotedPath(ToolPath("voxgen"));
  command.AddQuotedPath(TempPath("result.lns"));
  command.AddQuotedPath(TempPath("VoxGen.log"));
  command.AddWord("+w", false);
  command.SetTimeLimit(CompileToolTimeLimit(romBytes_));
  return runner_.RunAndWait(command);
}

CompileOutcome CompilePipeline::Run(const CompileSelection& selection, const std::string& datPath,
                                    const std::function<int32_t()>& writeScriptFiles) {
  // Must precede the steps, since both tool steps read romBytes_.
  romBytes_ = catalogue_.DeviceSizeOf(catalogue_.DeviceSectionOf(selection.deviceSymbol));
  const std::pair<CompileStep, std::function<int32_t()>> steps[] = {
      {CompileStep::kScriptFiles, writeScriptFiles},
      {CompileStep::kScriptCompiler, [this] { return RunScriptCompiler(); }},
      {CompileStep::kLinkScript, [&] { return WriteLinkScript(selection, datPath); }},
      {CompileStep::kImageLinker, [this] { return RunImageLinker(); }},
      {CompileStep::kSetupLog, [&] { return WriteSetupLog(selection.deviceSymbol, datPath); }},
  };
  for (const auto& [step, run] : steps) {
    // Calling an empty std::function would throw, so a missing callback counts as a failure with
    // -1.
    const int32_t result = run ? run() : -1;
    if (result == 0)
      continue;
    std::error_code ignored;
    // Any failed step, even one before the linker, removes the file at datPath, so that a partial
    // or earlier image is not taken for this compile's result.
    std::filesystem::remove(datPath, ignored);
    return {result, step};
  }
  return {};
}

}  // namespace kit
