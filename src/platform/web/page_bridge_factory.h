#pragma once
// The page bridge this build has: the browser page's objects in the web
// build, the null bridge elsewhere.
#include <memory>

#include "platform/web/web_page_bridge.h"

namespace vg {

std::unique_ptr<WebPageBridge> make_page_bridge();

}  // namespace vg
