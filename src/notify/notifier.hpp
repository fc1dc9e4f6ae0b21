#pragma once
// Desktop notifications: a title and a body, nothing else. Showing one never blocks the
// caller and never fails towards it; a failure is one warn record "Mitteilung fehlgeschlagen:
// {}" (target kelpmoor_lib::notify::linux).

#include <string>

namespace kelpmoor_lib::notify {

class Notifier {
  public:
    virtual ~Notifier() = default;

    // Queues the notification; notifications appear in the order of these calls. Any thread.
    virtual void show_notification(std::string title, std::string body) = 0;
};

}  // namespace kelpmoor_lib::notify
