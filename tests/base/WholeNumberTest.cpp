// Whole numbers as the command lines give them: digits with an optional minus, in a range.
#include <gtest/gtest.h>

#include <string>

#include "base/WholeNumber.h"

namespace {

struct NumberCase {
    const char *text;
    long        low;
    long        high;
    bool        taken;
    long        value;      // when taken
};

const NumberCase numberCases[] = {
    { "3", 1, 8, true, 3 },
    { "0", 0, 0, true, 0 },
    { "-250", -1000, 1000, true, -250 },
    { "007", 1, 8, true, 7 },
    { "1", 1, 8, true, 1 },                     // the range's ends belong to it
    { "8", 1, 8, true, 8 },
    { "0", 1, 8, false, 0 },
    { "9", 1, 8, false, 0 },
    { "9223372036854775808", 0, 2147483647, false, 0 },     // beyond long, not cut to its largest
    { "", 1, 8, false, 0 },
    { "-", -8, 8, false, 0 },
    { "+3", 1, 8, false, 0 },
    { "--3", -8, 8, false, 0 },
    { "-+3", -8, 8, false, 0 },
    { " 3", 1, 8, false, 0 },
    { "\t3", 1, 8, false, 0 },
    { "\n3", 1, 8, false, 0 },
    { "\v3", 1, 8, false, 0 },
    { "\f3", 1, 8, false, 0 },
    { "\r3", 1, 8, false, 0 },
    { "- 3", -8, 8, false, 0 },
    { "-\t3", -8, 8, false, 0 },
    { "3 ", 1, 8, false, 0 },
    { "3\n", 1, 8, false, 0 },
    { "3x", 1, 8, false, 0 },
    { "0x3", 0, 8, false, 0 },
    { "3.0", 1, 8, false, 0 },
};

}  // namespace

TEST( WholeNumber, TakesDigitsWithAnOptionalMinusAndNothingElse ) {
    for ( const NumberCase &c : numberCases ) {
        long value = -12345;
        EXPECT_EQ( ParseWholeNumber( c.text, c.low, c.high, value ), c.taken )
            << testing::PrintToString( std::string( c.text ) ) << " in [" << c.low << ", " << c.high << "]";
        if ( c.taken ) {
            EXPECT_EQ( value, c.value ) << c.text;
        }
    }
}
