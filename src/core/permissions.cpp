#include "core/permissions.hpp"

#include "core/url/url.hpp"

namespace brindel::permissions {

bool allow_media(MediaRequest request, std::string_view page_url, std::string_view app_origin) {
  if (request != MediaRequest::CameraOrMicrophone && request != MediaRequest::DeviceInfo) {
    return false;
  }
  const auto page = url::parse(page_url);
  if (!page) return false;
  const std::string origin = page->origin();
  // Pages with an opaque origin (data:, sandboxed frames' documents) all serialise
  // alike, so "null" never names one of them.
  return origin != "null" && origin == app_origin;
}

}  // namespace brindel::permissions
