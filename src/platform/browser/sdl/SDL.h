/*
 * Declares the types, constants and C-linkage functions through which the platform layer opens
 * windows, draws and reads input; no function body is here. Drawing runs from SDL_Init and
 * SDL_CreateWindow to a renderer made for that window, textures made for that renderer, and a
 * frame of render calls closed by SDL_RenderPresent. Input comes the other way: SDL_PollEvent
 * fills one SDL_Event, whose type says which union member to read. Windows, renderers and textures
 * are opaque pointers, each given back through its own Destroy call, while a surface's fields are
 * open to the caller.
 */
#pragma once
// The part of SDL 2's interface that the platform layer uses, implemented for
// the browser build on WebGL 2, the HTML5 event API and stb (see
// src/platform/browser). Only what the desktop code calls is here; the desktop
// build uses the real library and never sees this header.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t Uint8;
typedef int16_t Sint16;
typedef uint16_t Uint16;
typedef int32_t Sint32;
typedef uint32_t Uint32;
typedef int64_t Sint64;
typedef uint64_t Uint64;
typedef enum { SDL_FALSE = 0, SDL_TRUE = 1 } SDL_bool;

// Subsystem bits, joined with |: video and game controllers together are 0x2020.
#define SDL_INIT_VIDEO 0x20u
#define SDL_INIT_EVENTS 0x4000u
#define SDL_INIT_GAMECONTROLLER 0x2000u
// SDL's status-returning calls give 0 for success and a negative number for failure, and leave the
// reason for SDL_GetError.
int SDL_Init(Uint32 flags);
void SDL_Quit(void);
const char* SDL_GetError(void);
char* SDL_getenv(const char* name);
// For memory that SDL hands over to the caller, such as the string from SDL_GetClipboardText. The
// strings from SDL_getenv and SDL_GetError stay with their owner and must not be passed here.
void SDL_free(void* mem);
#define SDL_HINT_MOUSE_TOUCH_EVENTS "SDL_MOUSE_TOUCH_EVENTS"
#define SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR "SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR"
SDL_bool SDL_SetHint(const char* name, const char* value);

// Video drivers: the browser has one, "browser".
const char* SDL_GetCurrentVideoDriver(void);
int SDL_GetNumVideoDrivers(void);
const char* SDL_GetVideoDriver(int index);
int SDL_VideoInit(const char* driver);
void SDL_VideoQuit(void);

typedef struct SDL_Point { int x, y; } SDL_Point;
typedef struct SDL_FPoint { float x, y; } SDL_FPoint;
typedef struct SDL_Rect { int x, y, w, h; } SDL_Rect;
typedef struct SDL_FRect { float x, y, w, h; } SDL_FRect;
typedef struct SDL_Color { Uint8 r, g, b, a; } SDL_Color;
// tex_coord is a fraction of the texture, not a texel index: the middle of a 256-wide texture is
// 0.5. The colour multiplies the sampled texel, so opaque white leaves the texture as it is.
typedef struct SDL_Vertex {
  SDL_FPoint position;
  SDL_Color color;
  SDL_FPoint tex_coord;
} SDL_Vertex;

typedef struct SDL_DisplayMode {
  Uint32 format;
  int w, h, refresh_rate;
  void* driverdata;
} SDL_DisplayMode;
int SDL_GetDisplayUsableBounds(int display, SDL_Rect* rect);
int SDL_GetCurrentDisplayMode(int display, SDL_DisplayMode* mode);

// Pixel formats: the two the platform uses. ARGB8888 is a 32-bit word
// 0xAARRGGBB; RGBA32 is the bytes R, G, B, A in memory.
#define SDL_PIXELFORMAT_ARGB8888 0x16362004u
// SDL chooses this value by byte order; the little-endian one is fixed here because WebAssembly is
// little-endian. For R=0x11, G=0x22, B=0x33, A=0x44 the bytes are 11 22 33 44, which read as a
// word give 0x44332211, while ARGB8888 holds 0x44112233.
#define SDL_PIXELFORMAT_RGBA32 0x16762004u
typedef struct SDL_Palette SDL_Palette;
typedef struct SDL_PixelFormat {
  Uint32 format;
  SDL_Palette* palette;
  Uint8 BitsPerPixel, BytesPerPixel;
  Uint32 Rmask, Gmask, Bmask, Amask;
} SDL_PixelFormat;
// pitch is the length of a row in bytes and may exceed w * BytesPerPixel, so row y starts at
// pixels + y * pitch counted in bytes.
typedef struct SDL_Surface {
  Uint32 flags;
  SDL_PixelFormat* format;
  int w, h, pitch;
  void* pixels;
  // SDL's own SDL_Surface has no such field, so code shared with the desktop build cannot name it.
  int owns_pixels;
} SDL_Surface;
// Constant 0, so code that locks only when this macro says so never reaches SDL_LockSurface in the
// browser build.
#define SDL_MUSTLOCK(s) 0
SDL_Surface* SDL_CreateRGBSurfaceWithFormat(Uint32 flags, int w, int h, int depth, Uint32 format);
// The surface wraps the caller's pixels, which must stay alive until the surface is freed and
// remain the caller's to release.
SDL_Surface* SDL_CreateRGBSurfaceWithFormatFrom(void* pixels, int w, int h, int depth, int pitch, Uint32 format);
SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* src, Uint32 format, Uint32 flags);
void SDL_FreeSurface(SDL_Surface* surface);
int SDL_LockSurface(SDL_Surface* surface);
void SDL_UnlockSurface(SDL_Surface* surface);
// dstrect is not const because SDL's contract lets the call write the clipped rectangle back; pass
// a copy if the original is needed again.
int SDL_BlitSurface(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);

typedef struct SDL_RWops SDL_RWops;
SDL_RWops* SDL_RWFromConstMem(const void* mem, int size);

// Windows and drawing.
typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Texture SDL_Texture;
#define SDL_WINDOW_SHOWN 0x4u
#define SDL_WINDOW_RESIZABLE 0x20u
#define SDL_WINDOW_ALLOW_HIGHDPI 0x2000u
// A marker passed in place of x or y, not a coordinate to do arithmetic on.
#define SDL_WINDOWPOS_CENTERED 0x2FFF0000
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
void SDL_DestroyWindow(SDL_Window* window);
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h);
// Differs from SDL_GetWindowSize on high-density displays: at two pixels per unit, an 800-wide
// window is 1600 pixels wide. Mouse events use window units, so they need this ratio before they
// are compared with pixels.
void SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h);
void SDL_SetWindowTitle(SDL_Window* window, const char* title);
int SDL_GetWindowDisplayIndex(SDL_Window* window);
// The surface belongs to the window, so the caller must not free it. Drawing into it shows only
// after SDL_UpdateWindowSurface.
SDL_Surface* SDL_GetWindowSurface(SDL_Window* window);
int SDL_UpdateWindowSurface(SDL_Window* window);

#define SDL_RENDERER_SOFTWARE 0x1u
#define SDL_RENDERER_ACCELERATED 0x2u
#define SDL_RENDERER_PRESENTVSYNC 0x4u
#define SDL_RENDERER_TARGETTEXTURE 0x8u
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags);
SDL_Renderer* SDL_CreateSoftwareRenderer(SDL_Surface* surface);
void SDL_DestroyRenderer(SDL_Renderer* renderer);
int SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h);
int SDL_RenderSetVSync(SDL_Renderer* renderer, int vsync);

// In SDL's definitions, a source channel of 0.5 with alpha 0.5 over 0.8 gives 0.65 with BLEND
// (0.25 + 0.4), 1.05 capped to 1 with ADD, 0.4 with MOD (alpha plays no part in the colour), and
// 0.8 with MUL (0.4 + 0.4).
typedef enum {
  SDL_BLENDMODE_NONE = 0,
  SDL_BLENDMODE_BLEND = 1,
  SDL_BLENDMODE_ADD = 2,
  SDL_BLENDMODE_MOD = 4,
  SDL_BLENDMODE_MUL = 8
} SDL_BlendMode;
typedef enum { SDL_ScaleModeNearest, SDL_ScaleModeLinear, SDL_ScaleModeBest } SDL_ScaleMode;
#define SDL_TEXTUREACCESS_STATIC 0
#define SDL_TEXTUREACCESS_STREAMING 1
#define SDL_TEXTUREACCESS_TARGET 2
SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface);
void SDL_DestroyTexture(SDL_Texture* texture);
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
int SDL_SetTextureBlendMode(SDL_Texture* texture, SDL_BlendMode mode);
int SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode);
// The texture must have been created with SDL_TEXTUREACCESS_TARGET; a null texture sends drawing
// back to the window.
int SDL_SetRenderTarget(SDL_Renderer* renderer, SDL_Texture* texture);
SDL_Texture* SDL_GetRenderTarget(SDL_Renderer* renderer);
int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
int SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode mode);
int SDL_RenderClear(SDL_Renderer* renderer);
int SDL_RenderFillRectF(SDL_Renderer* renderer, const SDL_FRect* rect);
int SDL_RenderSetClipRect(SDL_Renderer* renderer, const SDL_Rect* rect);
// Each three indices make one triangle, so a quad takes 4 vertices and 6 indices. With null
// indices the vertices are taken in order, three at a time.
int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int num_vertices,
                       const int* indices, int num_indices);
// The caller supplies the buffer: at least pitch * height bytes for the rectangle read.
int SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch);
void SDL_RenderPresent(SDL_Renderer* renderer);

// Timers.
Uint64 SDL_GetPerformanceCounter(void);
// Ticks per second. Subtract two counter readings first, then divide: 16000 ticks at 1000000 per
// second are 0.016 s.
Uint64 SDL_GetPerformanceFrequency(void);
void SDL_Delay(Uint32 ms);

// Keyboard.
typedef Sint32 SDL_Keycode;
// Left and right keys have separate bits, and the combined names hold both. Test with &, not ==:
// KMOD_CTRL is 0xC0, but holding the left key alone gives 0x40.
typedef enum {
  KMOD_NONE = 0,
  KMOD_LSHIFT = 0x1, KMOD_RSHIFT = 0x2,
  KMOD_LCTRL = 0x40, KMOD_RCTRL = 0x80,
  KMOD_LALT = 0x100, KMOD_RALT = 0x200,
  KMOD_LGUI = 0x400, KMOD_RGUI = 0x800,
  KMOD_CTRL = KMOD_LCTRL | KMOD_RCTRL,
  KMOD_SHIFT = KMOD_LSHIFT | KMOD_RSHIFT,
  KMOD_ALT = KMOD_LALT | KMOD_RALT,
  KMOD_GUI = KMOD_LGUI | KMOD_RGUI
} SDL_Keymod;
typedef struct SDL_Keysym {
  int scancode;
  SDL_Keycode sym;
  Uint16 mod;
  Uint32 unused;
} SDL_Keysym;
#define SDLK_SCANCODE_MASK (1 << 30)
// Bit 30 keeps keys without a character apart from character codes: F1 is 58 | 0x40000000 =
// 0x4000003A, while a plain 58 would be ':'.
#define SDL_SCANCODE_TO_KEYCODE(x) ((x) | SDLK_SCANCODE_MASK)
enum {
  SDLK_UNKNOWN = 0,
  SDLK_RETURN = '\r', SDLK_ESCAPE = '\x1B', SDLK_BACKSPACE = '\b', SDLK_TAB = '\t', SDLK_SPACE = ' ',
  SDLK_DELETE = '\x7F',
  // Letter keys carry their lower-case character whether or not Shift is held; the typed text
  // arrives through SDL_TEXTINPUT.
  SDLK_a = 'a', SDLK_w = 'w',
  SDLK_F1 = SDL_SCANCODE_TO_KEYCODE(58), SDLK_F3 = SDL_SCANCODE_TO_KEYCODE(60),
  SDLK_F11 = SDL_SCANCODE_TO_KEYCODE(68),
  SDLK_HOME = SDL_SCANCODE_TO_KEYCODE(74), SDLK_PAGEUP = SDL_SCANCODE_TO_KEYCODE(75),
  SDLK_END = SDL_SCANCODE_TO_KEYCODE(77), SDLK_PAGEDOWN = SDL_SCANCODE_TO_KEYCODE(78),
  SDLK_RIGHT = SDL_SCANCODE_TO_KEYCODE(79), SDLK_LEFT = SDL_SCANCODE_TO_KEYCODE(80),
  SDLK_DOWN = SDL_SCANCODE_TO_KEYCODE(81), SDLK_UP = SDL_SCANCODE_TO_KEYCODE(82),
  SDLK_KP_ENTER = SDL_SCANCODE_TO_KEYCODE(88)
};
SDL_Keymod SDL_GetModState(void);
void SDL_StartTextInput(void);
void SDL_StopTextInput(void);
void SDL_SetTextInputRect(const SDL_Rect* rect);
SDL_bool SDL_HasClipboardText(void);
char* SDL_GetClipboardText(void);
int SDL_SetClipboardText(const char* text);
int SDL_OpenURL(const char* url);

// Mouse and touch.
#define SDL_TOUCH_MOUSEID ((Uint32)-1)
#define SDL_MOUSEWHEEL_NORMAL 0
// With this direction the wheel amounts have the opposite sign and must be multiplied by -1 to
// match the normal direction.
#define SDL_MOUSEWHEEL_FLIPPED 1
Uint32 SDL_GetMouseState(int* x, int* y);
int SDL_GetNumTouchDevices(void);
typedef Sint64 SDL_TouchID;
typedef Sint64 SDL_FingerID;

// Game controllers (the browser's standard gamepad mapping).
typedef struct _SDL_GameController SDL_GameController;
typedef struct _SDL_Joystick SDL_Joystick;
typedef Sint32 SDL_JoystickID;
typedef enum {
  SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
  SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_START,
  SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
  SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
  SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
  // Values count up from 0, so MAX is 15, the number of buttons, and can size an array indexed by
  // button.
  SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_MAX
} SDL_GameControllerButton;
typedef enum {
  SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY,
  SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_CONTROLLER_AXIS_MAX
} SDL_GameControllerAxis;
int SDL_NumJoysticks(void);
SDL_bool SDL_IsGameController(int index);
SDL_JoystickID SDL_JoystickGetDeviceInstanceID(int index);
// Takes a device index, which can shift as pads come and go. Button and axis events name the pad
// by instance id instead, found through SDL_GameControllerGetJoystick and SDL_JoystickInstanceID.
SDL_GameController* SDL_GameControllerOpen(int index);
void SDL_GameControllerClose(SDL_GameController* pad);
SDL_Joystick* SDL_GameControllerGetJoystick(SDL_GameController* pad);
SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* joystick);

// Events.
typedef enum {
  SDL_FIRSTEVENT = 0,
  SDL_QUIT = 0x100,
  SDL_WINDOWEVENT = 0x200,
  // Unnumbered names continue from the one before: SDL_KEYUP is 0x301 and SDL_TEXTINPUT 0x303.
  // Inserting a name in the middle would renumber those after it.
  SDL_KEYDOWN = 0x300, SDL_KEYUP, SDL_TEXTEDITING, SDL_TEXTINPUT,
  SDL_MOUSEMOTION = 0x400, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
  SDL_CONTROLLERAXISMOTION = 0x650, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP, SDL_CONTROLLERDEVICEADDED,
  SDL_CONTROLLERDEVICEREMOVED,
  SDL_FINGERDOWN = 0x700, SDL_FINGERUP, SDL_FINGERMOTION
} SDL_EventType;
typedef enum {
  SDL_WINDOWEVENT_NONE, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_EXPOSED,
  SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_MINIMIZED,
  SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_ENTER, SDL_WINDOWEVENT_LEAVE,
  SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST
} SDL_WindowEventID;
typedef struct SDL_WindowEvent { Uint32 type, timestamp, windowID; Uint8 event; Sint32 data1, data2; } SDL_WindowEvent;
typedef struct SDL_KeyboardEvent { Uint32 type, timestamp, windowID; Uint8 state, repeat; SDL_Keysym keysym; } SDL_KeyboardEvent;
// Room for 31 bytes of UTF-8 and the terminator, counted in bytes and not characters.
typedef struct SDL_TextInputEvent { Uint32 type, timestamp, windowID; char text[32]; } SDL_TextInputEvent;
typedef struct SDL_TextEditingEvent { Uint32 type, timestamp, windowID; char text[32]; Sint32 start, length; } SDL_TextEditingEvent;
typedef struct SDL_MouseMotionEvent { Uint32 type, timestamp, windowID, which, state; Sint32 x, y, xrel, yrel; } SDL_MouseMotionEvent;
typedef struct SDL_MouseButtonEvent { Uint32 type, timestamp, windowID, which; Uint8 button, state, clicks; Sint32 x, y; } SDL_MouseButtonEvent;
typedef struct SDL_MouseWheelEvent {
  Uint32 type, timestamp, windowID, which;
  Sint32 x, y;
  Uint32 direction;
  float preciseX, preciseY;
} SDL_MouseWheelEvent;
// Positions are fractions of the window, unlike the mouse's whole units: x = 0.25 in an 800-wide
// window is 200.
typedef struct SDL_TouchFingerEvent {
  Uint32 type, timestamp;
  SDL_TouchID touchId;
  SDL_FingerID fingerId;
  float x, y, dx, dy, pressure;
} SDL_TouchFingerEvent;
// For an added pad, which is the device index to open; for a removed one it is the instance id.
typedef struct SDL_ControllerDeviceEvent { Uint32 type, timestamp; Sint32 which; } SDL_ControllerDeviceEvent;
typedef struct SDL_ControllerButtonEvent { Uint32 type, timestamp; SDL_JoystickID which; Uint8 button, state; } SDL_ControllerButtonEvent;
// Sticks span -32768 to 32767, so negating the lowest value needs a type wider than Sint16.
// Triggers rest at 0 and use only the positive half.
typedef struct SDL_ControllerAxisEvent { Uint32 type, timestamp; SDL_JoystickID which; Uint8 axis; Sint16 value; } SDL_ControllerAxisEvent;
// Every struct here starts with the Uint32 type, so type can be read before the member is known.
// The largest struct takes 52 bytes; padding makes the union 56, a multiple of the 8-byte
// alignment that the touch ids need.
typedef union SDL_Event {
  Uint32 type;
  SDL_WindowEvent window;
  SDL_KeyboardEvent key;
  SDL_TextInputEvent text;
  SDL_TextEditingEvent edit;
  SDL_MouseMotionEvent motion;
  SDL_MouseButtonEvent button;
  SDL_MouseWheelEvent wheel;
  SDL_TouchFingerEvent tfinger;
  SDL_ControllerDeviceEvent cdevice;
  SDL_ControllerButtonEvent cbutton;
  SDL_ControllerAxisEvent caxis;
  Uint8 padding[56];
} SDL_Event;
// Returns 1 when it took an event from the queue and 0 when the queue was empty, so callers loop
// until 0 to drain a frame's input.
int SDL_PollEvent(SDL_Event* event);
int SDL_WaitEventTimeout(SDL_Event* event, int timeout_ms);

#ifdef __cplusplus
}
#endif
