/*
 * Converts between the packed DOS date-time word and its fields, and to and from time_t in local
 * time. splitDosDateTime and joinDosDateTime do the bit packing that the other three functions
 * build on. Out-of-range input is clamped when packing, sanitized field by field, or replaced by
 * the current time when unpacking.
 */
#include "zip/dos_time.h"

#include <algorithm>

namespace tx::zip {

DosFields splitDosDateTime(std::uint32_t v) {
  const std::uint32_t time = v & 0xFFFF, date = v >> 16;
  // Years count from 1980 and seconds are stored halved, so a year field of 44 gives 2024 and a
  // seconds field of 29 gives 58.
  return DosFields{static_cast<int>((date >> 9) & 0x7F) + 1980, static_cast<int>((date >> 5) & 0x0F),
                   static_cast<int>(date & 0x1F), static_cast<int>((time >> 11) & 0x1F),
                   static_cast<int>((time >> 5) & 0x3F), static_cast<int>(time & 0x1F) * 2};
}

std::uint32_t joinDosDateTime(const DosFields& f) {
  const auto date = static_cast<std::uint32_t>(((f.year - 1980) << 9) | (f.month << 5) | f.day);
  // Fields are not masked, so callers keep them in range first; an odd second loses its low bit
  // (59 becomes 29, which reads back as 58).
  const auto time = static_cast<std::uint32_t>((f.hour << 11) | (f.minute << 5) | (f.second / 2));
  return (date << 16) | time;
}

std::uint32_t dosDateTimeFromTime(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  const int year = local.tm_year + 1900;
  if (year < 1980) return joinDosDateTime({1980, 1, 1, 0, 0, 0});
  if (year > 2107) return joinDosDateTime({2107, 12, 31, 23, 59, 58});
  return joinDosDateTime({year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

std::uint32_t SanitizeDosDateTime(std::uint32_t v) {
  DosFields f = splitDosDateTime(v);
  // The seconds field holds up to 31 (62 seconds), so the test is on the halved value.
  const bool sound = f.second / 2 < 30 && f.minute < 60 && f.hour <= 23 && f.year - 1980 < 120 && f.day >= 1 &&
                     f.month >= 1 && f.month <= 12;
  if (sound) return v;
  f.second = std::min(f.second, 58);
  f.minute = std::min(f.minute, 59);
  f.hour = std::min(f.hour, 23);
  f.day = std::max(f.day, 1);
  f.month = std::clamp(f.month, 1, 12);
  f.year = std::min(f.year, 1980 + 119);
  return joinDosDateTime(f);
}

std::time_t dosDateTimeToTime(std::uint32_t v) {
  const DosFields f = splitDosDateTime(v);
  std::tm local{};
  local.tm_year = f.year - 1900;
  local.tm_mon = f.month - 1;
  local.tm_mday = f.day;
  local.tm_hour = f.hour;
  local.tm_min = f.minute;
  local.tm_sec = f.second;
  // Lets mktime decide whether daylight saving time applies.
  local.tm_isdst = -1;
  // A copy is needed because mktime normalizes local in place.
  const std::tm asked = local;
  const std::time_t result = std::mktime(&local);
  // mktime rolls impossible dates over into the next month; such a date
  // does not exist.
  const bool exists = result != static_cast<std::time_t>(-1) && local.tm_mday == asked.tm_mday &&
                      local.tm_mon == asked.tm_mon && local.tm_year == asked.tm_year && f.hour <= 23 &&
                      f.minute <= 59 && f.second <= 59;
  return exists ? result : std::time(nullptr);
}

}  // namespace tx::zip
