#include "engine/values/type_name.h"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The kept names, in segments of a fixed count that never move once made,
// so that a name read back stays where it is while more are kept. Number 0
// is the empty name. The engine runs one script at a time on one thread:
// keeping and reading take no lock.
class KeptNames {
public:
    KeptNames() { Add(std::string()); }

    uint32_t Keep(const std::string& Name) {
        // Nearly every value made asks for the name the one before it asked for.
        if (Read(last_) == Name) return last_;
        auto found = numbers_.find(Name);
        last_ = found != numbers_.end() ? found->second : Add(Name);
        return last_;
    }

    const std::string& Read(uint32_t Index) const {
        return segments_[Index >> kSegmentBits][Index & (kSegmentSize - 1)];
    }

private:
    static constexpr uint32_t kSegmentBits = 8;
    static constexpr uint32_t kSegmentSize = 1u << kSegmentBits;

    uint32_t Add(const std::string& Name) {
        if (count_ == UINT32_MAX) throw std::length_error("too many distinct type names");
        const uint32_t index = count_;
        if ((index & (kSegmentSize - 1)) == 0) segments_.push_back(std::make_unique<std::string[]>(kSegmentSize));
        std::string& kept = segments_.back()[index & (kSegmentSize - 1)];
        kept = Name;
        // The key views the kept text, which never moves.
        numbers_.emplace(std::string_view(kept), index);
        ++count_;
        return index;
    }

    std::vector<std::unique_ptr<std::string[]>> segments_;
    std::unordered_map<std::string_view, uint32_t> numbers_;
    uint32_t count_ = 0;
    uint32_t last_ = 0;
};

// Kept for the program's life: values in static tables carry their names
// up to the end.
KeptNames& Names() {
    static auto* names = new KeptNames();
    return *names;
}

}  // namespace

uint32_t TypeNameText::Keep(const std::string& Name) { return Names().Keep(Name); }

const std::string& TypeNameText::Read(uint32_t Index) { return Names().Read(Index); }
