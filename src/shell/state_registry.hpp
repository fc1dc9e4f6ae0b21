#pragma once
// Managed state: one instance per type for the life of the application, looked up by type.

#include <memory>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace kelpmoor_lib::shell {

class StateRegistry {
  public:
    // Constructs the one T from args. Registering a type twice is a programming error that
    // stops the program with a message naming the type. Any thread.
    template <class T, class... Args>
    T& manage(Args&&... args) {
        auto value = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *value;
        insert(typeid(T), std::move(value));
        return ref;
    }

    // The registered T. A type never registered is a programming error that stops the
    // program with a message naming the type path (e.g. kelpmoor_lib::shots::Shots). Any thread.
    template <class T>
    T& get() const {
        return *static_cast<T*>(find(typeid(T)));
    }

  private:
    void insert(std::type_index type, std::shared_ptr<void> value);
    void* find(std::type_index type) const;

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// The C++ type path of a type ("kelpmoor_lib::shots::Shots").
std::string type_path(std::type_index type);

}  // namespace kelpmoor_lib::shell
