// The compiled-section file: a binary read-write file written at explicit positions.
// Writing past the end leaves zero bytes in between. All results are true on success; a
// write, seek or flush that fails on the file (a full disk) is also remembered, so the run
// can tell a complete file from a cut one at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qv7 {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  // Creates (truncates) the file at `path` for reading and writing.
  bool create(const std::string& path);
  // Takes ownership of an already opened read-write stream.
  void adopt(std::FILE* stream) {
    close();
    stream_ = stream;
    failed_ = false;
  }
  // Closes the file; false when its last bytes could not be written.
  bool close();
  // Gives the stream back to the caller without closing it.
  std::FILE* release() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    return stream;
  }
  bool is_open() const { return stream_ != nullptr; }

  // Moves the write position; a negative position fails.
  bool seek(int64_t position);
  bool seek_end();
  bool write(const void* data, size_t size);
  bool write_byte(uint8_t byte) { return putc_unlocked(byte, stream_) != EOF || fail(); }
  bool write_at(int64_t position, const void* data, size_t size) {
    return seek(position) && write(data, size);
  }
  // The file's length in bytes, or -1.
  int64_t size();

  // Writes out buffered bytes.
  bool flush();
  // A write, seek or flush has failed: the file lacks bytes the run meant it to hold.
  bool failed() const { return failed_; }
  // Empties a file that failed, so no cut file is left to pass for a compiled one.
  void empty();

 private:
  bool fail() {
    failed_ = true;
    return false;
  }

  std::FILE* stream_ = nullptr;
  bool failed_ = false;
};

// Appends `width` (0..4) bytes of `value`, least significant first, to `bytes`.
template <typename Buffer>
void put_little_endian(Buffer& bytes, int64_t value, int width) {
  auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < width; ++i)
    bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace qv7
