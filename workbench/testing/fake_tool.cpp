// Stands in for qv7gen, voxgen and voxchk in the pipeline's tests; it acts by the name it is
// started under (bin/qv7gen, bin/voxgen, bin/voxchk are links to it).
// Every run writes its arguments, each followed by a zero byte, to temp/<name>.args; voxgen
// writes the contents of temp/voxgen.said to its log (second argument) when that file exists. When
// temp/<name>.exit exists, its number is the exit code and nothing else is done. Otherwise:
//   qv7gen  writes "QV7" to its second argument;
//   voxgen  writes a DAT file whose header text is the contents of temp/fake.family to the
//           %OutFile@ path of its link script;
//   voxchk  appends the contents of temp/fake.report to its report file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string OutFileOf(const std::string& script) {
  const std::string keyword = "%OutFile@=\"";
  const size_t start = script.find(keyword);
  if (start == std::string::npos)
    return "";
  const size_t end = script.find("\"\r\n", start + keyword.size());
  return script.substr(start + keyword.size(), end - start - keyword.size());
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = argv[0];
  const std::string name = self.filename().string();
  const fs::path temp = self.parent_path().parent_path() / "temp";
  {
    std::ofstream args(temp / (name + ".args"), std::ios::binary);
    for (int i = 0; i < argc; ++i)
      args << argv[i] << '\0';
  }
  if (name == "voxgen" && argc > 2 && fs::exists(temp / "voxgen.said"))
    std::ofstream(argv[2], std::ios::binary) << ReadAll(temp / "voxgen.said");
  if (fs::exists(temp / (name + ".exit")))
    return std::atoi(ReadAll(temp / (name + ".exit")).c_str());

  if (name == "qv7gen" && argc > 2) {
    std::ofstream(argv[2], std::ios::binary) << "QV7";
    return 0;
  }
  if (name == "voxgen" && argc > 1) {
    std::string image(32, '\xff');
    image += ReadAll(temp / "fake.family");
    image += std::string(64, '\0');
    std::ofstream out(OutFileOf(ReadAll(argv[1])), std::ios::binary);
    out << image;
    return out ? 0 : -4;
  }
  if (name == "voxchk" && argc > 3) {
    std::ofstream(argv[3], std::ios::binary | std::ios::app) << ReadAll(temp / "fake.report");
    return 0;
  }
  return -1;
}
