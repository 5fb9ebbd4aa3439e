#include "output_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// The errno of a failed call of the Windows API, as the C runtime's calls set it.
int errno_of_last_error()
{
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

}  // namespace

output_file::output_file(const std::string& name) : name_(name)
{
    struct _stat64 existing {};
    if (_stat64(name.c_str(), &existing) == 0 && (existing.st_mode & _S_IFMT) != _S_IFREG) {
        error_ = not_a_regular_file;
        return;
    }
    // Beside the file, so that the rename stays within one volume.
    const std::size_t slash = name.find_last_of("/\\");
    temporary_ = (slash == std::string::npos ? std::string{} : name.substr(0, slash + 1)) + "crcwords-XXXXXX";
    std::vector<char> pattern(temporary_.begin(), temporary_.end());
    pattern.push_back('\0');
    if (_mktemp_s(pattern.data(), pattern.size()) != 0 ||
        _sopen_s(&descriptor_, pattern.data(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                 _S_IREAD | _S_IWRITE) != 0) {
        error_ = errno;
        descriptor_ = -1;
        return;
    }
    temporary_.assign(pattern.data());
    created_ = true;
}

output_file::~output_file()
{
    if (descriptor_ >= 0) {
        _close(descriptor_);
    }
    if (created_ && !committed_) {
        _unlink(temporary_.c_str());
    }
}

bool output_file::write(std::span<const std::uint8_t> bytes)
{
    while (error_ == 0 && !bytes.empty()) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1U << 20U));
        const int written = _write(descriptor_, bytes.data(), chunk);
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
    if (error_ == 0 && _commit(descriptor_) != 0) {
        error_ = errno;
    }
    if (_close(descriptor_) != 0 && error_ == 0) {
        error_ = errno;
    }
    descriptor_ = -1;
    if (error_ == 0 &&
        MoveFileExA(temporary_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error_ = errno_of_last_error();
    }
    committed_ = error_ == 0;
    return committed_;
}
