#pragma once

// crcwords' exit statuses, and where its results and messages go.

#include <ostream>
#include <string>
#include <string_view>

// The exit statuses.
constexpr int success = 0;
constexpr int file_failed = 1;
constexpr int usage_failed = 2;

constexpr std::string_view program_name = "crcwords";

// Standard output for results, standard error for messages.
class reporter {
public:
    reporter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    std::ostream& out() { return out_; }

    // An empty name is quoted, so that the message still shows it.
    void error(std::string_view name, std::string_view reason)
    {
        err_ << program_name << ": " << (name.empty() ? "''" : name) << ": " << reason << '\n';
    }

    void message(std::string_view text) { err_ << program_name << ": " << text << '\n'; }

    // A line of progress on a terminal, written over the one before, and
    // its blanking at the end; each as one write, flushed.
    void progress(std::string_view line)
    {
        err_ << '\r' << program_name << ": " << line << std::flush;
    }
    void clear_progress(std::size_t length)
    {
        err_ << '\r' << std::string(length + program_name.size() + 2, ' ') << '\r' << std::flush;
    }

    int usage_error(std::string_view message)
    {
        err_ << program_name << ": " << message << "\nTry 'crcwords --help' for more information.\n";
        return usage_failed;
    }

    // The exit status, made 1 when the output was lost.
    int finish(int status)
    {
        out_.flush();
        if (!out_.good()) {
            err_ << program_name << ": cannot write to standard output\n";
            return file_failed;
        }
        return status;
    }

private:
    std::ostream& out_;
    std::ostream& err_;
};
