#pragma once
// Geometry, colour, text measuring and drawing types used by the widget toolkit.
#include "platform/core/math.h"
#include "platform/render/canvas.h"
#include "platform/render/text_metrics.h"
#include "platform/render/texture.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
