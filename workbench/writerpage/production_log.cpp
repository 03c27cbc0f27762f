/*
 * Names the month's log file inside the user's data folder.
 */
#include "writerpage/production_log.h"

#include "userfolders/user_folders.h"

namespace workbench {

std::string ProductionLogFolder() { return UserFolder(UserFolderKind::kData); }

std::string MonthlyLogPath(const std::string& folder, std::chrono::system_clock::time_point now) {
  // Without this test an empty folder would give a path in the root directory.
  return folder.empty() ? std::string() : folder + "/" + prodlog::MonthlyLogName(now);
}

}  // namespace workbench
