// Makes the frame's layout record (menu/frame_layout_record.h) from the output size.
#pragma once

#include "base/frame_layout_record.h"

struct LauncherState;

// Lays out the frame of the state's page at W x H into state.layout (and the state's list
// fields), moving the scroll window so that the focused row is visible.
void lay_out_frame(LauncherState& state, float W, float H);
