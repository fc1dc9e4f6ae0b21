/*
 * Lets an ImageError travel as a std::error_code by turning its number back into the enum for the
 * user's text.
 */
#include "image/image_error.hpp"

#include <string>

namespace kelpmoor_lib::image {
namespace {

class ImageCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "image"; }
    std::string message(int value) const override {
        return std::string(display_text(static_cast<ImageError>(value)));
    }
};

}  // namespace

const std::error_category& image_category() noexcept {
    // Error categories compare by address, so every caller must get this one instance.
    static const ImageCategory category;
    return category;
}

}  // namespace kelpmoor_lib::image
