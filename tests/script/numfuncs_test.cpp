// The built-in functions on numbers and dates, run through the evaluator over a real variable
// table: the documented cases, the C library's gmtime_r and long-double functions as oracles,
// the program's generator against 64-bit arithmetic, and the limits of the integer and float
// conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/rands.h"
#include "platform/clock.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/expr_writer.h"

namespace {

using namespace orvi;
using orvi::test::TExprOperand;
using orvi::test::TExprWriter;
using O = TExprOperand;

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

class BuiltinsNumber : public testing::Test {
 public:
  void SetUp() override {
    ParamMan = std::make_unique<TParamCollection>();
    RandomSeed = 0;
  }
  void TearDown() override { ParamMan.reset(); }

  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }

  // Runs one call of the named function into a fresh temporary, then copies it out; the parser
  // keeps the result (null when the call ended the expression) and the error.
  static std::unique_ptr<TOrviParser> Run(const std::string& name, const std::vector<O>& args) {
    std::uint8_t id = 0;
    EXPECT_TRUE(FindSysFuncName(name, id)) << name;
    auto p = std::make_unique<TOrviParser>();
    TMemoryStream s =
        TExprWriter().Op(ocFunc, "____0", args, id).Op(ocTo, "____arg", {O::V("____0")}).Stream();
    p->LoadFromStream(s);
    p->Execute();
    return p;
  }

  static std::int32_t IntOf(const std::string& name, const std::vector<O>& args) {
    auto p = Run(name, args);
    EXPECT_EQ(p->LastError, "") << name;
    return p->Result ? p->Result->GetInt() : -999999;
  }

  static long double FloatOf(const std::string& name, const std::vector<O>& args) {
    auto p = Run(name, args);
    EXPECT_EQ(p->LastError, "") << name;
    return p->Result ? p->Result->GetFloat() : kNaN;
  }

  static std::string StrOf(const std::string& name, const std::vector<O>& args) {
    auto p = Run(name, args);
    EXPECT_EQ(p->LastError, "") << name;
    return p->Result ? p->Result->GetStr() : "no result";
  }

  // The error that ended the call, checking that it left no result.
  static std::string ErrorOf(const std::string& name, const std::vector<O>& args) {
    auto p = Run(name, args);
    EXPECT_EQ(p->Result, nullptr) << name;
    return p->LastError;
  }
};

// The civil date and time of a day count's instant, by the C library, for days counted from 30
// December 1899: the day truncated toward zero, plus its fraction's magnitude as `ms`.
std::tm Gmtime(std::int64_t day, std::int64_t ms) {
  const std::time_t t = static_cast<std::time_t>((day - 25569) * 86400 + ms / 1000);
  std::tm parts{};
  EXPECT_NE(gmtime_r(&t, &parts), nullptr);
  return parts;
}

// Whether a is within one unit in the last place of b, in 80 bits.
bool WithinOneUlp(long double a, long double b) {
  if (a == b) return true;
  const long double ulp = std::fabs(std::nextafter(b, kInf) - b);
  return std::fabs(a - b) <= ulp;
}

TEST_F(BuiltinsNumber, DocumentedCases) {
  EXPECT_EQ(IntOf("Int", {O::F(-2.7L)}), -2);
  EXPECT_EQ(IntOf("Int", {O::F(2.7L)}), 2);
  EXPECT_EQ(IntOf("Abs", {O::I(-5)}), 5);
  EXPECT_EQ(FloatOf("ArcTan2", {O::F(1), O::F(0)}), kPi / 2);
  EXPECT_EQ(FloatOf("ArcTan2", {O::F(0), O::F(-1)}), kPi);
  EXPECT_EQ(FloatOf("EncodeDate", {O::I(2000), O::I(1), O::I(1)}), 36526);
  EXPECT_EQ(FloatOf("EncodeTime", {O::I(12), O::I(0), O::I(0)}), 0.5L);
  EXPECT_EQ(IntOf("GetWeek", {O::F(36526)}), 7);
  EXPECT_EQ(StrOf("GetWeekStr", {O::F(36526)}), "Saturday");
  EXPECT_EQ(StrOf("GetWeekJStr", {O::F(36526)}), "\x93\x79");  // 土
  EXPECT_EQ(IntOf("GetWeek", {O::F(-1)}), 6);
  EXPECT_EQ(IntOf("GetHour", {O::F(36526.75L)}), 18);
  EXPECT_EQ(IntOf("Random", {O::I(1)}), 0);
  EXPECT_EQ(IntOf("Random", {O::I(0)}), 0);
  EXPECT_EQ(FloatOf("Float", {O::I(7)}), 7);
  EXPECT_EQ(FloatOf("Fabs", {O::F(-2.5L)}), 2.5L);
  EXPECT_EQ(FloatOf("Fmin", {O::F(1.5L), O::F(-3)}), -3);
  EXPECT_EQ(FloatOf("Fmax", {O::F(1.5L), O::F(-3)}), 1.5L);
  EXPECT_EQ(IntOf("Min", {O::I(4), O::I(-9)}), -9);
  EXPECT_EQ(IntOf("Max", {O::I(4), O::I(-9)}), 4);
  EXPECT_EQ(FloatOf("ArcSin", {O::F(1)}), kPi / 2);
  EXPECT_EQ(FloatOf("ArcCos", {O::F(-1)}), kPi);
  EXPECT_EQ(FloatOf("Hypot", {O::F(3), O::F(4)}), 5);
  // A text argument reads as its number.
  EXPECT_EQ(IntOf("Abs", {O::S("-12")}), 12);

  // DecodeDate writes into its variables and leaves its temporary at 0.
  TCustomParam& y = Var("y", PT_INT);
  TCustomParam& m = Var("m", PT_INT);
  TCustomParam& d = Var("d", PT_INT);
  auto p = Run("DecodeDate", {O::F(36526), O::V("y"), O::V("m"), O::V("d")});
  EXPECT_EQ(p->LastError, "");
  ASSERT_NE(p->Result, nullptr);
  EXPECT_EQ(p->Result->GetKind(), PT_INT);
  EXPECT_EQ(p->Result->GetInt(), 0);
  EXPECT_EQ(y.GetInt(), 2000);
  EXPECT_EQ(m.GetInt(), 1);
  EXPECT_EQ(d.GetInt(), 1);
  p = Run("DecodeTime", {O::F(-36526.75L), O::V("y"), O::V("m"), O::V("d")});
  EXPECT_EQ(p->LastError, "");
  EXPECT_EQ(p->Result->GetInt(), 0);
  EXPECT_EQ(y.GetInt(), 18);
  EXPECT_EQ(m.GetInt(), 0);
  EXPECT_EQ(d.GetInt(), 0);
}

// Each week day's names, Sunday to Saturday, from a Sunday on.
TEST_F(BuiltinsNumber, WeekDayNames) {
  const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                               "Thursday", "Friday", "Saturday"};
  const char* const jNames[] = {"\x93\xFA", "\x8C\x8E", "\x89\xCE", "\x90\x85",
                                "\x96\xD8", "\x8B\xE0", "\x93\x79"};
  for (int i = 0; i < 7; ++i) {
    const long double day = 36527 + i + 0.9L;  // 2 January 2000 was a Sunday
    SCOPED_TRACE(i);
    EXPECT_EQ(IntOf("GetWeek", {O::F(day)}), i + 1);
    EXPECT_EQ(StrOf("GetWeekStr", {O::F(day)}), names[i]);
    EXPECT_EQ(StrOf("GetWeekJStr", {O::F(day)}), jNames[i]);
  }
}

// The calls that end the expression without a result, and their errors.
TEST_F(BuiltinsNumber, Refusals) {
  struct Case {
    const char* name;
    std::vector<O> args;
    const char* error;
  };
  const char* const badDate = "EncodeDate:引数が不正です";
  const char* const badTime = "EncodeTime:引数が不正です";
  const char* const invalid = "Invalid floating point operation";
  const char* const overflow = "Floating point overflow";
  const Case cases[] = {
      {"EncodeDate", {O::I(2001), O::I(2), O::I(29)}, badDate},
      {"EncodeDate", {O::I(2000), O::I(2), O::I(30)}, badDate},
      {"EncodeDate", {O::I(1900), O::I(2), O::I(29)}, badDate},
      {"EncodeDate", {O::I(0), O::I(1), O::I(1)}, badDate},
      {"EncodeDate", {O::I(10000), O::I(1), O::I(1)}, badDate},
      {"EncodeDate", {O::I(2000), O::I(0), O::I(1)}, badDate},
      {"EncodeDate", {O::I(2000), O::I(13), O::I(1)}, badDate},
      {"EncodeDate", {O::I(2000), O::I(4), O::I(31)}, badDate},
      {"EncodeDate", {O::I(2000), O::I(4), O::I(0)}, badDate},
      {"EncodeDate", {O::I(2000), O::I(4), O::I(-1)}, badDate},
      {"EncodeDate", {O::I(INT32_MIN), O::I(INT32_MIN), O::I(INT32_MIN)}, badDate},
      {"EncodeTime", {O::I(-1), O::I(0), O::I(0)}, badTime},
      {"EncodeTime", {O::I(0), O::I(-1), O::I(0)}, badTime},
      {"EncodeTime", {O::I(0), O::I(0), O::I(-1)}, badTime},
      {"EncodeTime", {O::I(24), O::I(0), O::I(0)}, badTime},
      {"EncodeTime", {O::I(0), O::I(60), O::I(0)}, badTime},
      {"EncodeTime", {O::I(0), O::I(0), O::I(60)}, badTime},
      {"EncodeTime", {O::I(INT32_MAX), O::I(0), O::I(0)}, badTime},
      {"ArcSin", {O::F(1.5L)}, invalid},
      {"ArcSin", {O::F(-1.0000001L)}, invalid},
      {"ArcCos", {O::F(2)}, invalid},
      {"ArcSin", {O::F(1e3000L)}, invalid},
      {"Sin", {O::F(kNaN)}, invalid},
      {"Tan", {O::F(kInf)}, invalid},
      {"Float", {O::F(kNaN)}, invalid},
      {"Float", {O::F(kInf)}, overflow},
      {"Fabs", {O::F(-kInf)}, overflow},
      {"Fmin", {O::F(kNaN), O::F(1)}, invalid},
      {"Fmin", {O::F(1), O::F(kNaN)}, invalid},
      {"Fmax", {O::F(kNaN), O::F(1)}, invalid},
      {"Fmax", {O::F(1), O::F(kNaN)}, invalid},
      {"Hypot", {O::F(1e3000L), O::F(0)}, overflow},
      {"ArcTan2", {O::F(kNaN), O::F(1)}, invalid},
      // A date must be a number, and within the double range.
      {"GetYear", {O::F(kNaN)}, invalid},
      {"GetSec", {O::F(kNaN)}, invalid},
      {"GetWeek", {O::F(kInf)}, overflow},
      {"GetWeekStr", {O::F(1e400L)}, overflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.name, c.args), c.error);
  }
}

// The integer functions wrap and the conversions give 0 beyond their range, with no sanitizer
// report.
TEST_F(BuiltinsNumber, IntegerLimits) {
  struct Case {
    const char* name;
    std::vector<O> args;
    std::int32_t result;
  };
  const Case cases[] = {
      {"Abs", {O::I(INT32_MIN)}, INT32_MIN},
      {"Abs", {O::I(INT32_MIN + 1)}, INT32_MAX},
      {"Abs", {O::I(INT32_MAX)}, INT32_MAX},
      {"Min", {O::I(INT32_MIN), O::I(INT32_MAX)}, INT32_MIN},
      {"Min", {O::I(INT32_MAX), O::I(INT32_MIN)}, INT32_MIN},
      {"Max", {O::I(INT32_MIN), O::I(INT32_MAX)}, INT32_MAX},
      {"Max", {O::I(INT32_MAX), O::I(INT32_MIN)}, INT32_MAX},
      {"Int", {O::F(2147483647.9L)}, INT32_MAX},
      {"Int", {O::F(-2147483648.9L)}, INT32_MIN},
      {"Int", {O::F(2147483648.0L)}, INT32_MIN},  // the low 32 bits
      {"Int", {O::F(4294967297.5L)}, 1},
      {"Int", {O::F(-4294967297.5L)}, -1},
      {"Int", {O::F(9223372036854775807.0L)}, -1},  // 2^63 - 1: the largest 64-bit value
      {"Int", {O::F(9223372036854775808.0L)}, 0},   // 2^63
      {"Int", {O::F(-9223372036854775808.0L)}, 0},  // -2^63 itself: the low half of it
      {"Int", {O::F(1e30L)}, 0},
      {"Int", {O::F(-1e30L)}, 0},
      {"Int", {O::F(kNaN)}, 0},
      {"Int", {O::F(kInf)}, 0},
      {"Int", {O::F(-kInf)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.args[0].Int << " " << c.args[0].Float);
    EXPECT_EQ(IntOf(c.name, c.args), c.result);
  }
}

// Sine and cosine give 0 from a magnitude of 2^63 on, and take any smaller argument.
TEST_F(BuiltinsNumber, PeriodicLimits) {
  const long double big = 0x1p63L;
  for (const char* name : {"Sin", "Cos"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FloatOf(name, {O::F(big)}), 0);
    EXPECT_EQ(FloatOf(name, {O::F(-big)}), 0);
    EXPECT_EQ(FloatOf(name, {O::F(kInf)}), 0);
    EXPECT_EQ(FloatOf(name, {O::F(1e4000L)}), 0);
  }
  const long double below = std::nextafter(big, 0.0L);
  EXPECT_EQ(FloatOf("Sin", {O::F(below)}), sinl(below));
  EXPECT_EQ(FloatOf("Cos", {O::F(-below)}), cosl(-below));
}

// The float functions in 80 bits against the C library's long-double functions.
TEST_F(BuiltinsNumber, FloatsAgainstLibm) {
  std::mt19937_64 rng(162);
  std::uniform_real_distribution<long double> wide(-1e6L, 1e6L);
  std::uniform_real_distribution<long double> unit(-1, 1);
  for (int i = 0; i < 2000; ++i) {
    // Some arguments with all 64 bits of the significand set, which a double would lose.
    const long double x = wide(rng) + 0x1p-40L * unit(rng);
    const long double y = wide(rng);
    const long double u = unit(rng);
    SCOPED_TRACE(testing::Message() << std::hexfloat << x << " " << y << " " << u);
    EXPECT_TRUE(WithinOneUlp(FloatOf("Sin", {O::F(x)}), sinl(x)));
    EXPECT_TRUE(WithinOneUlp(FloatOf("Cos", {O::F(x)}), cosl(x)));
    EXPECT_TRUE(WithinOneUlp(FloatOf("Tan", {O::F(u)}), tanl(u)));
    EXPECT_TRUE(WithinOneUlp(FloatOf("ArcTan", {O::F(x)}), atan2l(x, 1)));
    EXPECT_TRUE(WithinOneUlp(FloatOf("ArcTan2", {O::F(y), O::F(x)}), atan2l(y, x)));
    EXPECT_TRUE(WithinOneUlp(FloatOf("Hypot", {O::F(x), O::F(y)}), hypotl(x, y)));
    EXPECT_TRUE(WithinOneUlp(FloatOf("ArcSin", {O::F(u)}), atan2l(u, sqrtl(1 - u * u))));
    EXPECT_TRUE(WithinOneUlp(FloatOf("ArcCos", {O::F(u)}), atan2l(sqrtl(1 - u * u), u)));
    EXPECT_EQ(FloatOf("Float", {O::F(x)}), x);
    EXPECT_EQ(FloatOf("Fabs", {O::F(-x)}), std::fabs(x));
  }
  // Away from the ends of their range the written forms agree with the library's own arc sine
  // and cosine to a few units in the last place.
  for (int i = 0; i < 2000; ++i) {
    const long double u = unit(rng) * 0.9L;
    SCOPED_TRACE(testing::Message() << std::hexfloat << u);
    EXPECT_NEAR(FloatOf("ArcSin", {O::F(u)}), asinl(u), 4 * 0x1p-64L);
    EXPECT_NEAR(FloatOf("ArcCos", {O::F(u)}), acosl(u), 4 * 0x1p-63L);
  }
}

// Random day counts from year 1 to 9999, decoded against gmtime_r and encoded back.
TEST_F(BuiltinsNumber, DatesAgainstGmtime) {
  TCustomParam& y = Var("y", PT_INT);
  TCustomParam& m = Var("m", PT_INT);
  TCustomParam& d = Var("d", PT_INT);
  const std::int64_t first = -693593;  // 1 January of year 1
  const std::int64_t last = 2958465;   // 31 December 9999
  std::mt19937_64 rng(2162);
  std::uniform_int_distribution<std::int64_t> days(first, last);
  std::vector<std::int64_t> samples = {first, last, 0, -1, 36526, 59, 60, 61, -36522};
  while (samples.size() < 10000) samples.push_back(days(rng));
  for (const std::int64_t day : samples) {
    SCOPED_TRACE(day);
    const std::tm t = Gmtime(day, 0);
    // A time of day that leaves the date alone, on either side of day 0.
    const long double date = day + (day < 0 ? -0.375L : 0.375L);
    ASSERT_EQ(IntOf("GetYear", {O::F(date)}), t.tm_year + 1900);
    ASSERT_EQ(IntOf("GetMonth", {O::F(date)}), t.tm_mon + 1);
    ASSERT_EQ(IntOf("GetDay", {O::F(date)}), t.tm_mday);
    ASSERT_EQ(IntOf("GetWeek", {O::F(date)}), t.tm_wday + 1);
    auto p = Run("DecodeDate", {O::F(date), O::V("y"), O::V("m"), O::V("d")});
    ASSERT_EQ(p->LastError, "");
    ASSERT_EQ(y.GetInt(), t.tm_year + 1900);
    ASSERT_EQ(m.GetInt(), t.tm_mon + 1);
    ASSERT_EQ(d.GetInt(), t.tm_mday);
    ASSERT_EQ(FloatOf("EncodeDate", {O::I(y.GetInt()), O::I(m.GetInt()), O::I(d.GetInt())}), day);
  }
  // Before 1 January of year 1 there is no date.
  for (const long double before : {-693594.0L, -693593.5L + -1, -1e18L, -1e300L}) {
    SCOPED_TRACE(before);
    EXPECT_EQ(IntOf("GetYear", {O::F(before)}), 0);
    EXPECT_EQ(IntOf("GetMonth", {O::F(before)}), 0);
    EXPECT_EQ(IntOf("GetDay", {O::F(before)}), 0);
  }
  // -693593.5 is 1 January of year 1 still: the day is truncated toward zero.
  EXPECT_EQ(IntOf("GetYear", {O::F(-693593.5L)}), 1);
  // After 9999 the same calendar goes on while the year fits in an int32, then there is no date
  // either; the week day goes on whatever the magnitude.
  EXPECT_EQ(IntOf("GetYear", {O::F(2958466)}), 10000);
  EXPECT_EQ(IntOf("GetMonth", {O::F(2958466)}), 1);
  EXPECT_EQ(IntOf("GetDay", {O::F(2958466)}), 1);
  EXPECT_EQ(IntOf("GetWeek", {O::F(2958466)}), 7);  // 1 January 10000 is a Saturday
  for (const long double late : {1e12L, 0x1p53L, 1e300L}) {
    SCOPED_TRACE(late);
    EXPECT_EQ(IntOf("GetYear", {O::F(late)}), 0);
    EXPECT_EQ(IntOf("GetDay", {O::F(late)}), 0);
    const std::int32_t week = IntOf("GetWeek", {O::F(late)});
    EXPECT_TRUE(week >= 1 && week <= 7) << week;
  }
  EXPECT_EQ(IntOf("GetWeek", {O::F(-7e15L)}), 7);  // a multiple of 7 before day 0
}

// The time parts of random instants (negative dates included) against gmtime_r of the same
// instant rounded to the millisecond, and the fractions that round to a whole day.
TEST_F(BuiltinsNumber, TimesAgainstGmtime) {
  TCustomParam& h = Var("h", PT_INT);
  TCustomParam& mi = Var("mi", PT_INT);
  TCustomParam& s = Var("s", PT_INT);
  std::mt19937_64 rng(3162);
  std::uniform_int_distribution<std::int64_t> days(-693593, 2958465);
  std::uniform_real_distribution<double> fraction(0, 1);
  for (int i = 0; i < 10000; ++i) {
    const std::int64_t day = days(rng);
    const double f = fraction(rng);
    const double date = day < 0 ? static_cast<double>(day) - f : static_cast<double>(day) + f;
    // The fraction the date holds as a double, which may differ from f in its last bits.
    const double held = std::fabs(date - std::trunc(date));
    const auto ms = static_cast<std::int64_t>(std::llround(held * 86400000.0));
    if (ms >= 86400000) continue;  // the whole day, checked below
    SCOPED_TRACE(testing::Message() << std::hexfloat << date);
    const std::tm t = Gmtime(day, ms);
    // Extra bits below the double's change nothing: the date is narrowed first.
    const long double wide = static_cast<long double>(date) + (date < 0 ? -1 : 1) * 0x1p-70L;
    ASSERT_EQ(IntOf("GetHour", {O::F(wide)}), t.tm_hour);
    ASSERT_EQ(IntOf("GetMin", {O::F(date)}), t.tm_min);
    ASSERT_EQ(IntOf("GetSec", {O::F(date)}), t.tm_sec);
    auto p = Run("DecodeTime", {O::F(date), O::V("h"), O::V("mi"), O::V("s")});
    ASSERT_EQ(p->LastError, "");
    ASSERT_EQ(h.GetInt(), t.tm_hour);
    ASSERT_EQ(mi.GetInt(), t.tm_min);
    ASSERT_EQ(s.GetInt(), t.tm_sec);
  }
  // A fraction within half a millisecond of 1 stays at 23:59:59 of the same day.
  const double justBelow = 1 - 0.4 / 86400000;
  for (const double date : {justBelow, std::nextafter(1.0, 0.0), 36526 + justBelow,
                            -36526 - justBelow, std::nextafter(36527.0, 0.0)}) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << date);
    EXPECT_EQ(IntOf("GetHour", {O::F(date)}), 23);
    EXPECT_EQ(IntOf("GetMin", {O::F(date)}), 59);
    EXPECT_EQ(IntOf("GetSec", {O::F(date)}), 59);
    EXPECT_EQ(IntOf("GetDay", {O::F(date)}), IntOf("GetDay", {O::F(std::trunc(date))}));
  }
  // Encoded times decode to themselves.
  for (int second = 0; second < 86400; second += 7) {
    const long double t =
        FloatOf("EncodeTime", {O::I(second / 3600), O::I(second / 60 % 60), O::I(second % 60)});
    ASSERT_EQ(t, static_cast<long double>(second * 1000.0 / 86400000));  // a double, widened
    ASSERT_EQ(IntOf("GetHour", {O::F(t)}) * 3600 + IntOf("GetMin", {O::F(t)}) * 60 +
                  IntOf("GetSec", {O::F(t)}),
              second);
  }
}

// Random against the generator computed here in 64-bit arithmetic, over one shared seed.
TEST_F(BuiltinsNumber, RandomSequence) {
  const std::uint32_t seed = 0x9E3779B9u;
  RandomSeed = seed;
  std::uint64_t state = seed;
  const std::int32_t ns[] = {0, 1, 100, INT32_MAX, -1, 7, INT32_MIN};
  for (int round = 0; round < 50; ++round) {
    for (const std::int32_t n : ns) {
      SCOPED_TRACE(testing::Message() << round << " " << n);
      state = (state * 134775813 + 1) % 0x100000000;
      const std::uint64_t expected = (state * static_cast<std::uint32_t>(n)) >> 32;
      const std::int32_t got = IntOf("Random", {O::I(n)});
      ASSERT_EQ(static_cast<std::uint32_t>(got), expected);
      if (n > 0) {
        ASSERT_LT(got, n);
      }
      ASSERT_EQ(RandomSeed, state);
    }
  }
  // The core's generator is the same one.
  const std::uint32_t before = RandomSeed;
  EXPECT_EQ(RandomBelow(1000),
            static_cast<std::uint32_t>((std::uint64_t{before * 134775813u + 1u} * 1000) >> 32));
}

// The start-up seed is the UTC time of day in milliseconds, taken from the platform clock.
TEST_F(BuiltinsNumber, SeedFromTheClock) {
  EXPECT_EQ(TimeOfDaySeed(0, 0, 0, 0), 0u);
  EXPECT_EQ(TimeOfDaySeed(23, 59, 59, 999), 86399999u);
  EXPECT_EQ(TimeOfDaySeed(12, 34, 56, 789), 45296789u);
  EXPECT_EQ(TimeOfDaySeed(23, 59, 60, 999), 86400999u);  // a leap second

  const auto now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return (parts.tm_hour * 60 + parts.tm_min) * 60 + parts.tm_sec;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int before = now();
    SeedRandomFromClock();
    const int after = now();
    if (after < before) continue;  // midnight passed between the readings
    EXPECT_GE(RandomSeed, static_cast<std::uint32_t>(before) * 1000);
    EXPECT_LE(RandomSeed, static_cast<std::uint32_t>(after) * 1000 + 999);
    const platform::TTimeOfDay t = platform::UtcTimeOfDay();
    EXPECT_LE(t.Millisecond, 999);
    EXPECT_GE(t.Millisecond, 0);
    return;
  }
  ADD_FAILURE() << "the clock kept passing midnight";
}

}  // namespace
