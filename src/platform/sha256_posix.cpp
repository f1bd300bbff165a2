#include <openssl/evp.h>

#include "platform/sha256.h"

namespace platform {

struct Sha256::Impl {
    EVP_MD_CTX* ctx = nullptr;
    bool ok = false;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    impl_->ctx = EVP_MD_CTX_new();
    impl_->ok = impl_->ctx && EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() {
    if (impl_->ctx) EVP_MD_CTX_free(impl_->ctx);
}

bool Sha256::ok() const {
    return impl_->ok;
}

bool Sha256::update(const void* data, size_t size) {
    if (!impl_->ok) return false;
    impl_->ok = EVP_DigestUpdate(impl_->ctx, data, size) == 1;
    return impl_->ok;
}

bool Sha256::finish(Sha256Digest& digest) {
    if (!impl_->ok) return false;
    unsigned int n = 0;
    impl_->ok = EVP_DigestFinal_ex(impl_->ctx, digest.data(), &n) == 1 && n == digest.size();
    bool done = impl_->ok;
    impl_->ok = false;
    return done;
}

}  // namespace platform
