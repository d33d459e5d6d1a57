#include "engine/values/type_name.h"

#include <mutex>
#include <unordered_set>

const std::string& TypeNameText::Kept(const std::string& Name) {
    // Nearly every value made asks for the name the one before it asked for.
    thread_local const std::string* last = nullptr;
    if (last && *last == Name) return *last;
    // Kept for the program's life: values in static tables carry them up
    // to the end. The set's nodes never move.
    static auto* names = new std::unordered_set<std::string>();
    static std::mutex guard;
    std::lock_guard<std::mutex> lock(guard);
    last = &*names->insert(Name).first;
    return *last;
}
