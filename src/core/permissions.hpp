#pragma once
// Which pages may use the camera and the microphone.
#include <string_view>

namespace brindel::permissions {

enum class MediaRequest {
  CameraOrMicrophone,  // capture from a camera, a microphone or both
  DeviceInfo,          // the list of capture devices with their labels
  DisplayCapture,      // the screen or a window
  Other,               // anything else a page may ask for
};

// True when a page showing `page_url` may have `request`: capture devices and their
// list only for a page of `app_origin` (an ASCII origin such as "https://host"); the
// screen and everything else never. An unparsable URL or an opaque origin is refused.
[[nodiscard]] bool allow_media(MediaRequest request, std::string_view page_url,
                               std::string_view app_origin);

}  // namespace brindel::permissions
