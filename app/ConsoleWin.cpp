// SPDX-License-Identifier: GPL-2.0-or-later
// A GUI program started from a console is not attached to it: attach to the parent's
// console and reopen standard output and standard error on it, unless they are redirected
// already (to a file or a pipe, which stay as they are).
#include "app/Console.h"

#include <windows.h>

#include <cstdio>

namespace {

bool Redirected(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void UseParentConsole()
{
    const bool out = Redirected(STD_OUTPUT_HANDLE);
    const bool err = Redirected(STD_ERROR_HANDLE);
    if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    ::SetConsoleOutputCP(CP_UTF8);  // the texts are UTF-8
    if (!out)
        std::freopen("CONOUT$", "w", stdout);
    if (!err)
        std::freopen("CONOUT$", "w", stderr);
}
