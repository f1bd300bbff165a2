#include <windows.h>
// After windows.h, whose types it uses.
#include <wincrypt.h>

#include "platform/sha256.h"

namespace platform {

struct Sha256::Impl {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    bool ok = false;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    // PROV_RSA_AES is the provider type that carries SHA-256; no key container is needed.
    if (!CryptAcquireContextW(&impl_->provider, nullptr, nullptr, PROV_RSA_AES,
                              CRYPT_VERIFYCONTEXT)) {
        impl_->provider = 0;
        return;
    }
    if (!CryptCreateHash(impl_->provider, CALG_SHA_256, 0, 0, &impl_->hash)) {
        impl_->hash = 0;
        return;
    }
    impl_->ok = true;
}

Sha256::~Sha256() {
    if (impl_->hash) CryptDestroyHash(impl_->hash);
    if (impl_->provider) CryptReleaseContext(impl_->provider, 0);
}

bool Sha256::ok() const {
    return impl_->ok;
}

bool Sha256::update(const void* data, size_t size) {
    const auto* bytes = static_cast<const BYTE*>(data);
    while (impl_->ok && size > 0) {
        DWORD n = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        impl_->ok = CryptHashData(impl_->hash, bytes, n, 0) != 0;
        bytes += n;
        size -= n;
    }
    return impl_->ok;
}

bool Sha256::finish(Sha256Digest& digest) {
    if (!impl_->ok) return false;
    DWORD n = static_cast<DWORD>(digest.size());
    impl_->ok = CryptGetHashParam(impl_->hash, HP_HASHVAL, digest.data(), &n, 0) && n == 32;
    bool done = impl_->ok;
    impl_->ok = false;
    return done;
}

}  // namespace platform
