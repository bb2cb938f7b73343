// WindowSlot: one top-level window's life (load, show, hide, unload) around a factory.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QWidget>

namespace grivane {

// The window's constructor is its Load: it builds the window hidden, with its design values.
// Touching a window that is not loaded (get, show, hide) loads it, hidden, first; unload
// destroys it and everything it held, and the next touch builds it afresh.
template <typename Window>
class WindowSlot {
public:
    using Factory = std::function<std::unique_ptr<Window>()>;

    explicit WindowSlot(Factory factory) : factory_(std::move(factory)) {}
    ~WindowSlot() { window_.reset(); }
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;

    bool isLoaded() const { return window_ != nullptr; }
    // The window if it is loaded; never loads it.
    Window* loaded() const { return window_.get(); }

    Window& get() {
        if (!window_) window_ = factory_();
        return *window_;
    }
    void load() { get(); }
    void show() { get().show(); }
    void hide() { get().hide(); }

    // The window may be unloaded from one of its own handlers, so it is hidden at once and
    // deleted when control returns to the event loop; it is no longer reachable from here.
    void unload() {
        if (!window_) return;
        window_->hide();
        window_.release()->deleteLater();
    }

private:
    Factory factory_;
    std::unique_ptr<Window> window_;
};

}  // namespace grivane
