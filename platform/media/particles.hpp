#pragma once

#include "platform/media/canvas.hpp"

namespace engine {
class ParticleSystem;
}

namespace media {

class Sprites;

// Particle bursts: while a system plays, its particles fly out from the object, slow down, fall a
// little and fade. Each burst scatters its own way; its look (picture, size, tint) is the
// system's data.
class Particles {
  public:
    Particles(Canvas& canvas, Sprites& sprites) : canvas_(canvas), sprites_(sprites) {}

    void Draw(const engine::ParticleSystem& system, const engine::Vec3& position,
              const engine::Vec3& scale);

  private:
    Canvas& canvas_;
    Sprites& sprites_;
};

}  // namespace media
