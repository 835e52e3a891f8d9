#pragma once
// The features of the main window (see window_parts.hpp), attached in one place.
#include <memory>
#include <vector>

#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class WindowFeatures {
 public:
  // Attaches every feature to the window `parts` describes.
  explicit WindowFeatures(WindowParts& parts);
  // Detaches them, the last attached first.
  ~WindowFeatures();
  WindowFeatures(const WindowFeatures&) = delete;
  WindowFeatures& operator=(const WindowFeatures&) = delete;

 private:
  template <class Feature, class... Needs>
  Feature& attach(Needs&... needs);

  WindowParts& parts_;
  std::vector<std::unique_ptr<WindowFeature>> features_;
};

}  // namespace brindel::gtk
