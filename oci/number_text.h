// Oracle's text form of a NUMBER converted without a format.
#pragma once

#include <string>
#include <string_view>

namespace oci {

// Exactly the significant digits: no leading zero between -1 and 1 (".5", "-.5"), no
// trailing fraction zeros ("1.5", "100"); fixed notation while it fits in 40 characters,
// else scientific ("1.0000000000000000000000000000000000E+40"). At most 38 digits.
std::string NumberText(double value);
// NumberText of a value with at most four decimals below 10^15 (prices, quantities), written
// into text without the general conversion; false, text untouched, for any other value.
bool ShortDecimalText(double value, std::string& text);
std::string NumberText(long long value);
// The same for a decimal text ("0.50", "-12e3", "00123"); false when it is not a number.
bool NumberTextFromDecimal(std::string_view decimal, std::string& text);
// A number as a database gives its text: NumberTextFromDecimal's form, or the database's own
// text where that has more significant digits than a NUMBER holds or is no plain decimal.
// false, text untouched, when it has no digit at all.
bool NumberTextFromDatabase(std::string_view value, std::string& text);

}  // namespace oci
