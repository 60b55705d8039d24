/*
 * Declares the calls that open a font, measure its glyphs and render one code point at a time to a
 * surface the caller frees; fonts are opened after TTF_Init and closed before TTF_Quit.
 */
#pragma once
// Glyph rendering for the browser build (stb_truetype).
#include "SDL.h"

#ifdef __cplusplus
extern "C" {
#endif
typedef struct _TTF_Font TTF_Font;
#define TTF_HINTING_NORMAL 0
#define TTF_HINTING_LIGHT 1
int TTF_Init(void);
void TTF_Quit(void);
TTF_Font* TTF_OpenFont(const char* file, int ptsize);
TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize);
void TTF_CloseFont(TTF_Font* font);
void TTF_SetFontHinting(TTF_Font* font, int hinting);
void TTF_SetFontOutline(TTF_Font* font, int outline);
int TTF_FontAscent(const TTF_Font* font);
int TTF_FontLineSkip(const TTF_Font* font);
int TTF_GlyphIsProvided32(TTF_Font* font, Uint32 ch);
int TTF_GlyphMetrics32(TTF_Font* font, Uint32 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance);
int TTF_GetFontKerningSizeGlyphs32(TTF_Font* font, Uint32 previous, Uint32 ch);
SDL_Surface* TTF_RenderGlyph32_Blended(TTF_Font* font, Uint32 ch, SDL_Color fg);
// Font errors share SDL's error text, so a later SDL failure can replace them.
#define TTF_GetError SDL_GetError
#ifdef __cplusplus
}
#endif
