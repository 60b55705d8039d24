#pragma once
// Opens a link with the system's default handler (the browser), through SDL.
// No shell is involved, so nothing in the link is ever run as a command.
#include <string>

namespace vg {

// True when the system accepted the link.
bool open_url_with_system(const std::string& url);

}  // namespace vg
