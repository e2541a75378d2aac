// Preloaded into a program under test (LD_PRELOAD): reads of a pseudo-terminal
// now and then find nothing although bytes wait, with EAGAIN left in errno, as
// a busy machine makes them (the port's notification comes after the bytes were
// taken, and errno still holds what another call left there).  Every third read
// of a terminal is such an empty one; every fiftieth of those starts a run of a
// hundred, longer than any count of empty reads in a row can tell from a
// hang-up.  The bytes stay queued: the next real read takes them.
// With SPURIOUS_READS_STALL_AFTER=N in the environment, after N reads of a
// terminal the reads find nothing 550 times in a row, as a line that
// spins does: the port is closed and must come back by itself.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr unsigned kPseudoTerminalMajorFirst = 136;   // Unix98 pty slaves: 136 to 143
constexpr unsigned kPseudoTerminalMajorLast = 143;
constexpr unsigned kEveryNthRead = 3;
constexpr unsigned kRunEveryNthEmpty = 50;
constexpr unsigned kRunLength = 100;
constexpr unsigned kStallLength = 550;   // past the port's spin guard of 500, not twice past it

unsigned g_reads = 0;
unsigned g_empties = 0;
unsigned g_runLeft = 0;
long g_stallAfter = -1;   // -1: not read yet; 0: no stall

long stallAfter()
{
    if (g_stallAfter < 0) {
        const char* text = std::getenv("SPURIOUS_READS_STALL_AFTER");
        g_stallAfter = text ? std::strtol(text, nullptr, 10) : 0;
    }
    return g_stallAfter;
}

bool pseudoTerminal(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= kPseudoTerminalMajorFirst && major <= kPseudoTerminalMajorLast;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    if (size > 0 && pseudoTerminal(fd)) {
        bool empty = false;
        if (g_runLeft > 0) {
            --g_runLeft;
            empty = true;
        } else if (++g_reads == static_cast<unsigned long>(stallAfter())) {
            g_runLeft = kStallLength - 1;
            empty = true;
        } else if (g_reads % kEveryNthRead == 0) {
            empty = true;
            if (++g_empties % kRunEveryNthEmpty == 0)
                g_runLeft = kRunLength - 1;
        }
        if (empty) {
            errno = EAGAIN;
            return 0;
        }
    }
    return static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, size));
}
