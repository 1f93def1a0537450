// SPDX-License-Identifier: GPL-2.0-or-later
// Where --help and --version print. A Windows GUI program has no console of its own: when
// started from one, it writes to that console (in UTF-8); elsewhere standard output is
// already where it should be. One file per platform (ConsolePosix.cpp, ConsoleWin.cpp).
#pragma once

// Makes standard output and standard error reach the console the program was started
// from, where there is one and they do not reach it yet.
void UseParentConsole();
