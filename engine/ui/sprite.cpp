/*
 * Interns sprite names in one sorted set and gives each named Sprite a pointer into it.
 */
#include "engine/ui/sprite.hpp"

#include <set>

namespace engine {

namespace {
std::set<std::string, std::less<>>& Names() {
    static std::set<std::string, std::less<>> names;
    return names;
}
const std::string kNoName;
}  // namespace

Sprite::Sprite(std::string_view name) {
    auto& names = Names();
    auto it = names.find(name);
    if (it == names.end()) it = names.emplace(name).first;
    // Set elements stay put as names are added and none is erased here, so the pointer stays
    // valid.
    name_ = &*it;
}

const std::string& Sprite::name() const {
    return name_ ? *name_ : kNoName;
}

void Sprite::ForEachName(const std::function<void(const std::string&)>& visit) {
    for (const auto& name : Names())
        visit(name);
}

}  // namespace engine
