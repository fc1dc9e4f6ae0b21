/*
 * Pins down how doubles are written as JSON text, first through format_f64 alone, then through a
 * Writer that also meets NaN and the infinities.
 */
#include "wire/float_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wire/writer.hpp"

namespace kelpmoor_lib::wire {
namespace {

TEST(FloatFormat, ShortestDigitsPlainInsideTheRangeExponentOutside) {
    // The neighbours mark both switches of notation: 0.00001 stays plain but 9.99e-6 does not, and
    // 9999999999999998, the last double below 1e16, is plain while 1e16 is not.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {1920.0, "1920.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.00001, "0.00001"},
        {2.5e-5, "0.000025"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {-2.75, "-2.75"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e-7, "1.5e-7"},
        {9.99e-6, "9.99e-6"},
        {-1e300, "-1e+300"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {0.30000000000000004, "0.30000000000000004"},
        {123456.789, "123456.789"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_f64(c.value), c.text) << c.text;
}

TEST(FloatFormat, NonFiniteValuesAreWrittenAsNull) {
    Writer w(Layout::Compact);
    w.begin_array();
    w.f64(std::numeric_limits<double>::quiet_NaN());
    w.f64(std::numeric_limits<double>::infinity());
    w.f64(-std::numeric_limits<double>::infinity());
    // A finite value after the nulls shows that separators and normal formatting carry on.
    w.f64(2.0);
    w.end_array();
    EXPECT_EQ(std::move(w).finish().value(), "[null,null,null,2.0]");
}

}  // namespace
}  // namespace kelpmoor_lib::wire
