// DecodeGuard in the page: wasm32-wasi has no setjmp, so the script runs the steps and leaves
// them by throwing through the module's frames (main.js, page.guard and page.leave).
#include "picture/decode_guard.h"

#include <cstdint>

extern "C" {
// Calls grivane_guarded_steps(steps, context) and answers 1, or 0 when the steps left; the
// module's stack pointer is then set back to what it was, as the frames left would have.
__attribute__((import_module("page"), import_name("guard"))) int grivane_page_guard(
    std::uintptr_t steps, void* context);
[[noreturn]] __attribute__((import_module("page"), import_name("leave"))) void grivane_page_leave();

__attribute__((export_name("grivane_guarded_steps"))) void grivane_guarded_steps(
    std::uintptr_t steps, void* context) {
    reinterpret_cast<grivane::DecodeGuard::Steps>(steps)(context);
}
}

namespace grivane {

bool DecodeGuard::run(Steps steps, void* context) {
    return grivane_page_guard(reinterpret_cast<std::uintptr_t>(steps), context) != 0;
}

void DecodeGuard::leave() { grivane_page_leave(); }

}  // namespace grivane
