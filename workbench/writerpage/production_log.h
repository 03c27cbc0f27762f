// Where the Writer page keeps the production log (prodlog/production_log.h): one file a month in
// the user's data folder.
#pragma once

#include <chrono>
#include <string>

#include "prodlog/production_log.h"

namespace workbench {

using prodlog::ChipCounts;
using prodlog::ProductionRecord;

// ${XDG_DATA_HOME}/velmora-kit, or ~/.local/share/velmora-kit when XDG_DATA_HOME is unset, empty
// or not an absolute path. Empty when neither it nor HOME gives a folder. An older single
// production.csv there is left as it is: it is neither read nor written.
std::string ProductionLogFolder();

// The log file of the month of `now` in `folder` (empty for an empty folder).
std::string MonthlyLogPath(const std::string& folder, std::chrono::system_clock::time_point now);

}  // namespace workbench
