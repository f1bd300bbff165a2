#include <windows.h>
// After windows.h, whose types they use.
#include <objbase.h>
#include <urlmon.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/download.h"
#include "platform/error.h"
#include "platform/text.h"

namespace platform {

namespace {

// What the download thread and the caller's thread share; either may be the last to let go.
struct Shared {
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> announced{0};
    std::atomic<bool> abort{false};    // the caller's verdict: OnProgress ends the binding
    std::atomic<bool> refused{false};  // a redirect away from https
    std::atomic<bool> done{false};
    HRESULT result = E_FAIL;    // written before `done`
    HANDLE finished = nullptr;  // set when the download call has returned
    ~Shared() {
        if (finished) CloseHandle(finished);
    }
};

// The progress callback of URLDownloadToFileW: it counts the bytes, refuses a redirect to
// anything but https, and ends the binding (E_ABORT) once the caller says so.
class Progress final : public IBindStatusCallback {
  public:
    Progress(std::shared_ptr<Shared> shared, std::wstring url)
        : shared_(std::move(shared)), url_(std::move(url)) {}
    ~Progress() {
        if (binding_) binding_->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
            *out = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the download thread's stack for the whole call.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
        if (binding && !binding_) {
            binding_ = binding;
            binding_->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progress_max, ULONG status,
                                         LPCWSTR text) override {
        if (status == BINDSTATUS_REDIRECTING && text &&
            !download_address_allowed(wide_to_utf8(text), true)) {
            shared_->refused = true;
            return E_ABORT;
        }
        if (status == BINDSTATUS_BEGINDOWNLOADDATA || status == BINDSTATUS_DOWNLOADINGDATA ||
            status == BINDSTATUS_ENDDOWNLOADDATA) {
            // The service may follow a redirect without saying so: where the data comes from
            // is checked before any of it is kept.
            if (!address_allowed(text) || !address_allowed(current_address().c_str())) {
                shared_->refused = true;
                return E_ABORT;
            }
            shared_->received = progress;
            shared_->announced = progress_max;
        }
        return shared_->abort ? E_ABORT : S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override {
        if (binding_) binding_->Release();
        binding_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  private:
    // The address asked for, or any https address; an empty one says nothing.
    bool address_allowed(LPCWSTR address) const {
        if (!address || !*address || url_ == address) return true;
        return download_address_allowed(wide_to_utf8(address), true);
    }

    // Where the data comes from now, as the transfer under the binding says; empty when it
    // cannot say.
    std::wstring current_address() const {
        IWinInetInfo* info = nullptr;
        if (!binding_ ||
            FAILED(binding_->QueryInterface(IID_IWinInetInfo, reinterpret_cast<void**>(&info))) ||
            !info) {
            return {};
        }
        wchar_t buffer[4096] = {};
        DWORD size = sizeof buffer - sizeof(wchar_t);
        std::wstring address;
        if (SUCCEEDED(info->QueryOption(kInternetOptionUrl, buffer, &size))) {
            // The option is given in the caller's character set, which the service may take as
            // 8-bit: a wide text has a zero byte after its first letter.
            const char* bytes = reinterpret_cast<const char*>(buffer);
            if (size > 1 && bytes[1] != 0) {
                address = utf8_to_wide(std::string(bytes, strnlen(bytes, sizeof buffer)));
            } else {
                address = buffer;
            }
        }
        info->Release();
        return address;
    }

    static constexpr DWORD kInternetOptionUrl = 34;  // INTERNET_OPTION_URL of wininet.h

    std::shared_ptr<Shared> shared_;
    std::wstring url_;
    IBinding* binding_ = nullptr;
};

// The whole download call, on a thread of its own, so that the caller can watch the limits
// while nothing arrives (the service calls back only when something happens).
void download_thread(std::shared_ptr<Shared> shared, std::wstring url, std::wstring destination) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        Progress progress(shared, url);
        shared->result =
            URLDownloadToFileW(nullptr, url.c_str(), destination.c_str(), 0, &progress);
    }
    CoUninitialize();
    shared->done = true;
    SetEvent(shared->finished);
}

// How long a download that was told to end may take to notice before it is left behind.
constexpr DWORD kAbortGraceMs = 3000;

}  // namespace

void init_download_service() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

bool download_url_to_file(const std::wstring& url, const std::filesystem::path& destination,
                          const DownloadLimits& limits) {
    if (!download_address_allowed(wide_to_utf8(url), false)) return fail(FailureKind::Refused);
    auto shared = std::make_shared<Shared>();
    shared->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!shared->finished) return fail_with_system_error();
    try {
        std::thread(download_thread, shared, url, destination.wstring()).detach();
    } catch (...) {
        return fail(FailureKind::System, static_cast<uint32_t>(E_OUTOFMEMORY));
    }
    DownloadPace pace(limits.min_bytes_per_second, limits.window_seconds, steady_ms());
    FailureKind stopped = FailureKind::None;
    while (WaitForSingleObject(shared->finished, 200) == WAIT_TIMEOUT) {
        const uint64_t received = shared->received;
        const uint64_t announced = shared->announced;
        if (received > limits.max_bytes || announced > limits.max_bytes) {
            stopped = FailureKind::TooLarge;
        } else if (limits.cancelled && limits.cancelled()) {
            stopped = FailureKind::Cancelled;
        } else if (pace.too_slow(steady_ms(), received)) {
            stopped = FailureKind::TooSlow;
        }
        if (stopped != FailureKind::None) {
            shared->abort = true;
            // The binding ends at its next callback; one that never comes (a server that has
            // gone silent) is not waited for: the thread is left to end on its own.
            WaitForSingleObject(shared->finished, kAbortGraceMs);
            return fail(stopped, static_cast<uint32_t>(E_ABORT));
        }
    }
    if (shared->refused) return fail(FailureKind::Refused, static_cast<uint32_t>(E_ABORT));
    // The file is whole now: one larger than allowed is not kept as if it were fine.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(destination, ec);
    if (shared->received > limits.max_bytes || (!ec && size > limits.max_bytes)) {
        return fail(FailureKind::TooLarge, static_cast<uint32_t>(E_ABORT));
    }
    const HRESULT hr = shared->result;
    return !FAILED(hr) || fail(FailureKind::System, static_cast<uint32_t>(hr));
}

}  // namespace platform
