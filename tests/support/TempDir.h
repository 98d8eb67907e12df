#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace testsupport {

// A fresh folder of a test's own under the temporary folder ($TMPDIR, else
// /tmp), removed with everything in it when the guard goes, however the
// test ends: a failed assertion returns through its destructor too. Hold
// it in the test (or its fixture) for as long as its files are used.
class TempDir {
public:
    // The folder is named `prefix` and six random characters.
    explicit TempDir(std::string_view prefix = "suite-test-") {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` in the folder (not made).
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Call before a test program makes its QApplication. Qt keeps sockets and
// such in the folder XDG_RUNTIME_DIR names; where that is not set (a test run
// outside a desktop session), Qt makes $TMPDIR/runtime-$USER and leaves it
// there. Here it gets a folder of this process's own instead, removed when
// the program ends.
inline void UsePrivateXdgRuntimeDir() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set != nullptr && *set != '\0') return;
    static const TempDir dir("xdg-runtime-");
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
}

}  // namespace testsupport
