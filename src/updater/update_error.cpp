/*
 * Turns an UpdateError into the German sentence shown to the user, with one function for a failed
 * check and one for a failed installation.
 */
#include "updater/update_error.hpp"

#include <fmt/format.h>

namespace kelpmoor_lib::updater {

std::string update_error_message(UpdateError error) {
    switch (error.kind) {
        case ErrorKind::ReleaseNotFound:
            return "Der Update-Server hat keine Versionsinformation geliefert. Bitte später "
                   "erneut versuchen.";
        case ErrorKind::HttpClient:
            return "Der Update-Server ist nicht erreichbar. Bitte die Internetverbindung prüfen.";
        // Any kind without its own case lands here and shows error.text, which the cases above
        // drop.
        default:
            return fmt::format("Die Update-Suche ist fehlgeschlagen: {}", error.text);
    }
}

std::string install_error_message(const UpdateError& error) {
    return fmt::format("Das Update konnte nicht installiert werden: {}", error.text);
}

}  // namespace kelpmoor_lib::updater
