/*
 * Rasterises the icon from geometry alone into an RGBA buffer. The renderer takes 16 sample points
 * in each pixel and asks the shape predicates, which share one coordinate system of pixel units,
 * whether a point lies in the square and, if so, on a bracket or the dot. The split between light
 * and dark samples sets the colour, and the share of samples inside the square sets the alpha. No
 * state is kept between calls.
 */
#include "tray/tray_icon_image.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace kelpmoor_lib::tray {
namespace {

struct Rgb {
    double r, g, b;
};
constexpr Rgb kDark{0x1f, 0x29, 0x37};
constexpr Rgb kLight{0xf3, 0xf4, 0xf6};

// The square spans [1, 31] with corner radius 6; brackets sit 6 px inside its edge with arms
// of 8 px and a stroke of 2.5 px; the dot has radius 3.
constexpr double kSquareMin = 1.0, kSquareMax = 31.0, kSquareRadius = 6.0;
constexpr double kBracketInset = 7.0, kArm = 8.0, kStroke = 2.5;
constexpr double kCentre = 16.0, kDotRadius = 3.0;

bool in_rounded_square(double x, double y) {
    if (x < kSquareMin || x > kSquareMax || y < kSquareMin || y > kSquareMax) return false;
    const double lo = kSquareMin + kSquareRadius, hi = kSquareMax - kSquareRadius;
    // dx and dy measure how far the point lies beyond the inner square [7, 25] and are 0 within
    // it, so one radius test serves edges and corners alike. At (2, 2) both are 5, and 50 > 36
    // puts the point outside; at (2, 16) the sum is 25 and the point is inside.
    const double dx = x < lo ? lo - x : (x > hi ? x - hi : 0.0);
    const double dy = y < lo ? lo - y : (y > hi ? y - hi : 0.0);
    return dx * dx + dy * dy <= kSquareRadius * kSquareRadius;
}

bool in_box(double x, double y, double x0, double y0, double x1, double y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

bool in_brackets(double x, double y) {
    const double near = kBracketInset;
    // Fold the four corners onto the top-left one.
    const double fx = x < kCentre ? x : kIconSize - x;
    const double fy = y < kCentre ? y : kIconSize - y;
    // The two arms overlap in the corner: one spans x 7 to 15 and y 7 to 9.5, the other is its
    // transpose. A sample at x = 24.5 folds to 7.5 and so hits the mirrored arm.
    return in_box(fx, fy, near, near, near + kArm, near + kStroke) ||
           in_box(fx, fy, near, near, near + kStroke, near + kArm);
}

bool in_dot(double x, double y) {
    const double dx = x - kCentre, dy = y - kCentre;
    return dx * dx + dy * dy <= kDotRadius * kDotRadius;
}

uint8_t channel(double v) { return static_cast<uint8_t>(std::lround(v)); }

}  // namespace

platform::TrayImage main_icon_image() {
    constexpr int kSamples = 4;  // per axis, for anti-aliased edges
    platform::TrayImage image{kIconSize, kIconSize, {}};
    image.rgba.resize(static_cast<std::size_t>(kIconSize) * kIconSize * 4);
    for (int py = 0; py < kIconSize; ++py) {
        for (int px = 0; px < kIconSize; ++px) {
            int dark = 0, light = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at offsets 0.125, 0.375, 0.625 and 0.875, symmetric about the
                    // pixel's middle, so mirrored shapes get mirrored pixels.
                    const double x = px + (sx + 0.5) / kSamples;
                    const double y = py + (sy + 0.5) / kSamples;
                    if (!in_rounded_square(x, y)) continue;
                    if (in_brackets(x, y) || in_dot(x, y))
                        ++light;
                    else
                        ++dark;
                }
            }
            const int covered = dark + light;
            auto* out = &image.rgba[(static_cast<std::size_t>(py) * kIconSize + px) * 4];
            // This also guards the division by covered below.
            if (covered == 0) continue;  // stays transparent black
            // The share is taken of the covered samples only, so a partly covered pixel keeps its
            // full colour and fades through alpha alone. In pixel (10, 9) half the samples lie on
            // a bracket's stroke: l is 0.5, red 31 + 212 * 0.5 = 137, alpha 255.
            const double l = static_cast<double>(light) / covered;
            out[0] = channel(kDark.r + (kLight.r - kDark.r) * l);
            out[1] = channel(kDark.g + (kLight.g - kDark.g) * l);
            out[2] = channel(kDark.b + (kLight.b - kDark.b) * l);
            out[3] = channel(255.0 * covered / (kSamples * kSamples));
        }
    }
    return image;
}

}  // namespace kelpmoor_lib::tray
