#pragma once
// Messages sent by selector name through the GNU runtime, as the notification centre sends
// its delegate's methods: the tests call the delegate the way the system does, without
// the compiler knowing its class.
#include <objc/message.h>
#include <objc/runtime.h>

namespace brindel::test::objc {

[[nodiscard]] inline SEL sel(const char* name) noexcept { return sel_registerName(name); }

// Sends `selector` with exactly the argument types given; R is what the method returns.
// A nil receiver answers 0/nil.
template <class R = id, class... A>
R send(id receiver, SEL selector, A... args) {
  using Method = R (*)(id, SEL, A...);
  return reinterpret_cast<Method>(objc_msg_lookup(receiver, selector))(receiver, selector, args...);
}

// A class method: the class object is the receiver.
template <class R = id, class... A>
R send_class(Class cls, SEL selector, A... args) {
  return send<R>(reinterpret_cast<id>(cls), selector, args...);
}

}  // namespace brindel::test::objc
