// SPDX-License-Identifier: GPL-2.0-or-later
// nubrelctl writes UTF-8. Terminals on Linux take it as it is; a Windows console shows it
// as text only while its output code page is UTF-8.
#pragma once

#ifdef _WIN32
// Switches the console's output code page to UTF-8 until the program exits (then puts the
// previous one back). Does nothing when the output is not a console.
void UseUtf8Console();
#else
inline void UseUtf8Console() {}
#endif
