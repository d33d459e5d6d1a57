#include "engine/values/type_name.h"

#include <mutex>
#include <unordered_set>

const std::string& TypeNameText::Kept(const std::string& Name) {
    // Kept for the program's life: values in static tables carry them up
    // to the end. The set's nodes never move.
    static auto* names = new std::unordered_set<std::string>();
    static std::mutex guard;
    // Every holder made starts with the empty name before its type names
    // it: that one is found without the set.
    static const std::string* const empty = [] {
        std::lock_guard<std::mutex> lock(guard);
        return &*names->insert(std::string()).first;
    }();
    if (Name.empty()) return *empty;
    // Nearly every value made asks for the name the one before it asked for.
    thread_local const std::string* last = nullptr;
    if (last && *last == Name) return *last;
    std::lock_guard<std::mutex> lock(guard);
    last = &*names->insert(Name).first;
    return *last;
}
