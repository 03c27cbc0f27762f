// Any byte string given to the project reader either parses into a document
// that writes back to a text parsing to the same document, or is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "project_file/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const workbench::ParsedProject parsed = workbench::ParseProjectText(text);
  if (!parsed.document)
    return 0;
  const std::string written = workbench::SerializeProject(*parsed.document);
  const workbench::ParsedProject again = workbench::ParseProjectText(written);
  if (!again.document || workbench::SerializeProject(*again.document) != written)
    std::abort();
  return 0;
}
