// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes. Works wherever std::filesystem does (Linux, Windows).
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "nubrel-test")
    {
        namespace fs = std::filesystem;
        const fs::path base = fs::temp_directory_path();
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = base / (prefix + "." + std::to_string(random() % 1000000000));
            std::error_code ec;
            if (fs::create_directory(candidate, ec)) {  // false when it is there already
                m_path = candidate.string();
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder under " + base.string());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace testsupport
