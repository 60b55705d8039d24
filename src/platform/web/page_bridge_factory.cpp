#include "platform/web/page_bridge_factory.h"

#ifndef __EMSCRIPTEN__
namespace vg {

std::unique_ptr<WebPageBridge> make_page_bridge() { return std::make_unique<NullWebPageBridge>(); }

}  // namespace vg
#endif
