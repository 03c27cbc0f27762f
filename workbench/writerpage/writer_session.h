// What the Writer page is about, kept below the widgets: the loaded DAT file (its path, family,
// device and checksum), the selected writer device, whether a run is in progress, the attached
// writer boxes with one row each, and the production counts. The page only shows it.
//
// Contract of the rows:
// - A row exists while its box is attached; a box that goes takes its row (and its verdict)
//   with it, and one that comes back starts with an empty row and the tick it had (a box never
//   seen before is ticked). A listing that finds a box's socket empty clears its verdict.
// - A verdict belongs to the run that produced it on the chip its box saw then: BeginRun clears
//   every row's outcome, and only the boxes of that run get one (a box not run shows none). A
//   row's outcome is only taken from its own run (`run` of SetOutcome); one of an older run is
//   dropped.
// - The page's verdict speaks for the last run: BeginRun clears it, and so does a change of the
//   attached boxes after a run of several (it no longer covers the rows shown).
// - Counts are of chips: a verdict without a chip (no box, an empty socket) is counted apart.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "prodlog/production_log.h"
#include "writerpage/writer_run_notes.h"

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
  int progress = 0;     // 0..100
  std::string verdict;  // in the page's words, "ProgramPassed!"
  VerdictKind kind = VerdictKind::kNone;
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

// Program runs by result (prodlog::ChipCounts), since the load and today.
struct ProductionCounts {
  prodlog::ChipCounts since_load;
  prodlog::ChipCounts today;
};

// The large verdict of the page; kNone shows nothing.
struct PageVerdict {
  VerdictKind kind = VerdictKind::kNone;
  std::string reason;    // why it failed, or what it means ("verified, not written")
  bool several = false;  // a run of several boxes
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

  // The Auto switch: each box of the Auto run programs the chips seated in it by itself.
  bool AutoOn() const { return auto_on_; }
  void SetAutoOn(bool on) { auto_on_ = on; }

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

  const PageVerdict& Verdict() const { return verdict_; }
  void SetVerdict(PageVerdict verdict) { verdict_ = std::move(verdict); }

  ProductionCounts& Counts() { return counts_; }
  const ProductionCounts& Counts() const { return counts_; }

 private:
  BoxRow* FindRow(const std::string& serial);

  LoadedDatFile file_;
  int device_index_ = 0;
  bool busy_ = false;
  bool auto_on_ = false;
  std::vector<BoxRow> rows_;
  // The ticks of boxes that went, for when they come back.
  std::map<std::string, bool> gone_ticks_;
  uint64_t last_run_ = 0;
  PageVerdict verdict_;
  ProductionCounts counts_;
};

}  // namespace workbench
