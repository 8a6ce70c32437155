#pragma once

// The standard coroutine library. Emscripten's libc++ still keeps it in <experimental/coroutine>,
// inside std::experimental; its clang accepts the same names brought into std.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
