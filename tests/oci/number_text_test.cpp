// Oracle's text form of NUMBER values.
#include "oci/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(NumberText, FromDecimalText) {
  struct Case {
    const char* what;
    const char* decimal;
    const char* text;
  };
  // The value is first rounded to 38 significant digits, then laid out. Plain digits are used up
  // to 40 characters, counting sign and point; beyond that the scientific form fills exactly 40.
  // So 1e-39, a point and 39 digits, stays fixed and 1e-40 does not. A minus sign or a three-digit
  // exponent costs one digit of the mantissa. Forty nines round up to 1e40 first, and that has 41
  // digits.
  const Case cases[] = {
      {"no leading zero", "0.50", ".5"},
      {"negative fraction", "-0.5", "-.5"},
      {"no trailing zeros", "1.50", "1.5"},
      {"whole number", "100.0", "100"},
      {"zero", "0", "0"},
      {"negative zero", "-0.000", "0"},
      {"leading zeros", "00123", "123"},
      {"exponent", "-12e3", "-12000"},
      {"negative exponent", "1e-5", ".00001"},
      {"plus sign", "+7", "7"},
      {"point at the end", "1.", "1"},
      {"blanks around", " 12 ", "12"},
      {"38 digits kept", "12345678901234567890123456789012345678",
       "12345678901234567890123456789012345678"},
      {"39th digit rounds", "123456789012345678901234567890123456789",
       "123456789012345678901234567890123456790"},
      {"fraction rounds to 38", ".123456789012345678901234567890123456789",
       ".12345678901234567890123456789012345679"},
      {"rounding carries", "0.99999999999999999999999999999999999999999", "1"},
      {"40 characters stay fixed", "1234567890123456789012345678901234567890",
       "1234567890123456789012345678901234567900"},
      {"41 characters turn scientific", "1e40", "1.0000000000000000000000000000000000E+40"},
      {"rounding reaches 1e40", "9999999999999999999999999999999999999999",
       "1.0000000000000000000000000000000000E+40"},
      {"sign counts", "-1234567890123456789012345678901234567890",
       "-1.234567890123456789012345678901235E+39"},
      {"negative scientific", "-1e40", "-1.000000000000000000000000000000000E+40"},
      {"smallest fixed", "1e-39", ".000000000000000000000000000000000000001"},
      {"small turns scientific", "1e-40", "1.0000000000000000000000000000000000E-40"},
      {"three-digit exponent", "1.5e-130", "1.500000000000000000000000000000000E-130"},
      {"scientific rounds into the next power", "9.99999999999999999999999999999999999e50",
       "1.0000000000000000000000000000000000E+51"},
  };
  for (const Case& c : cases) {
    std::string text;
    ASSERT_TRUE(oci::NumberTextFromDecimal(c.decimal, text)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST(NumberText, RejectsWhatIsNoNumber) {
  // Blanks are allowed at the ends, but not tabs or newlines, nor a blank between digits.
  // Hexadecimal, "inf" and "nan" are listed because C's strtod would accept them.
  for (const char* decimal : {"", " ", ".", "+", "-", "abc", "1e", "1e+", "1.2.3", "--1", "1,5",
                              "0x10", "inf", "nan", "1 2", "12a", "\t12", "12\n"}) {
    std::string text = "unchanged";
    EXPECT_FALSE(oci::NumberTextFromDecimal(decimal, text)) << '"' << decimal << '"';
    EXPECT_EQ(text, "unchanged");
  }
}

TEST(NumberText, FromDouble) {
  struct Case {
    double value;
    const char* text;
  };
  // A double is written with the fewest digits that read back as the same value, then laid out
  // like decimal text. The sign and the three-digit exponent of -1.5e-130 leave 34 - 2 = 32 digits
  // after the point. Values that are not finite have fixed words.
  const Case cases[] = {
      {0.5, ".5"},
      {-0.5, "-.5"},
      {1.5, "1.5"},
      {100.0, "100"},
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, ".1"},  // the shortest text that reads back, not 0.1000000000000000055...
      {-2.25, "-2.25"},
      {1.0 / 3.0, ".3333333333333333"},
      {1e-5, ".00001"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e40, "1.0000000000000000000000000000000000E+40"},
      {-1.5e-130, "-1.50000000000000000000000000000000E-130"},
      {std::numeric_limits<double>::quiet_NaN(), "Nan"},
      {std::numeric_limits<double>::infinity(), "Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oci::NumberText(c.value), c.text) << c.value;
  }
}

// The short path must give exactly what the general conversion gives, for every value it
// takes; it must refuse what it cannot write.
TEST(NumberText, ShortDecimalsMatchTheGeneralConversion) {
  // This builds the reference result: the shortest scientific text that reads back as the value,
  // passed through the decimal conversion. to_chars writes no terminating zero, so the length
  // comes from end. It is meant for finite values, since "nan" and "inf" are refused as decimals.
  auto general = [](double value) {
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text;
    oci::NumberTextFromDecimal(std::string_view(buffer, static_cast<std::size_t>(end - buffer)),
                               text);
    return text;
  };
  // The fixed seed gives the same values in every run, so a failure can be repeated.
  std::mt19937_64 random(20261222);
  // The list has values on both sides of likely limits, such as 999999999999999 and 1e15, and
  // values like 0.30000000000000004 that need more digits than a short decimal has.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -0.5,
                                0.0001,
                                0.00005,
                                999999999999999.0,
                                1e15,
                                1e-5,
                                0.1,
                                1.0 / 3,
                                2.675,
                                -12.3456,
                                0.30000000000000004,
                                123.45,
                                1e300,
                                5e-324,
                                4503599627370497.5};
  // The four series give exact quarters, hundredths that binary cannot hold exactly, endless
  // fractions, and large halves. The last reaches 2e15, so it crosses 1e15, where the short path
  // refuses, at i = 10000.
  for (int i = -20000; i <= 20000; ++i) {
    values.push_back(i * 1.25);
    values.push_back(i * 0.01);
    values.push_back(i / 7.0);
    values.push_back(i * 1e11 + 0.5);
  }
  for (int i = 0; i < 20000; ++i) {
    // Random bits reach every kind of double, including NaN, infinities and the tiniest values.
    // memcpy turns them into a double without breaking C++'s aliasing rules.
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    // This gives amounts with three decimals from -1e9 to just under 1e9.
    values.push_back(
        static_cast<double>(static_cast<std::int64_t>(random() % 2000000000000) - 1000000000000) /
        1000);
  }
  int taken = 0;
  for (double value : values) {
    std::string text = "unchanged";
    // A refusal is a valid answer here, provided the output is untouched, so that the caller can
    // go on to the general conversion.
    if (!oci::ShortDecimalText(value, text)) {
      EXPECT_EQ(text, "unchanged");
      continue;
    }
    ++taken;
    // The hexfloat form prints the double exactly, so the failing value can be entered again
    // without rounding.
    ASSERT_EQ(text, general(value)) << std::hexfloat << value;
  }
  // Without this count the test would pass even if the short path refused everything. There are 18
  // + 4 * 40001 + 2 * 20000 = 200022 values, and about half must be taken.
  EXPECT_GT(taken, 100000) << "prices and quantities take the short path";
  std::string text;
  EXPECT_FALSE(oci::ShortDecimalText(1.0 / 3, text));
  EXPECT_FALSE(oci::ShortDecimalText(1e15, text));
  EXPECT_FALSE(oci::ShortDecimalText(std::numeric_limits<double>::quiet_NaN(), text));
}

// Plain decimals as databases give them take a short path; a leading blank, which the
// general conversion alone allows, gives what that conversion makes of the same value.
TEST(NumberText, PlainDecimalsMatchTheGeneralConversion) {
  // The list mixes plain decimals with forms that need the general conversion, such as an exponent
  // or 39 digits, and with texts that both must refuse.
  std::vector<std::string> values = {"0",
                                     "-0",
                                     "0.00",
                                     "-0.50",
                                     "10",
                                     "100.000",
                                     "0.001",
                                     "7",
                                     "-7.50",
                                     "1.25",
                                     "0.10",
                                     "12.",
                                     ".5",
                                     "007",
                                     "00.5",
                                     "1e3",
                                     "-",
                                     "1.2.3",
                                     "123456789012345678901234567890123456789",
                                     "-.5"};
  std::mt19937_64 random(20261222);
  // With leadingZero false a first digit 0 becomes 1, so the whole part looks as a database would
  // write it. Fractions may start with 0.
  auto digits = [&](int count, bool leadingZero) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      char digit = static_cast<char>('0' + random() % 10);
      if (i == 0 && !leadingZero && digit == '0') digit = '1';
      text += digit;
    }
    return text;
  };
  for (int i = 0; i < 50000; ++i) {
    std::string value = random() % 2 ? "-" : "";
    // A quarter of the values have "0" before the point. The fraction can be empty, which gives
    // forms like "12.", and the extra zeros either trail a fraction or enlarge a whole number:
    // "12" with two of them becomes "1200".
    value += random() % 4 == 0 ? "0" : digits(1 + static_cast<int>(random() % 20), false);
    if (random() % 3 != 0) value += "." + digits(static_cast<int>(random() % 12), true);
    if (random() % 5 == 0) value += std::string(random() % 4, '0');
    values.push_back(value);
  }
  for (const std::string& value : values) {
    std::string general;
    // The blank sends the same value down the general path, which makes its result the reference.
    const bool number = oci::NumberTextFromDecimal(" " + value, general);
    std::string text = "unchanged";
    EXPECT_EQ(oci::NumberTextFromDecimal(value, text), number) << value;
    if (number) {
      EXPECT_EQ(text, general) << value;
    }
    std::string fromDatabase;
    // The database conversion is compared for texts under 38 characters. The random ones have at
    // most 1 + 20 + 1 + 11 + 3 = 36, so they all qualify, and the 39-digit entry is left out.
    if (number && value.size() < 38) {
      ASSERT_TRUE(oci::NumberTextFromDatabase(value, fromDatabase)) << value;
      EXPECT_EQ(fromDatabase, general) << value;
    }
  }
}

// The LL suffix picks the integer overload over the one for double. LLONG_MIN matters because its
// positive counterpart does not fit in a long long, so code that negates first would overflow.
TEST(NumberText, FromInteger) {
  EXPECT_EQ(oci::NumberText(0LL), "0");
  EXPECT_EQ(oci::NumberText(-5LL), "-5");
  EXPECT_EQ(oci::NumberText(1000LL), "1000");
  EXPECT_EQ(oci::NumberText(LLONG_MAX), "9223372036854775807");
  EXPECT_EQ(oci::NumberText(LLONG_MIN), "-9223372036854775808");
}

}  // namespace
