#include "output_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// What a failed call of the Windows API means, as the errno the C runtime's
// calls set; an error not in the table is the device's, EIO.
struct system_error_meaning {
    DWORD error;
    int errno_value;  // cppcheck-suppress unusedStructMember ; read through the table's search
};

constexpr std::array<system_error_meaning, 12> system_error_meanings{{
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
}};

int errno_of_last_error()
{
    const auto meaning = std::ranges::find(system_error_meanings, GetLastError(), &system_error_meaning::error);
    return meaning == system_error_meanings.end() ? EIO : meaning->errno_value;
}

// Whether the name holds something other than a regular file, which the
// output would replace: a folder, a link, or a device. A device's reserved
// name (NUL, CON, COM1, and on older systems nul.txt too) stands for the
// device in any folder, as its full path, \\.\NUL, shows. Where the name
// holds nothing, or cannot be looked at, making the temporary file beside
// it or the rename says why the output cannot be written.
bool holds_no_regular_file(const std::string& name)
{
    std::vector<char> full(GetFullPathNameA(name.c_str(), 0, nullptr, nullptr) + 1);
    const DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length > 0 && length < full.size() && std::string_view(full.data(), length).starts_with("\\\\.\\")) {
        return true;
    }
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

// Marks the temporary file to be deleted when its handle is closed, or
// takes the mark back. The system closes a process's handles however it
// ends (Ctrl+C, its console closing, a kill), so a marked file does not
// outlive the run that writes it. Where the file system takes no mark, the
// file is left only by a run cut short, as without one; a mark that cannot
// be taken back removes the file at its close, and the rename then fails,
// so that nothing is written.
void delete_on_close(HANDLE file, bool deleted)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    static_cast<void>(SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition));
}

}  // namespace

output_file::output_file(const std::string& name) : name_(name)
{
    if (holds_no_regular_file(name)) {
        error_ = not_a_regular_file;
        return;
    }
    // Beside the file, so that the rename stays within one volume.
    const std::size_t slash = name.find_last_of("/\\");
    temporary_ = (slash == std::string::npos ? std::string{} : name.substr(0, slash + 1)) + "crcwords-XXXXXX";
    std::vector<char> pattern(temporary_.begin(), temporary_.end());
    pattern.push_back('\0');
    if (_mktemp_s(pattern.data(), pattern.size()) != 0) {
        error_ = errno;
        return;
    }
    const HANDLE file = CreateFileA(pattern.data(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = errno_of_last_error();
        return;
    }
    temporary_.assign(pattern.data());
    created_ = true;
    descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor_ < 0) {
        error_ = errno;
        CloseHandle(file);
        return;
    }
    delete_on_close(file, true);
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

bool output_file::commit()
{
    if (error_ == 0 && _commit(descriptor_) != 0) {
        error_ = errno;
    }
    if (error_ == 0) {
        delete_on_close(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_)), false);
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
