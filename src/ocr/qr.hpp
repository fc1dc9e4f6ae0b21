#pragma once
// QR codes in a grey image.

#include <string>
#include <vector>

#include "ocr/grey.hpp"

namespace kelpmoor_lib::ocr {

// The texts of the readable QR codes, in the order the detector found them; unreadable ones
// are left out. The detector reads only dark modules on light: the image is read in its
// background's polarity, then, when that gives none, inverted around finder patterns of the
// other polarity (light-on-dark codes on a light screen, and the reverse).
std::vector<std::string> decode_qr_codes(const GreyImage& grey);

}  // namespace kelpmoor_lib::ocr
