#include "platform/process.h"

namespace platform {

// [SECTION] Handles that close themselves

ProcessRecord::ProcessRecord(ProcessRecord&& other) noexcept
    : process_(std::exchange(other.process_, 0)),
      thread_(std::exchange(other.thread_, 0)),
      process_id_(std::exchange(other.process_id_, 0)),
      thread_id_(std::exchange(other.thread_id_, 0)),
      owns_handles_(std::exchange(other.owns_handles_, false)) {}

ProcessRecord& ProcessRecord::operator=(ProcessRecord&& other) noexcept {
    if (this != &other) {
        release();
        process_ = std::exchange(other.process_, 0);
        thread_ = std::exchange(other.thread_, 0);
        process_id_ = std::exchange(other.process_id_, 0);
        thread_id_ = std::exchange(other.thread_id_, 0);
        owns_handles_ = std::exchange(other.owns_handles_, false);
    }
    return *this;
}

ProcessRecord::~ProcessRecord() {
    release();
}

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
    if (this != &other) {
        close();
        pipe_ = std::exchange(other.pipe_, -1);
    }
    return *this;
}

JobChild::JobChild(JobChild&& other) noexcept
    : process_(std::exchange(other.process_, 0)),
      job_(std::exchange(other.job_, 0)),
      output_(std::move(other.output_)),
      process_id_(std::exchange(other.process_id_, 0)) {}

JobChild& JobChild::operator=(JobChild&& other) noexcept {
    if (this != &other) {
        end_if_held();
        process_ = std::exchange(other.process_, 0);
        job_ = std::exchange(other.job_, 0);
        output_ = std::move(other.output_);
        process_id_ = std::exchange(other.process_id_, 0);
    }
    return *this;
}

JobChild::~JobChild() {
    end_if_held();
}

void JobChild::end_if_held() {
    if (process_ != 0 || job_ != 0) {
        terminate();
        finish();
    }
}

// [SECTION] Command lines

std::vector<std::wstring> split_command_line(std::wstring_view line) {
    std::vector<std::wstring> args;
    size_t i = 0;
    const size_t n = line.size();
    auto is_blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };

    // The program name: no escapes, a quote only opens and closes.
    std::wstring program;
    if (i < n && line[i] == L'"') {
        ++i;
        while (i < n && line[i] != L'"')
            program.push_back(line[i++]);
        if (i < n) ++i;
    } else {
        while (i < n && !is_blank(line[i]))
            program.push_back(line[i++]);
    }
    args.push_back(std::move(program));
    while (i < n && is_blank(line[i]))
        ++i;
    if (i >= n) return args;

    // quotes counts the quotes of the current run modulo 3: 1 = inside quotes.
    std::wstring current;
    size_t backslashes = 0;
    int quotes = 0;
    while (i < n) {
        wchar_t c = line[i];
        if (is_blank(c) && quotes == 0) {
            current.append(backslashes, L'\\');
            backslashes = 0;
            args.push_back(std::move(current));
            current.clear();
            while (i < n && is_blank(line[i]))
                ++i;
            if (i >= n) return args;
            continue;
        }
        if (c == L'\\') {
            ++backslashes;
            ++i;
            continue;
        }
        if (c == L'"') {
            current.append(backslashes / 2, L'\\');
            if (backslashes % 2 == 0) {
                ++quotes;
            } else {
                current.push_back(L'"');
            }
            backslashes = 0;
            ++i;
            // A run of further quotes: every third one is a literal quote.
            while (i < n && line[i] == L'"') {
                if (++quotes == 3) {
                    current.push_back(L'"');
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2) quotes = 0;
            continue;
        }
        current.append(backslashes, L'\\');
        backslashes = 0;
        current.push_back(c);
        ++i;
    }
    current.append(backslashes, L'\\');
    args.push_back(std::move(current));
    return args;
}

}  // namespace platform
