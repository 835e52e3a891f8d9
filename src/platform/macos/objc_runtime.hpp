#pragma once
// Messages to system objects whose classes are looked up by name at run time. Apple's
// runtime sends through objc_msgSend; the GNU runtime (which runs this code on Linux)
// looks the implementation up first and calls it. Everything else is the same C API.
#include <objc/message.h>
#include <objc/runtime.h>

namespace brindel::objc {

// NSUInteger and the option sets built on it on the 64-bit targets.
using UInteger = unsigned long;

[[nodiscard]] inline SEL sel(const char* name) noexcept { return sel_registerName(name); }

[[nodiscard]] inline id as_id(Class cls) noexcept { return reinterpret_cast<id>(cls); }

// Sends `selector` with exactly the argument types given; R is what the method returns.
// A nil receiver answers 0/nil on both runtimes.
template <class R = id, class... A>
R send(id receiver, SEL selector, A... args) {
  using Method = R (*)(id, SEL, A...);
#if defined(__NEXT_RUNTIME__)
  return reinterpret_cast<Method>(&objc_msgSend)(receiver, selector, args...);
#else
  return reinterpret_cast<Method>(objc_msg_lookup(receiver, selector))(receiver, selector, args...);
#endif
}

// A class method: the class object is the receiver.
template <class R = id, class... A>
R send_class(Class cls, SEL selector, A... args) {
  return send<R>(as_id(cls), selector, args...);
}

}  // namespace brindel::objc
