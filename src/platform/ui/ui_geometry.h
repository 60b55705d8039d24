#pragma once
// Geometry, colour, text measuring and drawing types used by the widget toolkit.
#include "platform/core/math.h"
#include "platform/render/canvas.h"
#include "platform/render/text_metrics.h"
#include "platform/render/texture.h"
#include "platform/ui/shim_platform.h"
