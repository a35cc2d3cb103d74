// Numbers in diagnostic lines: a 12-character field with 5 significant digits
// that never overflows, edited like Fortran's G12.5: fixed notation (then four
// blanks) for magnitudes from about 0.1 to 99999.5, exponent notation
// otherwise (0.12346E+07; 0.12346+100 beyond two exponent digits).
#pragma once

namespace qev {

// Writes exactly 12 characters to out (no terminating NUL).
void number_field(double value, char* out) noexcept;

}  // namespace qev
