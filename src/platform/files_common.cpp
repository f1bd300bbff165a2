/*
 * Passes the byte count of a finished copy to one process-wide atomic hook; while it is null,
 * notes are dropped.
 */
#include <atomic>

#include "platform/files.h"
#include "platform/files_hook.h"

namespace platform {

namespace {

std::atomic<FileCopiedHook> g_copied_hook{nullptr};

}  // namespace

void set_file_copied_hook(FileCopiedHook hook) {
    g_copied_hook.store(hook);
}

void note_file_copied(uint64_t bytes) {
    if (FileCopiedHook hook = g_copied_hook.load()) hook(bytes);
}

}  // namespace platform
