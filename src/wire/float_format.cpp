/*
 * Lays out a finite double as text by taking the shortest scientific digits from std::to_chars and
 * placing the decimal point itself. Sign, bare digits and exponent are split apart first; the
 * magnitude then picks plain or exponent notation.
 */
#include "wire/float_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace kelpmoor_lib::wire {

std::string format_f64(double v) {
    // -0.0 compares equal to 0.0, so the sign bit has to tell them apart.
    if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";

    // Shortest round-trip digits, as d.ddde±x; re-laid below.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e_pos = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_pos);
    const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());

    std::string out;
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    const double magnitude = std::fabs(v);
    if (magnitude >= 1e-5 && magnitude < 1e16) {
        if (exponent >= 0) {
            // 1500.0 arrives as 1.5e+03: digits 15 for four integer places, so two zeros and ".0"
            // follow. 12.5 has three digits for two places and is split after 12.
            const auto int_len = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= int_len) {
                out += digits;
                out.append(int_len - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, int_len);
                out += '.';
                out += digits.substr(int_len);
            }
        } else {
            // 0.00015 has exponent -4, so three zeros stand between the point and 15.
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }

    out += digits.front();
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    // std::to_chars pads the exponent to two digits; going through an int turns e-07 into e-7.
    out += std::to_string(std::abs(exponent));
    return out;
}

}  // namespace kelpmoor_lib::wire
