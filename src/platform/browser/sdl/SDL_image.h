#pragma once
// PNG reading and writing for the browser build (stb_image, stb_image_write).
#include "SDL.h"

#ifdef __cplusplus
extern "C" {
#endif
#define IMG_INIT_PNG 0x2
int IMG_Init(int flags);
void IMG_Quit(void);
SDL_Surface* IMG_Load(const char* file);
int IMG_SavePNG(SDL_Surface* surface, const char* file);
#define IMG_GetError SDL_GetError
#ifdef __cplusplus
}
#endif
