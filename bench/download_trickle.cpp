// How long a download from a server that trickles takes to fail, with the launcher's own
// limits (at least 10 KB a second on average over any 60 s), on both builds (the Windows one
// under Wine). The server on 127.0.0.1 sends one byte a second; before, such a download never
// ended. Reference in the same go: the same file served whole. Targets: the whole file arrives,
// and the trickle fails as too slow within 75 s (the 60 s window and its check).
// Run: build/linux-release/bench/download_trickle, build/win64/bench/download_trickle.exe
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "install/local_http_server.h"
#include "platform/download.h"
#include "platform/error.h"
#include "platform/text.h"

namespace fs = std::filesystem;

int main() {
    LocalHttpServer server;
    if (!server.listening()) return 1;
    const std::string body(100000, 'b');
    server.serve("/whole.zip", body);
    server.serve_trickle("/trickle.zip", body, 1, 1000);
    platform::init_download_service();
    const fs::path dest = fs::temp_directory_path() / "vorrin_trickle_bench.zip";
    bool whole_ok = false;
    bool trickle_refused = false;
    double trickle_s = 0;
    for (const char* path : {"/whole.zip", "/trickle.zip"}) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok =
            platform::download_url_to_file(platform::utf8_to_wide(server.url(path)), dest);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-13s %s after %.1f s\n", path, ok ? "done" : "failed", took);
        const bool too_slow =
            !ok && platform::last_failure().kind == platform::FailureKind::TooSlow;
        if (too_slow) std::printf("%-13s (too slow)\n", "");
        if (std::string(path) == "/whole.zip") {
            whole_ok = ok;
        } else {
            trickle_refused = too_slow;
            trickle_s = took;
        }
    }
    const bool met = whole_ok && trickle_refused && trickle_s < 75;
    std::printf(
        "whole file %s; trickle %s after %.1f s (target: refused as too slow within 75 s)\n%s\n",
        whole_ok ? "arrived" : "did not arrive", trickle_refused ? "refused" : "not refused",
        trickle_s, met ? "all targets met" : "MISSED");
    std::error_code ec;
    fs::remove(dest, ec);
    return 0;
}
