// libFuzzer target: arbitrary bytes as a voice script through the scanner, the parser and both
// passes. Output goes to an anonymous temporary file; the console to /dev/null.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "arguments.h"
#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* console = std::fopen("/dev/null", "w");
  std::FILE* script = std::tmpfile();
  std::FILE* output = std::tmpfile();
  if (script != nullptr && output != nullptr && console != nullptr) {
    std::fwrite(data, 1, size, script);
    std::fflush(script);
    const char* argv[] = {"qv7gen", "script", "output", "1Fh", "\"101b\"", "12x", "eVox42", ""};
    qv7::Arguments arguments = qv7::KeepArguments(8, argv);
    qv7::CompileStreams(arguments, script, output, console, console);
  }
  if (script != nullptr)
    std::fclose(script);
  if (output != nullptr)
    std::fclose(output);
  return 0;
}
