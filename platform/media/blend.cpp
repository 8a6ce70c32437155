/*
 * Blends rows of premultiplied pixels, where the result is the source plus the target scaled by
 * 255 minus the source's alpha. With SSE2 each row goes four pixels at a time through Put4 or
 * Over4, and the one-pixel code does what is left over; without it, that code does the whole row.
 * Both round their divisions by 255 the same way, so a pixel does not change with its place in the
 * row.
 */
#include "platform/media/blend.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media::blend {

namespace {

using Pixel = std::uint32_t;

// x / 255, rounded, for x up to 255 * 255.
constexpr Pixel Div255(Pixel x) {
    // Adding 128 rounds to nearest, and the added x >> 8 turns a division by 256 into one by 255.
    // For 255 * 128 = 32640: 32768 + 128 = 32896, and >> 8 gives 128.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Each byte of `a` times the same byte of `b`, over 255.
constexpr Pixel Scale(Pixel a, Pixel b) {
    Pixel out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Div255(((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) << shift;
    return out;
}

constexpr Pixel OverOne(Pixel target, Pixel source) {
    const Pixel alpha = source >> 24;
    if (alpha == 0xFF) return source;
    if (alpha == 0) return target;
    const Pixel keep = 0xFF - alpha;
    // The multiplication puts the same factor in all four bytes: alpha 0x80 leaves 0x7F, so
    // 0x7F7F7F7F. The plain addition relies on premultiplied input: with no colour byte above its
    // alpha, no byte can carry into the next.
    return source + Scale(target, keep * 0x01010101u);
}

#if defined(__SSE2__)

// The 16-bit lanes / 255, rounded.
inline __m128i Div255(__m128i x) {
    // The lanes count as unsigned: the largest sum, 65025 + 128 + 254 = 65407, still fits in 16
    // bits.
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four premultiplied pixels over four: what shows of the target is scaled by 255 - alpha.
inline __m128i Over4(__m128i target, __m128i source) {
    const __m128i zero = _mm_setzero_si128();
    __m128i keep = _mm_sub_epi32(_mm_set1_epi32(0xFF), _mm_srli_epi32(source, 24));
    // The factor is copied to the upper half of its 32-bit lane, and the unpacking doubles that,
    // so each pixel gets four equal 16-bit factors, one per byte.
    keep = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
    const __m128i keepLow = _mm_unpacklo_epi32(keep, keep);
    const __m128i keepHigh = _mm_unpackhi_epi32(keep, keep);
    const __m128i low = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(target, zero), keepLow));
    const __m128i high = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(target, zero), keepHigh));
    return _mm_adds_epu8(_mm_packus_epi16(low, high), source);
}

inline __m128i Tint4(__m128i source, __m128i tintWide) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(source, zero), tintWide));
    const __m128i high = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(source, zero), tintWide));
    return _mm_packus_epi16(low, high);
}

// Four pixels at `target`, with a shortcut for wholly clear and wholly opaque sources.
inline void Put4(Pixel* target, __m128i source) {
    const __m128i alpha = _mm_srli_epi32(source, 24);
    // The mask has one bit per byte, so 0xFFFF means that all four pixels match. A mixed group
    // takes the full blend.
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()));
    if (clear == 0xFFFF) return;
    auto* at = reinterpret_cast<__m128i*>(target);
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(0xFF)));
    if (opaque == 0xFFFF) {
        _mm_storeu_si128(at, source);
        return;
    }
    _mm_storeu_si128(at, Over4(_mm_loadu_si128(at), source));
}

#endif

}  // namespace

Pixel Premultiply(Pixel pixel) {
    const Pixel alpha = pixel >> 24;
    if (alpha == 0xFF) return pixel;
    // The factor has no top byte, so the alpha is put back unscaled: 0x80FF0000 becomes
    // 0x80800000.
    return (Scale(pixel, alpha * 0x010101u) & 0xFFFFFFu) | (alpha << 24);
}

void Over(Pixel* target, const Pixel* source, int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        Put4(target + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
#endif
    for (; i < count; ++i)
        target[i] = OverOne(target[i], source[i]);
}

void OverTinted(Pixel* target, const Pixel* source, int count, Pixel tint) {
    int i = 0;
#if defined(__SSE2__)
    // The tint's bytes widened to 16 bits, twice over, serve both halves of each group of four.
    const __m128i tintWide =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), _mm_setzero_si128());
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        Put4(target + i, Tint4(pixels, tintWide));
    }
#endif
    for (; i < count; ++i)
        target[i] = OverOne(target[i], Scale(source[i], tint));
}

void FillOver(Pixel* target, int count, Pixel colour) {
    const Pixel alpha = colour >> 24;
    if (alpha == 0) return;
    if (alpha == 0xFF) {
        for (int i = 0; i < count; ++i)
            target[i] = colour;
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i wide = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(target + i);
        _mm_storeu_si128(at, Over4(_mm_loadu_si128(at), wide));
    }
#endif
    for (; i < count; ++i)
        target[i] = OverOne(target[i], colour);
}

}  // namespace media::blend
