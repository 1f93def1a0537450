// SPDX-License-Identifier: GPL-2.0-or-later
// Standard output and standard error are the terminal's, as the shell opened them.
#include "app/Console.h"

void UseParentConsole() {}
