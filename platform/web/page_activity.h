// The frame's activity beside the page's palette view (activity.js shows it).
#pragma once

#include <stdint.h>

#include "platform/common/activity_view.h"

namespace web {

// Puts the activity of `frame`, the last that ended, on the page: its
// counts, its sentence and the strip chart, if the page does not show that
// frame's yet; nothing while the palette view is hidden.
void ShowActivity(int64_t frame);

// The page's strip was made again (a resize): the next ShowActivity draws.
void ForgetActivity();

// The colours of the strip, which the run's timeline shares.
const common::ActivityColours& ActivityColoursOfPage();

}  // namespace web
