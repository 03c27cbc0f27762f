// What the Writer page is about, kept below the widgets: the loaded DAT file (its path, family,
// device and checksum), the selected writer device, whether a run is in progress, the attached
// writer boxes with one row each, and the production counts. The page only shows it.
//
// Contract of the rows:
// - A row exists while its box is attached; a box that goes takes its row (and its verdict)
//   with it, and one that comes back starts with an empty row, ticked.
// - A verdict belongs to the run that produced it on the chip its box saw then: BeginRun clears
//   every row's outcome, and only the boxes of that run get one (a box not run shows none). A
//   row's outcome is only taken from its own run (`run` of SetOutcome); one of an older run is
//   dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace workbench {

enum class VerdictColour { kBlue, kRed };

// What `voxwriter Boxes --json` says of a box.
struct BoxDetails {
  std::string serial;
  std::string state;     // "ready", "boot code", "busy", "cannot be opened", ...
  std::string firmware;  // "01.10", or empty
  std::string chip;      // the device name, "none", "unknown", or empty
  std::string holder;    // of a busy box
};

// A row's run: what it does while it runs, then its outcome.
struct BoxRunView {
  std::string state;
  int progress = 0;  // 0..100
  std::string verdict;
  std::optional<VerdictColour> colour;
  std::string reason;  // why the run failed, empty otherwise
  std::string chip;    // the chip the run found in the socket, empty when not told
};

struct BoxRow {
  std::string serial;
  bool ticked = true;
  std::string firmware;
  std::string chip;    // as the last listing saw it, or its words for a box it could not ask
  bool busy = false;   // another program holds the box
  std::string holder;  // who holds it
  uint64_t run = 0;    // the run `outcome` belongs to; 0: none
  BoxRunView outcome;
};

struct ProductionCounts {
  int passed_since_load = 0;
  int failed_since_load = 0;
  int passed_today = 0;
  int failed_today = 0;
};

struct LoadedDatFile {
  std::string path;      // empty: none is loaded
  std::string family;    // "_Nzz42"
  std::string checksum;  // the verified four digits; empty when the check failed
};

class WriterSession {
 public:
  const LoadedDatFile& File() const { return file_; }
  void SetFile(LoadedDatFile file) { file_ = std::move(file); }
  void SetChecksum(std::string digits) { file_.checksum = std::move(digits); }

  // The selected writer device: its index in the device list, -1 for none.
  int DeviceIndex() const { return device_index_; }
  void SelectDevice(int index) { device_index_ = index; }

  // A run (or a load) is in progress: nothing else may start.
  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }

  // The attached boxes, in order; true when the set changed.
  bool SetAttachedBoxes(const std::vector<std::string>& serials);
  // Details of a listing; rows of boxes it does not name keep theirs.
  void SetBoxDetails(const std::vector<BoxDetails>& details);
  void SetTicked(const std::string& serial, bool ticked);
  const std::vector<BoxRow>& Rows() const { return rows_; }
  std::vector<std::string> AttachedSerials() const;
  std::vector<std::string> TickedSerials() const;
  // The serial of the one attached box, or empty text.
  std::string SingleSerial() const;

  // A new run over `serials`: every row's outcome is cleared; the run's number.
  uint64_t BeginRun(const std::vector<std::string>& serials);
  // The outcome of `serial` in run `run`; false (and nothing changed) for another run's or a
  // box that is gone.
  bool SetOutcome(uint64_t run, const std::string& serial, const BoxRunView& outcome);
  const BoxRow* RowOf(const std::string& serial) const;

  ProductionCounts& Counts() { return counts_; }
  const ProductionCounts& Counts() const { return counts_; }

 private:
  BoxRow* FindRow(const std::string& serial);

  LoadedDatFile file_;
  int device_index_ = 0;
  bool busy_ = false;
  std::vector<BoxRow> rows_;
  uint64_t last_run_ = 0;
  ProductionCounts counts_;
};

}  // namespace workbench
