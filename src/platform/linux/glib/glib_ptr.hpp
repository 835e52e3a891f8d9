#pragma once
// RAII for the GLib/GObject resources the Linux backend holds as members or hands
// around. Locals use GLib's own g_autoptr/g_autofree.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace brindel::gtk {

// Owns one reference to a GObject.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* p) noexcept { return GObjectPtr(p); }
  static GObjectPtr ref(T* p) noexcept {
    if (p) g_object_ref(p);
    return GObjectPtr(p);
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~GObjectPtr() { reset(); }
  void reset() noexcept {
    if (p_) g_object_unref(std::exchange(p_, nullptr));
  }
  [[nodiscard]] T* get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  explicit GObjectPtr(T* p) noexcept : p_(p) {}
  T* p_ = nullptr;
};

// Owns one reference to a GVariant (sunk when it was floating).
struct VariantUnref {
  void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// A signal handler that is disconnected with its owner, unless the instance went first.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) noexcept : instance_(G_OBJECT(instance)), id_(id) {
    g_object_add_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& o) noexcept { *this = std::move(o); }
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      if (o.instance_) {
        g_object_remove_weak_pointer(o.instance_, reinterpret_cast<gpointer*>(&o.instance_));
        instance_ = std::exchange(o.instance_, nullptr);
        id_ = std::exchange(o.id_, 0);
        g_object_add_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
      }
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }
  void disconnect() noexcept {
    if (!instance_) return;
    if (g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
    g_object_remove_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
    instance_ = nullptr;
  }

 private:
  GObject* instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace brindel::gtk
