// Feeds arbitrary bytes to the moderation list's reader as moderation.ini,
// then looks every loaded entry up, asks for the blocked list and saves the
// table again. What a load keeps must read back the same: the saved file,
// loaded once more, gives the same entries (the file's sections may order
// them anew) and every id the same level.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/moderation.h"

namespace {

// One private folder for the whole run.
const std::string& folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/fuzz_moderation_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

struct Entry {
    std::string id, label;
    int level;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries() {
    std::vector<Entry> out;
    for (int i = 0; i < plinth_moderation_count(); ++i) {
        char id[kModerationIdSize], label[kModerationLabelSize];
        int level = -1;
        if (!plinth_moderation_get(i, id, sizeof id, label, sizeof label, &level)) std::abort();
        out.push_back({id, label, level});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = folder() + "/moderation.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    plinth_moderation_load(folder().c_str());
    const std::vector<Entry> first = entries();
    if (first.size() > static_cast<size_t>(kModerationMaxEntries)) std::abort();
    for (const Entry& e : first) {
        if (e.level != 1 && e.level != 2) std::abort();
        if (plinth_moderation_level(e.id.c_str()) == 0) std::abort();
    }
    const std::string blocked = plinth_moderation_blocked_ids();
    if (blocked.size() > kModerationBlockedListMax) std::abort();

    std::vector<int> levels;
    for (const Entry& e : first) levels.push_back(plinth_moderation_level(e.id.c_str()));
    if (plinth_moderation_save() == 0) {
        plinth_moderation_load(folder().c_str());
        std::vector<Entry> again = entries();
        const auto order = [](const Entry& a, const Entry& b) {
            return a.level != b.level ? a.level < b.level : a.id != b.id ? a.id < b.id : a.label < b.label;
        };
        std::vector<Entry> sorted = first;
        std::sort(sorted.begin(), sorted.end(), order);
        std::sort(again.begin(), again.end(), order);
        if (again != sorted) std::abort();
        for (size_t i = 0; i < first.size(); ++i)
            if (plinth_moderation_level(first[i].id.c_str()) != levels[i]) std::abort();
    }
    return 0;
}
