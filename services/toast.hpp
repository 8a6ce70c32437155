#pragma once

#include <deque>
#include <string>

#include "engine/core/component.hpp"
#include "engine/data/codec.hpp"
#include "engine/ui/ui.hpp"

namespace engine {
class Registry;
}

namespace game {

// Short messages that slide in over the screen, stay for their time and slide out, one at a time:
// the others wait in a queue, and each shows only once the one before has finished hiding.
class Toast : public engine::Component {
  public:
    struct AToast {
        std::string msg;
        float time = 0;  // seconds on screen
    };

    engine::Ref<engine::RectTransform> backgroundTransform;
    engine::Ref<engine::RectTransform> messageTransform;
    bool isShowing = false;
    std::deque<AToast> queue;

    static engine::Ref<Toast> instance;

    void Awake() override;

    void ShowMessage(const std::string& msg, float time);
    // Puts `msg` into the label at once and refits the background in a later frame, without
    // changing what is shown or queued.
    void SetMessage(const std::string& msg);

    // Called by name after a message's time and after the hiding second.
    void Hide();
    void CompleteHiding();

  private:
    void Show(const AToast& aToast);
    void ShowOldestToast();
    void SetEnabled(bool visible);
};

void RegisterToast(engine::Registry& registry);

}  // namespace game

namespace engine {

template <>
struct Codec<game::Toast::AToast> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const game::Toast::AToast& t) { return {{"msg", t.msg}, {"time", t.time}}; }
    static void Load(const Json& j, const RefResolver& refs, game::Toast::AToast& out) {
        if (!j.is_object() || !j.contains("msg") || !j.contains("time"))
            detail::Expected("{\"msg\": ..., \"time\": ...}", j);
        Codec<std::string>::Load(j["msg"], refs, out.msg);
        Codec<float>::Load(j["time"], refs, out.time);
    }
};

template <class T>
struct Codec<std::deque<T>> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const std::deque<T>& q) {
        Json out = Json::array();
        for (const auto& e : q)
            out.push_back(Codec<T>::Save(e));
        return out;
    }
    static void Load(const Json& j, const RefResolver& refs, std::deque<T>& out) {
        std::vector<T> items;
        Codec<std::vector<T>>::Load(j, refs, items);
        out.assign(items.begin(), items.end());
    }
};

}  // namespace engine
