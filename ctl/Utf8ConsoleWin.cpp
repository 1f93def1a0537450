// SPDX-License-Identifier: GPL-2.0-or-later
#include "ctl/Utf8Console.h"

#include <windows.h>

#include <cstdlib>

namespace {

// Changes a Windows console's code page and keeps the replaced one in a global, since the
// captureless lambda given to atexit can reach no local.
UINT g_previousCodePage = 0;

}  // namespace

void UseUtf8Console()
{
    const UINT current = ::GetConsoleOutputCP();  // 0 when there is no console
    if (current == 0 || current == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8))
        return;
    g_previousCodePage = current;
    std::atexit([] { ::SetConsoleOutputCP(g_previousCodePage); });
}
