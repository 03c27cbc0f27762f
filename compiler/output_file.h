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
  ~OutputFile() { Close(); }

  // Creates the file at `path` for reading and writing. A file already there is emptied only
  // when the run first uses it (or closes it), so an input of the run found to be this very
  // file can still be kept as it was (KeepAsItWas).
  bool Create(const std::string& path);
  // Takes ownership of an already opened read-write stream.
  void Adopt(std::FILE* stream) {
    Close();
    stream_ = stream;
    failed_ = false;
    emptied_ = true;
    kept_ = false;
  }
  // Whether `path` names this file (by device and inode).
  bool IsFile(const std::string& path) const;
  // The file is an input of the run: it is left exactly as it was; every later write fails.
  void KeepAsItWas() { kept_ = !emptied_; }
  // Closes the file; false when its last bytes could not be written.
  bool Close();
  // Gives the stream back to the caller without closing it.
  std::FILE* Release() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    return stream;
  }
  bool IsOpen() const { return stream_ != nullptr; }

  // Moves the write position; a negative position fails.
  bool Seek(int64_t position);
  bool SeekEnd();
  bool Write(const void* data, size_t size);
  bool WriteByte(uint8_t byte) {
    return (emptied_ || Ready()) && (putc_unlocked(byte, stream_) != EOF || Fail());
  }
  bool WriteAt(int64_t position, const void* data, size_t size) {
    return Seek(position) && Write(data, size);
  }
  // The file's length in bytes, or -1.
  int64_t Size();

  // Writes out buffered bytes.
  bool Flush();
  // A write, seek or flush has failed: the file lacks bytes the run meant it to hold.
  bool Failed() const { return failed_; }
  // Empties a file that failed, so no cut file is left to pass for a compiled one.
  void Empty();

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  // Empties the file before its first use; false for one kept as it was.
  bool Ready();

  std::FILE* stream_ = nullptr;
  bool failed_ = false;
  bool emptied_ = true;  // what the file held before the run is gone
  bool kept_ = false;    // the file is an input: never emptied nor written
};

// Appends `width` (0..4) bytes of `value`, least significant first, to `bytes`.
template <typename Buffer>
void PutLittleEndian(Buffer& bytes, int64_t value, int width) {
  auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < width; ++i)
    bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace qv7
