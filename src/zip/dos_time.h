#pragma once
// DOS date-time as the zip records keep it: the time word in the low 16
// bits (seconds / 2 in bits 0-4, minutes in 5-10, hours in 11-15), the date
// word in the high 16 bits (day in 0-4, month in 5-8, years since 1980 in
// 9-15).
#include <cstdint>
#include <ctime>

namespace tx::zip {

// A time stamp in local time as a DOS date-time. DOS dates cannot hold a
// time before 1980 or after 2107: such stamps become the nearest end.
std::uint32_t dosDateTimeFromTime(std::time_t when);

// Clamps each field of a damaged date-time into its range; a sound value
// comes back unchanged.
std::uint32_t SanitizeDosDateTime(std::uint32_t dosDateTime);

// The local time that a DOS date-time stands for; a date that still does
// not exist (day 31 of a 30-day month) gives the current time.
std::time_t dosDateTimeToTime(std::uint32_t dosDateTime);

struct DosFields {
  int year, month, day, hour, minute, second;
};
DosFields splitDosDateTime(std::uint32_t dosDateTime);
std::uint32_t joinDosDateTime(const DosFields& fields);

}  // namespace tx::zip
