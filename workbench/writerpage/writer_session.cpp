/*
 * Keeps one row per attached box with its tick, details and last outcome, and ties outcomes to the
 * run they came from. BeginRun stamps the rows taking part with a new run number, and SetOutcome
 * accepts a result only while its row still bears that number. Boxes may therefore come, go or be
 * emptied during a run without a stale result landing on a row. Ticks of detached boxes are
 * remembered by serial.
 */
#include "writerpage/writer_session.h"

#include <algorithm>

namespace workbench {

bool WriterSession::SetAttachedBoxes(const std::vector<std::string>& serials) {
  // The comparison includes order, so the same boxes listed differently count as a change and the
  // rows are rearranged.
  if (serials == AttachedSerials())
    return false;
  // Has to run before the rows are moved out below, while each still holds its serial and tick.
  for (const BoxRow& row : rows_)
    if (std::find(serials.begin(), serials.end(), row.serial) == serials.end())
      gone_ticks_[row.serial] = row.ticked;
  std::vector<BoxRow> rows;
  for (const std::string& serial : serials) {
    // A box that stayed keeps its whole row, run number included, so a run in progress can still
    // report to it.
    if (BoxRow* kept = FindRow(serial)) {
      rows.push_back(std::move(*kept));
      continue;
    }
    BoxRow row;
    row.serial = serial;
    // A box without a serial number cannot be named on a command line.
    const auto remembered = gone_ticks_.find(serial);
    // A new box starts ticked; one that was unticked when it was detached comes back unticked.
    row.ticked = !serial.empty() && (remembered == gone_ticks_.end() || remembered->second);
    rows.push_back(std::move(row));
  }
  rows_ = std::move(rows);
  // A verdict over several boxes no longer fits once the set has changed; any other verdict stays.
  if (verdict_.several)
    verdict_ = {};
  return true;
}

void WriterSession::SetBoxDetails(const std::vector<BoxDetails>& details) {
  for (const BoxDetails& box : details) {
    BoxRow* row = FindRow(box.serial);
    // The box may have been detached since the listing was asked for.
    if (row == nullptr)
      continue;
    row->firmware = box.state == "boot code" ? "boot code " + box.firmware : box.firmware;
    row->busy = box.state == "busy";
    row->holder = row->busy ? box.holder : "";
    if (box.state == "ready") {
      row->chip = box.chip;
      // The chip a verdict was about has been taken out.
      if (box.chip == "none") {
        row->outcome = {};
        // Run 0 also makes SetOutcome refuse a result still to come for the chip that is gone.
        row->run = 0;
      }
    } else if (box.state == "boot code" || box.state == "firmware not supported")
      row->chip = "not asked";
    else if (box.state == "busy")
      row->chip = "busy, in use by " + box.holder;
    else
      row->chip = box.state;
  }
}

void WriterSession::SetTicked(const std::string& serial, bool ticked) {
  // Keeps a box without a serial unticked, as SetAttachedBoxes left it.
  if (BoxRow* row = FindRow(serial); row != nullptr && !serial.empty())
    row->ticked = ticked;
}

std::vector<std::string> WriterSession::AttachedSerials() const {
  std::vector<std::string> serials;
  for (const BoxRow& row : rows_)
    serials.push_back(row.serial);
  return serials;
}

std::vector<std::string> WriterSession::TickedSerials() const {
  std::vector<std::string> serials;
  for (const BoxRow& row : rows_)
    if (row.ticked)
      serials.push_back(row.serial);
  return serials;
}

std::string WriterSession::SingleSerial() const {
  return rows_.size() == 1 ? rows_.front().serial : std::string();
}

// Clears the outcomes of all rows, also of those not in the run, so no old verdict stands beside
// new ones.
uint64_t WriterSession::BeginRun(const std::vector<std::string>& serials) {
  ++last_run_;
  verdict_ = {};
  for (BoxRow& row : rows_) {
    row.outcome = {};
    const bool in_run = std::find(serials.begin(), serials.end(), row.serial) != serials.end();
    // For example, if run 4 names only box A, A gets 4 and B gets 0; a late result of run 3 for
    // either is then refused.
    row.run = in_run ? last_run_ : 0;
  }
  return last_run_;
}

bool WriterSession::SetOutcome(uint64_t run, const std::string& serial, const BoxRunView& outcome) {
  BoxRow* row = FindRow(serial);
  // Run 0 is refused outright, because rows outside a run hold 0 and would otherwise match.
  if (row == nullptr || run == 0 || row->run != run)
    return false;
  row->outcome = outcome;
  return true;
}

const BoxRow* WriterSession::RowOf(const std::string& serial) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [&](const BoxRow& row) { return row.serial == serial; });
  return found == rows_.end() ? nullptr : &*found;
}

BoxRow* WriterSession::FindRow(const std::string& serial) {
  // Casting const away is sound because this method is non-const, so the row belongs to a
  // modifiable session.
  return const_cast<BoxRow*>(std::as_const(*this).RowOf(serial));
}

}  // namespace workbench
