// Standard output captured into a file of the tests' own temporary folder, as GoogleTest's
// CaptureStdout does; that one writes to /tmp whatever TMPDIR says, and /tmp need not be
// writable. One capture at a time: capture_stdout(), then captured_stdout() for the text.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/fs.h"
#include "support/temp_tree.h"

namespace test_support {

namespace stdout_capture {

#ifdef _WIN32
inline int dup_fd(int fd) {
    return _dup(fd);
}
inline int dup2_fd(int from, int to) {
    return _dup2(from, to);
}
inline void close_fd(int fd) {
    _close(fd);
}
inline int fd_of(std::FILE* file) {
    return _fileno(file);
}
inline std::FILE* open_for_writing(const fs::path& path) {
    return _wfopen(path.c_str(), L"wb");
}
#else
inline int dup_fd(int fd) {
    return dup(fd);
}
inline int dup2_fd(int from, int to) {
    return dup2(from, to);
}
inline void close_fd(int fd) {
    close(fd);
}
inline int fd_of(std::FILE* file) {
    return fileno(file);
}
inline std::FILE* open_for_writing(const fs::path& path) {
    return std::fopen(path.c_str(), "wb");
}
#endif

struct Capture {
    std::unique_ptr<TempFolder> folder;
    int saved = -1;
};
inline Capture& current() {
    static Capture capture;
    return capture;
}

}  // namespace stdout_capture

inline void capture_stdout() {
    stdout_capture::Capture& c = stdout_capture::current();
    ASSERT_EQ(c.saved, -1) << "a capture is running already";
    std::fflush(stdout);
    c.folder = std::make_unique<TempFolder>("vorrin_stdout_");
    std::FILE* file = stdout_capture::open_for_writing(*c.folder / "stdout.txt");
    ASSERT_NE(file, nullptr);
    c.saved = stdout_capture::dup_fd(stdout_capture::fd_of(stdout));
    stdout_capture::dup2_fd(stdout_capture::fd_of(file), stdout_capture::fd_of(stdout));
    std::fclose(file);
}

inline std::string captured_stdout() {
    stdout_capture::Capture& c = stdout_capture::current();
    if (c.saved < 0) return "<no capture>";
    std::fflush(stdout);
    stdout_capture::dup2_fd(c.saved, stdout_capture::fd_of(stdout));
    stdout_capture::close_fd(c.saved);
    c.saved = -1;
    std::string text = platform::read_file(*c.folder / "stdout.txt").value_or("<unreadable>");
    c.folder.reset();
    return text;
}

}  // namespace test_support
