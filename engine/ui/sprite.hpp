#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// A picture by name (its file in assets/sprites without the extension). Names are interned, so a
// sprite is one pointer: copying one or setting it on an image never allocates.
class Sprite {
  public:
    Sprite() = default;
    explicit Sprite(std::string_view name);

    const std::string& name() const;
    // Every name a sprite has been made with so far (scene data, templates, code), in name order:
    // the window checks that each one has its picture on disk.
    static void ForEachName(const std::function<void(const std::string&)>& visit);
    explicit operator bool() const { return name_ != nullptr; }
    friend bool operator==(const Sprite& a, const Sprite& b) { return a.name_ == b.name_; }

  private:
    const std::string* name_ = nullptr;
};

}  // namespace engine
