// Makes the frame's layout record (base/frame_layout_record.h) from the output size and the
// numbers of menu/layout_style.h.
#pragma once

#include "base/frame_layout_record.h"

struct LauncherState;

// Lays out the frame of the state's page at W x H into state.layout, moving the scroll window
// so that the focused row is visible, and copies the list's geometry into the state's list
// fields. Reads no file: what it shows of the disk comes from the state's facts.
void lay_out_frame(LauncherState& state, float W, float H);
