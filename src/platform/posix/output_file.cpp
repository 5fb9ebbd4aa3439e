#include "output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The signals that end a program which does not handle them, and that a
// user sends to stop a run: the terminal's hang-up and interrupt, and kill's.
constexpr std::array<int, 3> ending_signals{SIGHUP, SIGINT, SIGTERM};

// The temporary file that an ending signal removes before the program ends.
// A signal handler reaches no object, so this is the program's one piece of
// global mutable state: the name, written only while the ending signals are
// blocked, and whether it names a file that is there. The program writes
// one output at a time, on the thread that made it, so one name is enough.
struct temporary_for_signals {
    std::array<char, PATH_MAX> name{};
    volatile std::sig_atomic_t held = 0;
};
temporary_for_signals removed_on_signal;

// Only async-signal-safe calls here. The handler was installed with
// SA_RESETHAND, so the signal raised again takes its default action once the
// handler returns, and the program ends by it as it would have.
extern "C" void remove_temporary_and_end(int signal_number)
{
    if (removed_on_signal.held != 0) {
        static_cast<void>(unlink(removed_on_signal.name.data()));
    }
    static_cast<void>(raise(signal_number));
}

// Installs the handler for each ending signal that would end the program;
// one that is ignored, as nohup ignores SIGHUP, stays ignored.
void remove_temporary_on_ending_signals()
{
    struct sigaction removing {};
    removing.sa_handler = remove_temporary_and_end;
    removing.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&removing.sa_mask);
    for (const int ending : ending_signals) {
        sigaddset(&removing.sa_mask, ending);
    }
    for (const int ending : ending_signals) {
        struct sigaction current {};
        if (sigaction(ending, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            static_cast<void>(sigaction(ending, &removing, nullptr));
        }
    }
}

// Blocks the ending signals while it lives, so that the handler never sees
// a name that is half written, or one whose file is not yet made.
class ending_signals_blocked {
public:
    ending_signals_blocked()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int ending : ending_signals) {
            sigaddset(&blocked, ending);
        }
        static_cast<void>(pthread_sigmask(SIG_BLOCK, &blocked, &previous_));
    }
    ending_signals_blocked(const ending_signals_blocked&) = delete;
    ending_signals_blocked& operator=(const ending_signals_blocked&) = delete;
    ~ending_signals_blocked() { static_cast<void>(pthread_sigmask(SIG_SETMASK, &previous_, nullptr)); }

private:
    sigset_t previous_{};
};

// Makes the temporary file from `pattern` (ending in XXXXXX) in the name
// that the handler removes: its descriptor, or -1 with errno.
int make_temporary_removed_on_signal(const std::string& pattern)
{
    if (pattern.size() >= removed_on_signal.name.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    remove_temporary_on_ending_signals();
    const ending_signals_blocked blocked;
    std::memcpy(removed_on_signal.name.data(), pattern.c_str(), pattern.size() + 1);
    const int descriptor = mkostemp(removed_on_signal.name.data(), O_CLOEXEC);
    removed_on_signal.held = descriptor >= 0 ? 1 : 0;
    return descriptor;
}

// Once the temporary file is gone, or has taken the output's name, a
// signal has nothing to remove.
void forget_temporary()
{
    removed_on_signal.held = 0;
}

// A replaced file's owner, group and mode go to the file that replaces it,
// as far as the system lets them: only root gives a file away, and a group
// is given only by one of its members. A set-ID bit whose owner or group
// could not be given is dropped, so that it grants no one else's rights.
void keep_owner_and_mode(int descriptor, const struct stat& replaced)
{
    mode_t mode = replaced.st_mode & 07777;
    if (fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
        mode &= ~mode_t{S_ISUID};
        if (fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
            mode &= ~mode_t{S_ISGID};
        }
    }
    static_cast<void>(fchmod(descriptor, mode));
}

// mkstemp makes a file for its owner alone; a new output is a file as any
// other the user makes.
void give_mode_of_a_new_file(int descriptor)
{
    const mode_t mask = umask(0);
    umask(mask);
    static_cast<void>(fchmod(descriptor, 0666 & ~mask));
}

}  // namespace

output_file::output_file(const std::string& name) : name_(name)
{
    struct stat existing {};
    const bool replacing = lstat(name.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) {
        error_ = not_a_regular_file;
        return;
    }
    // Beside the file, so that the rename stays within one file system.
    const std::size_t slash = name.rfind('/');
    descriptor_ = make_temporary_removed_on_signal(
        (slash == std::string::npos ? std::string{} : name.substr(0, slash + 1)) + ".crcwords-XXXXXX");
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    temporary_.assign(removed_on_signal.name.data());
    created_ = true;
    if (replacing) {
        keep_owner_and_mode(descriptor_, existing);
    } else {
        give_mode_of_a_new_file(descriptor_);
    }
}

output_file::~output_file()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    if (created_) {
        if (!committed_) {
            unlink(temporary_.c_str());
        }
        forget_temporary();
    }
}
bool output_file::commit()
{
    if (error_ == 0 && fsync(descriptor_) != 0) {
        error_ = errno;
    }
    if (close(descriptor_) != 0 && error_ == 0) {
        error_ = errno;
    }
    descriptor_ = -1;
    if (error_ == 0 && std::rename(temporary_.c_str(), name_.c_str()) != 0) {
        error_ = errno;
    }
    committed_ = error_ == 0;
    return committed_;
}
