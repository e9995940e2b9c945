// The built-in functions on numbers and dates: integer and float arithmetic, trigonometry, the
// program's random numbers, and dates as float day counts.
//
// Integers are read with GetInt and worked in unsigned arithmetic where they can wrap; floats are
// read with GetFloat and worked in 80 bits, and every float result passes the evaluator's check,
// so an invalid or overflowing result ends the expression as it does in arithmetic.
//
// A date is a day count from 30 December 1899 (day 0) whose fraction is the time of day (0.5 is
// noon). Dates are 64-bit doubles at heart: the decoders narrow their argument to a double
// first, and the encoders compute their day count as a double, which the float result widens.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/rands.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfuncs.h"
#include "script/params/valuetext.h"

namespace orvi {
namespace {

// The ids of this family.
enum : std::uint8_t {
  fnRandom = 26,
  fnInt = 37,
  fnFloat = 38,
  fnSin = 39,
  fnCos = 40,
  fnTan = 41,
  fnArcSin = 42,
  fnArcCos = 43,
  fnArcTan = 44,
  fnArcTan2 = 45,
  fnHypot = 46,
  fnAbs = 48,
  fnFabs = 49,
  fnEncodeDate = 51,
  fnEncodeTime = 52,
  fnDecodeDate = 53,
  fnDecodeTime = 54,
  fnGetYear = 55,
  fnGetMonth = 56,
  fnGetDay = 57,
  fnGetHour = 58,
  fnGetMin = 59,
  fnGetSec = 60,
  fnGetWeek = 61,
  fnGetWeekStr = 62,
  fnGetWeekJStr = 63,
  fnMin = 126,
  fnMax = 127,
  fnFmin = 128,
  fnFmax = 129,
};

std::int32_t Int(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetInt();
}

long double Float(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetFloat();
}

void SetInt(TSysCall& c, std::int32_t n) {
  c.Target.Value->SetInt(n);
}

void SetInt(TSysCall& c, std::uint32_t n) {
  c.Target.Value->SetInt(static_cast<std::int32_t>(n));
}

void SetFloat(TSysCall& c, long double x) {
  c.Target.Value->SetFloat(CheckedFloat(x));
}

void SetStr(TSysCall& c, const std::string& s) {
  c.Target.Value->SetStr(s);
}

// ---- Trigonometry.

// The processor's sine and cosine take no argument of 2^63 or more in magnitude, and give 0 for
// one; the infinities are such arguments too.
long double Periodic(long double x, long double (*f)(long double)) {
  constexpr long double kLimit = 0x1p63L;
  if (std::fabs(x) >= kLimit) return 0;
  return f(x);
}

// ---- Dates.

constexpr std::int64_t kDaysBefore1970 = 25569;  // the day count of 1 January 1970
constexpr std::int64_t kFirstDay = -693593;      // the day count of 1 January of year 1
constexpr std::int32_t kMillisecondsPerDay = 86400000;

bool IsLeapYear(std::int64_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

std::int32_t DaysInMonth(std::int64_t y, std::int32_t m) {
  static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The Gregorian day count of a date, 1 January 1970 being 0, for years of 0 and more (the
// calendar's 400-year eras, counted from 1 March so that the leap day ends a year).
std::int64_t DaysFrom1970(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  const std::int64_t era = y / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct TDate {
  std::int32_t Year = 0, Month = 0, Day = 0;
};

struct TTime {
  std::int32_t Hour = 0, Minute = 0, Second = 0;
};

// The argument as a date: narrowed to a double, which must be a number (NaN raises the invalid
// operation, and a value beyond the double range the overflow, that the narrowing raises).
double DateArgument(const TSysCall& c, std::size_t i) {
  const auto d = static_cast<double>(Float(c, i));
  CheckedFloat(d);
  return d;
}

// The date of a day count; the day is the count truncated toward zero. Days before 1 January of
// year 1, and days so late that their year leaves the int32 range, decode as 0, 0, 0.
TDate DecodeDay(double date) {
  const double whole = std::trunc(date);
  constexpr double kExact = 0x1p53;  // every day count below it is exact, and int64 arithmetic
  if (whole < static_cast<double>(kFirstDay) || whole >= kExact) return TDate();
  const std::int64_t z = static_cast<std::int64_t>(whole) - kDaysBefore1970 + 719468;
  const std::int64_t era = z / 146097;  // z >= 0 from year 1 on
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  if (year > INT32_MAX) return TDate();
  return {static_cast<std::int32_t>(year), static_cast<std::int32_t>(month),
          static_cast<std::int32_t>(day)};
}

// The time of a day count: its fraction's magnitude to the nearest millisecond (halves to even).
// A fraction within half a millisecond of 1 would round to a whole day, hour 24: it stays at the
// day's last millisecond instead, 23:59:59, and the date part is not carried.
TTime DecodeTimeOfDay(double date) {
  const double fraction = std::fabs(date - std::trunc(date));
  const double rounded = std::nearbyint(fraction * kMillisecondsPerDay);
  std::int32_t ms = static_cast<std::int32_t>(rounded);
  if (ms >= kMillisecondsPerDay) ms = kMillisecondsPerDay - 1;
  return {ms / 3600000, ms / 60000 % 60, ms / 1000 % 60};
}

// 1 Sunday to 7 Saturday, by a floored modulo so that days before day 0 (a Saturday) get theirs.
std::int32_t WeekDay(double date) {
  double r = std::fmod(std::trunc(date), 7.0);  // exact, whatever the magnitude
  if (r < 0) r += 7;
  return (static_cast<std::int32_t>(r) + 6) % 7 + 1;
}

[[noreturn]] void RaiseBadArguments(const TSysCall& c) {
  throw EOrviError(std::string(SysFuncTable[c.Id].Name) + ":引数が不正です");
}

// Year 1 to 9999, month 1 to 12 and a day of that month.
double EncodeDay(const TSysCall& c, std::int32_t y, std::int32_t m, std::int32_t d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) RaiseBadArguments(c);
  return static_cast<double>(DaysFrom1970(y, m, d) + kDaysBefore1970);
}

// An hour below 24, a minute and a second below 60, none of them negative; milliseconds 0.
double EncodeTimeOfDay(const TSysCall& c, std::int32_t h, std::int32_t m, std::int32_t s) {
  if (h < 0 || h >= 24 || m < 0 || m >= 60 || s < 0 || s >= 60) RaiseBadArguments(c);
  const std::int32_t ms = ((h * 60 + m) * 60 + s) * 1000;
  return static_cast<double>(ms) / kMillisecondsPerDay;
}

const char* const kWeekNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                   "Thursday", "Friday", "Saturday"};
const char* const kWeekJNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

void RegisterNumberFunctions() {
  const auto reg = [](std::uint8_t id, TSysFuncBody body) {
    TSysFuncMan::Register(id, std::move(body));
  };

  reg(fnRandom, [](TSysCall& c) { SetInt(c, RandomBelow(static_cast<std::uint32_t>(Int(c, 0)))); });
  reg(fnInt, [](TSysCall& c) { SetInt(c, FloatToInt(Float(c, 0))); });
  reg(fnFloat, [](TSysCall& c) { SetFloat(c, Float(c, 0)); });
  reg(fnAbs, [](TSysCall& c) {
    const std::int32_t n = Int(c, 0);
    const auto u = static_cast<std::uint32_t>(n);
    SetInt(c, n < 0 ? 0u - u : u);  // -2147483648 stays itself
  });
  reg(fnFabs, [](TSysCall& c) { SetFloat(c, std::fabs(Float(c, 0))); });
  reg(fnMin, [](TSysCall& c) { SetInt(c, std::min(Int(c, 0), Int(c, 1))); });
  reg(fnMax, [](TSysCall& c) { SetInt(c, std::max(Int(c, 0), Int(c, 1))); });
  // With a NaN among them the result is NaN, which the check refuses.
  reg(fnFmin, [](TSysCall& c) {
    const long double x = Float(c, 0), y = Float(c, 1);
    SetFloat(c, x < y || std::isnan(x) ? x : y);
  });
  reg(fnFmax, [](TSysCall& c) {
    const long double x = Float(c, 0), y = Float(c, 1);
    SetFloat(c, x > y || std::isnan(x) ? x : y);
  });

  reg(fnSin, [](TSysCall& c) { SetFloat(c, Periodic(Float(c, 0), sinl)); });
  reg(fnCos, [](TSysCall& c) { SetFloat(c, Periodic(Float(c, 0), cosl)); });
  reg(fnTan, [](TSysCall& c) { SetFloat(c, tanl(Float(c, 0))); });
  // A magnitude above 1 takes the square root of a negative number: NaN, the invalid operation.
  reg(fnArcSin, [](TSysCall& c) {
    const long double x = Float(c, 0);
    SetFloat(c, atan2l(x, sqrtl(1 - x * x)));
  });
  reg(fnArcCos, [](TSysCall& c) {
    const long double x = Float(c, 0);
    SetFloat(c, atan2l(sqrtl(1 - x * x), x));
  });
  reg(fnArcTan, [](TSysCall& c) { SetFloat(c, atanl(Float(c, 0))); });
  reg(fnArcTan2, [](TSysCall& c) { SetFloat(c, atan2l(Float(c, 0), Float(c, 1))); });
  reg(fnHypot, [](TSysCall& c) {
    const long double x = Float(c, 0), y = Float(c, 1);
    SetFloat(c, sqrtl(x * x + y * y));
  });

  reg(fnEncodeDate,
      [](TSysCall& c) { SetFloat(c, EncodeDay(c, Int(c, 0), Int(c, 1), Int(c, 2))); });
  reg(fnEncodeTime,
      [](TSysCall& c) { SetFloat(c, EncodeTimeOfDay(c, Int(c, 0), Int(c, 1), Int(c, 2))); });
  // The two decoders write their parts into arguments 2 to 4 and no result.
  reg(fnDecodeDate, [](TSysCall& c) {
    const TDate d = DecodeDay(DateArgument(c, 0));
    c.Writable(1).SetInt(d.Year);
    c.Writable(2).SetInt(d.Month);
    c.Writable(3).SetInt(d.Day);
  });
  reg(fnDecodeTime, [](TSysCall& c) {
    const TTime t = DecodeTimeOfDay(DateArgument(c, 0));
    c.Writable(1).SetInt(t.Hour);
    c.Writable(2).SetInt(t.Minute);
    c.Writable(3).SetInt(t.Second);
  });
  const auto datePart = [](TSysCall& c) {
    const TDate d = DecodeDay(DateArgument(c, 0));
    SetInt(c, c.Id == fnGetYear ? d.Year : c.Id == fnGetMonth ? d.Month : d.Day);
  };
  reg(fnGetYear, datePart);
  reg(fnGetMonth, datePart);
  reg(fnGetDay, datePart);
  const auto timePart = [](TSysCall& c) {
    const TTime t = DecodeTimeOfDay(DateArgument(c, 0));
    SetInt(c, c.Id == fnGetHour ? t.Hour : c.Id == fnGetMin ? t.Minute : t.Second);
  };
  reg(fnGetHour, timePart);
  reg(fnGetMin, timePart);
  reg(fnGetSec, timePart);
  reg(fnGetWeek, [](TSysCall& c) { SetInt(c, WeekDay(DateArgument(c, 0))); });
  reg(fnGetWeekStr, [](TSysCall& c) { SetStr(c, kWeekNames[WeekDay(DateArgument(c, 0)) - 1]); });
  reg(fnGetWeekJStr, [](TSysCall& c) { SetStr(c, kWeekJNames[WeekDay(DateArgument(c, 0)) - 1]); });
}

}  // namespace orvi
