// fendrel holidays: the days calendars are closed, one date a line, to paste where a
// spreadsheet or a script takes a holiday list.
#pragma once

#include <string>

namespace fendrel {

// names: calendars parted by commas; from and to: dates (2027-01-01) or years (2027), both
// included; format: "table" (dates alone) or "csv" (with a header line).
int Holidays_command(const std::string& names, const std::string& from, const std::string& to,
                     const std::string& format);

}  // namespace fendrel
