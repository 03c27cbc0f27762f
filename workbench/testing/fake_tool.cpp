// Stands in for qv7gen, voxgen and voxchk in the pipeline's tests; it acts by the name it is
// started under (bin/qv7gen, bin/voxgen, bin/voxchk are links to it).
// Every run writes its arguments, each followed by a zero byte, to temp/<name>.args; voxgen
// writes the contents of temp/voxgen.said to its log (second argument) when that file exists. When
// temp/<name>.exit exists, its number is the exit code and nothing else is done. Otherwise:
//   qv7gen  writes "QV7" to its second argument;
//   voxgen  writes a DAT file whose header text is the contents of temp/fake.family to the
//           %OutFile@ path of its link script (a new file renamed over a regular one);
//   voxchk  appends the contents of temp/fake.report to its report file.
// When temp/<name>.hang exists, the tool then (voxgen: once its DAT file is written) creates
// temp/<name>.running and sleeps 60 s: a run that only a cancel ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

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

int HangIfAsked(const fs::path& temp, const std::string& name) {
  if (!fs::exists(temp / (name + ".hang")))
    return 0;
  std::ofstream(temp / (name + ".running")) << "running";
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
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
    return HangIfAsked(temp, name);
  }
  if (name == "voxgen" && argc > 1) {
    std::string image(32, '\xff');
    image += ReadAll(temp / "fake.family");
    image += std::string(64, '\0');
    // As the real linker: a regular file (also behind a link) is replaced by a renamed new
    // one, anything else written in place.
    const fs::path out_path = OutFileOf(ReadAll(argv[1]));
    std::error_code error;
    fs::path target = fs::weakly_canonical(out_path, error);
    if (error)
      target = out_path;
    const bool replace = !fs::exists(target) || fs::is_regular_file(target);
    const fs::path written = replace ? fs::path(target.string() + ".fake-new") : target;
    std::ofstream out(written, std::ios::binary);
    out << image;
    out.close();
    if (!out)
      return -4;
    if (replace)
      fs::rename(written, target, error);
    return error ? -4 : HangIfAsked(temp, name);
  }
  if (name == "voxchk" && argc > 3) {
    std::ofstream(argv[3], std::ios::binary | std::ios::app) << ReadAll(temp / "fake.report");
    return 0;
  }
  return -1;
}
