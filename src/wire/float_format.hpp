#pragma once
// The one text form of a 64-bit float on the wire: the fewest digits that read back to the same
// value; plain notation for 0.00001 <= |v| < 1e16 (a whole number keeps ".0"), exponent
// notation otherwise ("1e+16", "1.5e-7"); zero is "0.0" or "-0.0". NaN and infinities have no
// form here: the writer puts null for them.

#include <string>

namespace kelpmoor_lib::wire {

// v must be finite.
std::string format_f64(double v);

}  // namespace kelpmoor_lib::wire
