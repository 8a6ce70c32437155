#include "engine/net/png.hpp"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

namespace {

std::atomic<std::size_t> memoryUsed{0};
std::atomic<std::size_t> memoryBudget{PictureMemory::kDefaultBudget};

// Takes `bytes` of the budget, or nothing when they don't fit.
bool Reserve(std::size_t bytes) {
    std::size_t used = memoryUsed.load();
    do {
        if (bytes > memoryBudget.load() || used > memoryBudget.load() - bytes) return false;
    } while (!memoryUsed.compare_exchange_weak(used, used + bytes));
    return true;
}

void Release(std::size_t bytes) {
    memoryUsed.fetch_sub(bytes);
}

// The most bytes that deflate unpacks from one.
constexpr std::size_t kDeflateRatio = 1032;

// The most libpng may take in one allocation. libpng reads an ancillary chunk (text, suggested
// palettes, metadata) whole, at the length its header claims, and its own chunk limit only warns:
// 60 bytes that claim a 2 GB text chunk allocated 2 GB (found by fuzzing). Its real needs are a
// few rows and its inflate state; a refused allocation makes it skip the chunk or give up.
constexpr png_alloc_size_t kMaxLibpngAllocation = 4 << 20;

png_voidp CappedMalloc(png_structp, png_alloc_size_t bytes) {
    return bytes <= kMaxLibpngAllocation ? std::malloc(bytes) : nullptr;
}

void CappedFree(png_structp, png_voidp block) {
    std::free(block);
}

// What one decode works on. libpng reports errors by jumping back to the setjmp in Decode, so the
// C++ objects it fills all live here, outside the frames that a jump skips.
struct PngJob {
    std::string_view bytes;
    std::size_t read = 0;
    png_uint_32 maxSide = 0;
    Texture* out = nullptr;
    std::size_t reserved = 0;  // of the memory budget, for the pixels
    std::vector<png_bytep> rows;
    std::string error;
};

void ReadBytes(png_structp png, png_bytep into, png_size_t count) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (count > job->bytes.size() - job->read) png_error(png, "the file ends early");
    std::memcpy(into, job->bytes.data() + job->read, count);
    job->read += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job->error.empty()) job->error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Owns libpng's two structures for the length of one decode.
struct PngHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The work of Decode that makes C++ objects, each in a frame of its own: a jump back to the
// setjmp never skips their destructors, and the frame holding the setjmp has no exception
// cleanups (WebAssembly can't mix the two in one function).
[[gnu::noinline]] void SayTooLarge(PngJob* job, png_uint_32 width, png_uint_32 height) {
    job->error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, more than " + std::to_string(job->maxSide) + " on a side";
}

[[gnu::noinline]] void SayTooShort(PngJob* job, png_uint_32 width, png_uint_32 height) {
    job->error = "the file is too short for a picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels";
}

[[gnu::noinline]] void SayOverBudget(PngJob* job, png_uint_32 width, png_uint_32 height) {
    job->error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels would take the pictures past their memory budget of " +
                 std::to_string(memoryBudget.load()) + " bytes";
}

[[gnu::noinline]] void MakeRows(PngJob* job, png_uint_32 width, png_uint_32 height) {
    auto& pixels = job->out->rgba;
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    job->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        job->rows[y] = pixels.data() + static_cast<std::size_t>(y) * width * 4;
}

// Nothing in this frame outlives a jump back to its setjmp but the plain values it was given.
bool Decode(PngJob* job, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, job, ReadBytes);
    // libpng refuses a larger header by itself too; the check below names the reason.
    png_set_user_limits(png, job->maxSide, job->maxSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    if (width == 0 || height == 0 || width > job->maxSide || height > job->maxSide) {
        SayTooLarge(job, width, height);
        return false;
    }
    // Each row comes packed with one filter byte before it.
    const std::size_t packed = (png_get_rowbytes(png, info) + 1) * height;
    if (job->bytes.size() < packed / kDeflateRatio) {
        SayTooShort(job, width, height);
        return false;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * height * 4;
    if (!Reserve(pixels)) {
        SayOverBudget(job, width, height);
        return false;
    }
    job->reserved = pixels;
    // Whatever the file holds, the pixels come out as 8-bit red, green, blue and alpha.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparentColour) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !transparentColour)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
        job->error = "the pixels can't be read as RGBA";
        return false;
    }
    MakeRows(job, width, height);
    png_read_image(png, job->rows.data());
    png_read_end(png, nullptr);
    job->out->width = static_cast<int>(width);
    job->out->height = static_cast<int>(height);
    return true;
}

}  // namespace

TexturePtr DecodePng(std::string_view bytes, std::string name, int maxSide, std::string* error) {
    auto fail = [&](std::string why) -> TexturePtr {
        if (error) *error = std::move(why);
        return nullptr;
    };
    constexpr std::size_t kSignature = 8;
    if (bytes.size() < kSignature ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, kSignature) != 0)
        return fail("not a PNG file");
    if (maxSide <= 0) return fail("no picture size is allowed");

    auto texture = std::make_unique<Texture>();
    texture->name = std::move(name);
    PngJob job;
    job.bytes = bytes;
    job.maxSide = static_cast<png_uint_32>(maxSide);
    job.out = texture.get();

    // What the budget lent is given back by the last holder of the picture, or at once when
    // the decode fails.
    struct Lent {
        std::size_t& bytes;
        ~Lent() {
            if (bytes) Release(bytes);
        }
    } lent{job.reserved};
    PngHandles handles;
    handles.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning, nullptr,
                                           CappedMalloc, CappedFree);
    if (!handles.png) return fail("out of memory");
    handles.info = png_create_info_struct(handles.png);
    if (!handles.info) return fail("out of memory");
    if (!Decode(&job, handles.png, handles.info)) return fail(job.error);
    const std::size_t reserved = std::exchange(job.reserved, 0);
    return TexturePtr(texture.release(), [reserved](const Texture* t) {
        delete t;
        Release(reserved);
    });
}

std::size_t PictureMemory::used() {
    return memoryUsed.load();
}

std::size_t PictureMemory::budget() {
    return memoryBudget.load();
}

void PictureMemory::SetBudget(std::size_t bytes) {
    memoryBudget.store(bytes);
}

}  // namespace engine
