// The way out of a C library's decode that cannot return from an error (libjpeg's error exit).
#pragma once

#if !defined(__wasm__)
#include <csetjmp>
#endif

namespace grivane {

// run calls steps and is left again through leave, from however deep inside them. The frames
// left behind are not unwound, so they may hold no object that owns memory or a lock: what
// the steps make lives in the context, which outlives run. Natively this is setjmp and
// longjmp; wasm32-wasi has neither, and the page's script leaves by an exception of its own
// (web/decode_guard_page.cpp).
class DecodeGuard {
public:
    using Steps = void (*)(void* context);

    // True when the steps returned, false when they left through leave.
    bool run(Steps steps, void* context);
    [[noreturn]] void leave();

#if !defined(__wasm__)
private:
    std::jmp_buf jump_{};
#endif
};

#if !defined(__wasm__)
inline bool DecodeGuard::run(Steps steps, void* context) {
    if (setjmp(jump_)) return false;
    steps(context);
    return true;
}

inline void DecodeGuard::leave() { std::longjmp(jump_, 1); }
#endif

}  // namespace grivane
