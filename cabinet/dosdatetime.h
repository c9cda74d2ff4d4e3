#pragma once
// MS-DOS date and time words as cabinets store them, in local time.
//   date: bits 9-15 year - 1980, 5-8 month, 0-4 day
//   time: bits 11-15 hour, 5-10 minute, 0-4 seconds / 2
#include <QDateTime>

#include <cstdint>

class DosDateTime
{
public:
    // The stored moment as local time.  Both words 0 means "no time stored"
    // and gives the current moment; words that are not a real date or time
    // give an invalid QDateTime.
    static QDateTime toDateTime(uint16_t date, uint16_t time);

    // The local time of `when`, rounded down to the two-second step, clamped
    // to the range the format can hold (1980-01-01 to 2107-12-31).
    static void fromDateTime(const QDateTime &when, uint16_t &date, uint16_t &time);
};
