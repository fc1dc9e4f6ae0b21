#pragma once
// The notifier the running program uses, installed once at start. Until then (and in tests
// that install none) a notification is dropped with the usual warn record.

#include <memory>
#include <string>

#include "notify/notifier.hpp"

namespace kelpmoor_lib::notify {

void install_system_notifier(std::shared_ptr<Notifier> notifier);
std::shared_ptr<Notifier> system_notifier();

// Shows through the installed notifier. Any thread; never blocks, never fails.
void show_notification(std::string title, std::string body);

}  // namespace kelpmoor_lib::notify
