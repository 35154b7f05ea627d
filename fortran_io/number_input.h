// Reading numbers written as Fortran input fields, shared by the formatted and the
// list-directed readers.
#pragma once

#include <cstddef>

namespace fio {

// A real input field: blanks ignored (or zeros when blank_zero), an all-blank field is 0,
// an optional sign, digits with an optional point (without one the last `decimals`
// digits are decimals), an optional exponent written with E, D or Q, or as a bare sign
// after the digits. Without an exponent the value is divided by 10^scale. False when the
// text is not such a number or its value overflows; an underflow reads as 0.
bool read_real_field(const char* s, std::size_t n, int decimals, int scale, bool blank_zero, double& value);

// An integer input field: blanks as above, an optional sign, digits; false for anything
// else or a value outside 32 bits.
bool read_integer_field(const char* s, std::size_t n, bool blank_zero, int& value);

}  // namespace fio
