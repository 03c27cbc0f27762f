// The compile pipeline below the widgets: the steps that turn the written voice script into a
// checked DAT file and its setup log, and the two image routines the Writer page shares.
//
// Paths: `programFolder` is the program folder and ends with '/'; `temp/` in it must exist (the
// workbench never creates folders). Tools are `bin/qv7gen`, `bin/voxgen`, `bin/voxchk` there.
// Text files are written with CR LF line ends; texts (paths included) go out as UTF-8 bytes.
//
// Result codes: every step returns 0 on success and a non-zero value on failure:
//   RunScriptCompiler, RunImageLinker: the tool runner's result (the tool's exit code, 97, 98).
//   WriteLinkScript: -1 no device section, -2 unknown compression format, -3 no pack number,
//     -5 temp/result.lns cannot be written, -6 no device size, -7 an Offset that is not a
//     hexadecimal number of at least 20 (hex) (the 32 parameter bytes lie below it),
//     -8 a path with a control character, which would break the link script's lines.
//   WriteSetupLog: -1 the setup log cannot be created or written whole (a full disk), or would
//     be the DAT file itself, -2 temp/Table.txt cannot be read, -3 the image check failed. The
//     log replaces its path only when it is whole: after any failure the path holds what it
//     held before.
#ifndef KIT_WORKBENCH_PIPELINE_COMPILEPIPELINE_H
#define KIT_WORKBENCH_PIPELINE_COMPILEPIPELINE_H

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kit {

class ToolRunner;

// What the pipeline looks up in the device catalogue, the device folders and the message
// catalogue. The workbench implements it over its catalogue; tests over fixed tables.
class CompileCatalogue {
 public:
  virtual ~CompileCatalogue() = default;
  virtual std::string DeviceSectionOf(const std::string& symbol) const = 0;
  virtual int32_t DeviceSizeOf(const std::string& section) const = 0;
  virtual std::string SectionOfFamily(const std::string& text) const = 0;
  // `Offset` of section `Global` in the description file of the device folder for `section`
  // and `pack`, as text; empty when the file or the entry is missing.
  virtual std::string DescriptionOffset(const std::string& section,
                                        const std::string& pack) const = 0;
  virtual std::array<uint8_t, 32> ParameterTable(const std::string& section,
                                                 const std::string& voiceOutput) const = 0;
  // The message catalogue's text of `entry` ("Msg025" ...), its built-in text when not set.
  virtual std::string MessageText(const std::string& entry) const = 0;
};

// The Compiler page's choices a compile works from.
struct CompileSelection {
  std::string deviceSymbol;  // the device list's text
  int compressionIndex = 0;  // 0 "4-bit ADPCM", 1 "5-bit u-Law"
  std::string packNumber;    // "1", "2", "5", "8" or empty
  std::string voiceOutput;   // e.g. "VOUT[PWM] - Level 1", "COUT[DAC]"
};

// The pipeline steps, in the order a compile runs them.
enum class CompileStep { kNone, kScriptFiles, kScriptCompiler, kLinkScript, kImageLinker, kSetupLog };

struct CompileOutcome {
  int32_t result = 0;
  CompileStep failedStep = CompileStep::kNone;
};

// The image check's answer: the four checksum digits, or the catalogue text of the failure.
struct ImageCheck {
  bool ok = false;
  std::string text;
};

// The bound of one run of qv7gen, voxgen or voxchk for a device of `romBytes` (0 or less: not
// known, the largest ROM of 24-bit addresses is assumed). Generous: 2 minutes plus 1 second per
// 8 KiB of ROM (a project that fits holds at most twice the ROM size in samples); a tool
// still running then is ended and the step fails.
std::chrono::milliseconds CompileToolTimeLimit(int64_t romBytes);

// The setup log beside a DAT file: the DAT path with its last four characters replaced by ".log".
std::string SetupLogPath(const std::string& datPath);

// The chip family code in a DAT file's header text ("_Nzz10" ... "_Nzz341"), or empty text.
std::string ReadImageFamily(const std::string& datPath);

// Whether "Compile" must show the speaker-current warning for this voice output, and its text.
bool NeedsSpeakerCurrentWarning(const std::string& voiceOutput);
std::string SpeakerCurrentWarningText(const CompileCatalogue& catalogue, const std::string& section);

// The replace question for an existing DAT file.
std::string ReplaceQuestionText(const CompileCatalogue& catalogue, const std::string& datPath);

// The line under "Compile failed!": which step failed and why, with the linker's own last log
// line, or "cannot create <file>" when the DAT file's folder does not exist. `tempFolder` is
// the run's temp/ folder, ending with '/'.
std::string CompileFailureText(const CompileOutcome& outcome, const std::string& tempFolder,
                               const std::string& datPath);

class CompilePipeline {
 public:
  // `workFolder` (ends with '/') holds the `temp/` files of the runs; empty means the program
  // folder. A headless build gives each run its own, so two builds never share work files.
  CompilePipeline(const CompileCatalogue& catalogue, ToolRunner& runner, std::string programFolder,
                  std::string workFolder = {});

  int32_t RunScriptCompiler();
  int32_t WriteLinkScript(const CompileSelection& selection, const std::string& datPath);
  int32_t RunImageLinker();
  int32_t WriteSetupLog(const std::string& deviceSymbol, const std::string& datPath);
  // Runs voxchk on `datPath` over `romSize` (hexadecimal text; "NULL" fails at once).
  ImageCheck CheckImage(const std::string& datPath, const std::string& romSize);

  // Steps 1 to 5 in order (`writeScriptFiles` is step 1), stopping at the first failure; on a
  // failure the DAT file is deleted (also an older file of that name that was to be replaced).
  CompileOutcome Run(const CompileSelection& selection, const std::string& datPath,
                     const std::function<int32_t()>& writeScriptFiles);

  const std::string& ProgramFolder() const { return programFolder_; }
  // The `temp/` file `name` of this pipeline's runs.
  std::string TempPath(const std::string& name) const;

 private:
  std::string ToolPath(const std::string& name) const;

  const CompileCatalogue& catalogue_;
  ToolRunner& runner_;
  std::string programFolder_;
  std::string workFolder_;
  int64_t romBytes_ = 0;  // of the compile that runs; bounds its tool runs
};

}  // namespace kit

#endif
