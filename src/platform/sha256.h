// SHA-256 of a byte stream: CryptoAPI on Windows, OpenSSL EVP elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

// One running hash. Every resource it holds is released when it is destroyed.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the hash service could not be set up or a step failed; later calls then fail.
    bool ok() const;
    bool update(const void* data, size_t size);
    // The digest of everything passed to update; false when any step failed. Call once.
    bool finish(Sha256Digest& digest);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
