#include "platform/download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/error.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// This program links the launcher's own rule: https alone, whatever the address. The refusal
// comes before any connection (port 1 of 127.0.0.1 would refuse one anyway).
TEST(Download, OnlyHttpsIsFetched) {
    struct Row {
        const char* url;
        platform::FailureKind kind;
    };
    const Row rows[] = {
        {"http://127.0.0.1:1/python.zip", platform::FailureKind::Refused},
        {"HTTP://127.0.0.1:1/python.zip", platform::FailureKind::Refused},
        {"ftp://127.0.0.1:1/python.zip", platform::FailureKind::Refused},
        {"file:///etc/hostname", platform::FailureKind::Refused},
        {"//127.0.0.1:1/python.zip", platform::FailureKind::Refused},
        {"", platform::FailureKind::Refused},
        {" https://127.0.0.1:1/python.zip", platform::FailureKind::Refused},
        // Allowed, and then not reachable: a failure of the system's kind.
        {"https://127.0.0.1:1/python.zip", platform::FailureKind::System},
        {"HTTPS://127.0.0.1:1/python.zip", platform::FailureKind::System},
    };
    fs::path dir = test_support::unique_temp_path(test_support::test_named("vorrin_download_"));
    fs::create_directories(dir);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
#ifdef _WIN32
        // Under Wine an https attempt took over 200 s in a full parallel run (3 s alone), close
        // to the test's time-out; the refusals, which never connect, are what this build must
        // show, and the rule below is checked for every row.
        const bool left_out = row.kind == platform::FailureKind::System;
#else
        const bool left_out = false;
#endif
        if (!left_out) {
            EXPECT_FALSE(
                platform::download_url_to_file(platform::utf8_to_wide(row.url), dir / "out.bin"));
            EXPECT_EQ(platform::last_failure().kind, row.kind);
        }
        EXPECT_EQ(platform::download_address_allowed(row.url, false),
                  row.kind == platform::FailureKind::System);
        EXPECT_EQ(platform::download_address_allowed(row.url, true),
                  row.kind == platform::FailureKind::System);
    }
    fs::remove_all(dir);
}

// The minimum average speed over a sliding window: (time in ms, bytes so far) fed in order.
TEST(Download, PaceOverAWindow) {
    struct Step {
        uint64_t ms;
        uint64_t bytes;
        bool too_slow;
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
    };
    // 1000 bytes a second over 2 seconds: 2000 bytes in any 2 seconds.
    const Row rows[] = {
        {"nothing is judged before a whole window",
         {{100, 0, false}, {1000, 0, false}, {1999, 0, false}, {2000, 0, true}}},
        {"exactly the minimum passes",
         {{1000, 1000, false}, {2000, 2000, false}, {3000, 3000, false}}},
        {"a steady trickle below it fails", {{1000, 999, false}, {2000, 1998, true}}},
        {"a fast start does not excuse a later stall",
         {{500, 100000, false}, {2000, 100000, false}, {2600, 100000, true}}},
        {"a stall that ends in time passes",
         {{1000, 0, false}, {1900, 5000, false}, {2100, 5000, false}, {3800, 7000, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        platform::DownloadPace pace(1000, 2, 0);
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.ms);
            EXPECT_EQ(pace.too_slow(step.ms, step.bytes), step.too_slow);
        }
    }
}

}  // namespace
