// The kit's INI texts that come from the device catalogue: setup.ini (System section from
// its template, then PackName and the device sections) and the device description files.
// Texts use CR LF line ends, as every text file of the kit does.
#pragma once

#include <string>
#include <string_view>

#include "device_table.h"

namespace kitdata {

// Converts any line ends to CR LF and makes sure the text ends with one.
std::string WithCrLf(std::string_view text);

std::string SetupIniText(std::string_view system_template, const DeviceTable& table);
std::string DescriptionText(const DeviceFolder& folder);

}  // namespace kitdata
