/*
 * Writes a number into a 12-character field in the style of Fortran's G12.5 edit, without a
 * terminating null. Non-finite values become words, zero and magnitudes from about 0.1 to just
 * under 100000 take fixed notation, and the rest go to exponent_form.
 */
#include "protocol/number_field.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qev {
namespace {

constexpr int kWidth = 12;
constexpr int kDigits = 5;

void right_justify(const char* text, int len, int width, char* out) {
  if (len > width) {  // cannot happen for G12.5; keep the field full anyway
    std::memset(out, '*', width);
    return;
  }
  std::memset(out, ' ', width - len);
  std::memcpy(out + (width - len), text, len);
}

void exponent_form(double value, char* out) {
  // %.4e gives d.dddde+xx; Fortran's form is 0.ddddd with exponent xx + 1.
  char buf[40];
  // The sign is added later, so the digits start at buf[0]: 1234567 prints as 1.2346e+06 and
  // becomes 0.12346E+07.
  std::snprintf(buf, sizeof buf, "%.*e", kDigits - 1, std::fabs(value));
  const char* e = std::strchr(buf, 'e');
  const int exponent = std::atoi(e + 1) + 1;
  char digits[kDigits];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, kDigits - 1);

  char text[24];
  int n = 0;
  if (std::signbit(value)) text[n++] = '-';
  text[n++] = '0';
  text[n++] = '.';
  std::memcpy(text + n, digits, kDigits);
  n += kDigits;
  const int mag = exponent < 0 ? -exponent : exponent;
  // A three-digit exponent drops the E to keep the width: 1e-120 gives 0.10000-119.
  if (mag <= 99) {
    n += std::snprintf(text + n, sizeof text - n, "E%c%02d", exponent < 0 ? '-' : '+', mag);
  } else {
    n += std::snprintf(text + n, sizeof text - n, "%c%03d", exponent < 0 ? '-' : '+', mag);
  }
  right_justify(text, n, kWidth, out);
}

void fixed_form(double value, int decimals, char* out) {
  char text[32];
  // The # flag keeps the point when no decimals remain: 12345.6 gives "12346." in eight columns,
  // followed by four blanks.
  const int n = std::snprintf(text, sizeof text, "%#.*f", decimals, value);
  right_justify(text, n, kWidth - 4, out);
  std::memset(out + kWidth - 4, ' ', 4);
}

}  // namespace

void number_field(double value, char* out) noexcept {
  // Has to come first: exponent_form looks for an 'e', which printed infinities and NaNs lack.
  if (!std::isfinite(value)) {
    const char* text = std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    right_justify(text, static_cast<int>(std::strlen(text)), kWidth, out);
    return;
  }
  const double a = std::fabs(value);
  if (a == 0.0) {
    fixed_form(value, kDigits - 1, out);
    return;
  }
  // Bucket k holds [10^(k-1) - 0.5*10^(k-1-d), 10^k - 0.5*10^(k-d)) and is
  // edited with d - k decimals.
  for (int k = 0; k <= kDigits; ++k) {
    // The half-unit shift picks the bucket by the rounded value: 9.99996 is past 9.99995, so it
    // lands in k = 2 and prints as 10.000.
    const double lo = std::pow(10.0, k - 1) - 0.5 * std::pow(10.0, k - 1 - kDigits);
    const double hi = std::pow(10.0, k) - 0.5 * std::pow(10.0, k - kDigits);
    if (a >= lo && a < hi) {
      fixed_form(value, kDigits - k, out);
      return;
    }
  }
  exponent_form(value, out);
}

}  // namespace qev
