#pragma once
// Shared state of the browser build's SDL-interface layer (private to
// src/platform/browser).
#include <string>

#include "SDL.h"

namespace vg_browser {

// The page's canvas element that the game draws into.
inline constexpr const char* kCanvas = "#canvas";

void set_error(const std::string& text);
// Queues an event for SDL_PollEvent.
void push_event(const SDL_Event& event);
void push_window_event(Uint8 which, int data1, int data2);
// Counts presented frames; the first one is announced to the page.
void note_frame_presented();
// The time the game spent on one frame (not waiting for the display), in ms;
// the page keeps a running mean of the last frames (VorngladePage.frameWorkMs).
void note_frame_work(double ms);

}  // namespace vg_browser
