// SPDX-License-Identifier: GPL-2.0-or-later
// Sets an environment variable for the life of the object, then puts it back as it was.
// On Windows both the C library's copy and the process's own block change, so that the
// Win32 calls and child processes see the value too.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

class EnvVar {
public:
    EnvVar(std::string name, const std::optional<std::string>& value) : m_name(std::move(name))
    {
        if (const char* old = std::getenv(m_name.c_str()))
            m_saved = old;
        Set(value);
    }
    ~EnvVar() { Set(m_saved); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    void Set(const std::optional<std::string>& value) const
    {
#ifdef _WIN32
        ::_putenv_s(m_name.c_str(), value ? value->c_str() : "");
        ::SetEnvironmentVariableA(m_name.c_str(), value ? value->c_str() : nullptr);
#else
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
#endif
    }

    std::string m_name;
    std::optional<std::string> m_saved;
};

}  // namespace testsupport
