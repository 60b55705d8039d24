#pragma once
// The one OpenAL Soft extension value the audio backend names; the browser's
// OpenAL does not offer the extension, and the backend asks before using it.
#include <AL/al.h>
#include <AL/alc.h>
#ifndef ALC_OUTPUT_LIMITER_SOFT
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
#endif
