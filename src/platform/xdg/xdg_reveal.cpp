/*
 * Implements the FileReveal interface by passing the path unchanged to the shared files function.
 */
#include "platform/xdg/xdg_reveal.hpp"

#include "files/reveal.hpp"

namespace kelpmoor_lib::platform::xdg {

void FileManagerReveal::reveal_in_file_manager(const std::filesystem::path& path) {
    files::reveal_in_file_manager(path);
}

}  // namespace kelpmoor_lib::platform::xdg
