// Stands in for a running program (the game, seen from outside): stays alive while the control
// file named by its argument exists, and at most a minute, then ends with 0.
#include <chrono>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::filesystem::path control = argv[1];
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::error_code ec;
    while (std::filesystem::exists(control, ec) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
