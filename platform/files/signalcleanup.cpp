#include "platform/files/signalcleanup.h"

#include "platform/files/filenames.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// A few folders at once: one per job of a batch.
constexpr int slotCount = 128;

struct Slot
{
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};

std::array<Slot, slotCount> registered;
std::mutex registeredMutex; // taken outside the handler only

struct LinuxDirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Removes everything below the folder open as `dirFd`, with openat,
// getdents64 and unlinkat alone: no allocation, no locks.  Links are removed,
// never followed.
void removeContents(int dirFd, int depth)
{
    if (depth > 64)
        return;
    alignas(LinuxDirent64) char buffer[4096];
    for (;;) {
        const long read = ::syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (read <= 0)
            return;
        bool removedAny = false;
        for (long at = 0; at < read;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(buffer + at);
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (::unlinkat(dirFd, name, 0) == 0) {
                removedAny = true;
                continue;
            }
            const int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                removeContents(child, depth + 1);
                ::close(child);
                if (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0)
                    removedAny = true;
            }
        }
        // Entries were removed while the directory was read: read it again
        // from the start so that none is skipped.
        if (removedAny)
            ::lseek(dirFd, 0, SEEK_SET);
    }
}

} // namespace

void removeRegisteredFolders()
{
    for (Slot &slot : registered) {
        if (!slot.used.load(std::memory_order_acquire))
            continue;
        if (::unlink(slot.path) == 0)
            continue;
        const int dirFd = ::open(slot.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0)
            continue;
        removeContents(dirFd, 0);
        ::close(dirFd);
        ::rmdir(slot.path);
    }
}

namespace {

// What a signal writes before the program ends, and where.
std::atomic<const char *> farewellText{nullptr};
std::atomic<int> farewellFd{-1};

void onSignal(int signal)
{
    if (const char *text = farewellText.load(std::memory_order_acquire)) {
        const int fd = farewellFd.load(std::memory_order_acquire);
        [[maybe_unused]] const ssize_t written = ::write(fd, text, std::strlen(text));
    }
    removeRegisteredFolders();
    // Ends the process the way the signal would have, so the shell sees it.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void setSignalFarewell(int fd, const char *text)
{
    farewellFd.store(fd, std::memory_order_release);
    farewellText.store(text, std::memory_order_release);
}

void installSignalCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            // One cleanup at a time: a second Ctrl-C waits for the first.
            sigaddset(&action.sa_mask, SIGINT);
            sigaddset(&action.sa_mask, SIGTERM);
            sigaddset(&action.sa_mask, SIGHUP);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

CleanupOnSignal::CleanupOnSignal(const QString &path)
{
    const QByteArray native = encodeFileName(path);
    if (native.isEmpty() || native.size() >= PATH_MAX)
        return;
    const std::lock_guard lock(registeredMutex);
    for (int i = 0; i < slotCount; ++i) {
        if (registered[i].used.load(std::memory_order_relaxed))
            continue;
        std::memcpy(registered[i].path, native.constData(), size_t(native.size()) + 1);
        registered[i].used.store(true, std::memory_order_release);
        m_slot = i;
        return;
    }
}

CleanupOnSignal::~CleanupOnSignal()
{
    if (m_slot < 0)
        return;
    const std::lock_guard lock(registeredMutex);
    registered[m_slot].used.store(false, std::memory_order_release);
}

} // namespace platform
