#include "engine/anim/animator.hpp"

#include <algorithm>

#include "engine/log/log.hpp"

namespace engine {

void Animator::Play(const std::string& stateName, int /*layer*/, float time) {
    if (!states.empty() && !HasState(stateName)) {
        Log::Line("Animator on " + gameObject().name() + " has no state " + stateName);
        return;
    }
    state = stateName;
    normalizedTime = time;
    playing = true;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = parameters.find(name);
    return it != parameters.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
    if (std::find(triggers.begin(), triggers.end(), name) == triggers.end())
        triggers.push_back(name);
}

bool Animator::HasState(const std::string& stateName) const {
    return std::find(states.begin(), states.end(), stateName) != states.end();
}

}  // namespace engine
