#pragma once

#include <cstdint>

namespace media {

// Rows of 32-bit pixels with premultiplied alpha in the top byte, as the window's software
// picture is drawn. The other three bytes are colour channels in any order: a tint is given in
// the same order. Blending runs on four pixels at a time where the processor can, and skips runs
// of wholly clear pixels and copies wholly opaque ones, as most of a balloon's box is.
namespace blend {

// Straight alpha to premultiplied: each colour byte times the alpha, rounded.
std::uint32_t Premultiply(std::uint32_t pixel);

// `count` pixels of `source` over `target`.
void Over(std::uint32_t* target, const std::uint32_t* source, int count);
// The same, each byte of every source pixel first scaled by the tint's byte (255 keeps it): the
// colour bytes by the tint's colour times its alpha, the alpha by its alpha.
void OverTinted(std::uint32_t* target, const std::uint32_t* source, int count, std::uint32_t tint);
// `count` pixels of one premultiplied colour over `target`.
void FillOver(std::uint32_t* target, int count, std::uint32_t colour);

}  // namespace blend
}  // namespace media
