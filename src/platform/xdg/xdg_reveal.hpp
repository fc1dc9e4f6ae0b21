#pragma once
// Showing a file in the desktop's file manager over the session bus (FileManager1), else its
// folder opened with the default application.

#include "platform/file_reveal.hpp"

namespace kelpmoor_lib::platform::xdg {

class FileManagerReveal final : public FileReveal {
  public:
    void reveal_in_file_manager(const std::filesystem::path& path) override;
};

}  // namespace kelpmoor_lib::platform::xdg
