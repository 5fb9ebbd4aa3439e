#include "output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

output_file::output_file(const std::string& name) : name_(name)
{
    struct stat existing {};
    if (lstat(name.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        error_ = not_a_regular_file;
        return;
    }
    // Beside the file, so that the rename stays within one file system.
    const std::size_t slash = name.rfind('/');
    temporary_ = (slash == std::string::npos ? std::string{} : name.substr(0, slash + 1)) + ".crcwords-XXXXXX";
    std::vector<char> pattern(temporary_.begin(), temporary_.end());
    pattern.push_back('\0');
    descriptor_ = mkstemp(pattern.data());
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    temporary_.assign(pattern.data());
    created_ = true;
    static_cast<void>(fcntl(descriptor_, F_SETFD, FD_CLOEXEC));
    // mkstemp makes a file for its owner alone; the output is a file as any
    // other the user makes.
    const mode_t mask = umask(0);
    umask(mask);
    static_cast<void>(fchmod(descriptor_, 0666 & ~mask));
}

output_file::~output_file()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    if (created_ && !committed_) {
        unlink(temporary_.c_str());
    }
}

bool output_file::write(std::span<const std::uint8_t> bytes)
{
    while (error_ == 0 && !bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return error_ == 0;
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
