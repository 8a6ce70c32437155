#pragma once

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
    explicit operator bool() const { return name_ != nullptr; }
    friend bool operator==(const Sprite& a, const Sprite& b) { return a.name_ == b.name_; }

  private:
    const std::string* name_ = nullptr;
};

}  // namespace engine
