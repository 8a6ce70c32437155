#pragma once

#include <cstddef>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/sprite.hpp"

namespace engine {

// The size of a user-interface element in its parent's layout units, centred on the object.
class RectTransform : public Component {
  public:
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

// A text label.
class Text : public Component {
  public:
    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 48;
    int alignment = 4;  // 0..8: rows top, middle, bottom; columns left, centre, right
    float preferredWidth() const;

  private:
    // Two whole cache lines: the scene memory hands out blocks of one size side by side from
    // line-aligned slabs, so every label then starts a line, and a points text's play (which
    // writes the text and fades its colour) reads two lines of it instead of two or three.
    [[maybe_unused]] std::byte lineFill_[16] = {};
};

// A rim of `effectColor` around the letters of the label on the same object, `effectDistance`
// layout units wide, so that the label reads on any background (pop texts over the sky).
class Outline : public Component {
  public:
    Color effectColor{0, 0, 0, 0.5f};
    float effectDistance = 4;
};

// A picture. A filled image shows the left `fillAmount` part of its sprite (progress bars).
class Image : public Component {
  public:
    Sprite sprite;
    Color color{1, 1, 1, 1};
    float fillAmount = 1;
    bool filled = false;
    bool preserveAspect = false;
    // Takes the pointer while it can be seen: buttons drawn under it can't be pressed there.
    bool raycastTarget = true;
};

// The user-interface root. Its local units are layout units of a reference screen; it places and
// scales itself in front of the main camera so that the reference height fills the view.
class Canvas : public Component {
  public:
    Vec2 referenceSize{1080, 1920};
    void Awake() override { Fit(); }
    void Start() override { Fit(); }
    // Layout units per world unit follow the camera; call again when the camera changes.
    void Fit();
};

// An orthographic camera; the one tagged "MainCamera" is the main camera. Screen points are
// pixels with the origin at the top left.
class Camera : public Component {
  public:
    float orthographicSize = 5;
    Color backgroundColor{0.4f, 0.7f, 1.0f, 1.0f};

    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    float aspect() const;

    static Camera* main();
};

// The user-interface element that has the focus (a pressed button keeps it); touches on the play
// field are ignored while there is one.
class UiSelection {
  public:
    static GameObject* Selected() { return selected_.get(); }
    static void Select(GameObject* element) { selected_ = ObjectRef(element); }

  private:
    static inline ObjectRef selected_;
};

}  // namespace engine
