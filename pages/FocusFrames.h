// SPDX-License-Identifier: GPL-2.0-or-later
// The focused control always shows its focus frame, whether the focus came from the
// keyboard or from the mouse, in every window of the program.
#pragma once

// Installs itself once per application; later calls do nothing.
void ShowFocusFramesAlways();
