/*
 * Hands the link to SDL and maps its zero-for-success result to true, logging SDL's error
 * otherwise.
 */
#include "platform/render/url_opener.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace vg {

bool open_url_with_system(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  log_warning(std::string("Could not open the update link: ") + SDL_GetError());
  return false;
}

}  // namespace vg
