#pragma once
// OLE day counts (days since 30 December 1899, fraction = time of day)
// without any platform date type.

#include <optional>

namespace logger {

struct CivilDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// nullopt when the fields do not form a valid date and time (years 1..9999).
std::optional<double> OleFromCivil(const CivilDateTime& civil);

// Rounded to the nearest millisecond.  Day counts before 1899-12-30 keep the
// time of day as a positive fraction below the date, as OLE dates do.
// Values outside years 1..9999 give nullopt.
std::optional<CivilDateTime> CivilFromOle(double oleDate);

} // namespace logger
