#include "support/run_program.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/system_error_text.h"
#include "support/win32_handle.h"
#else
extern char** environ;  // NOLINT: POSIX declares it nowhere
#endif

namespace vistaro::test {

namespace {

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// One argument as CommandLineToArgvW reads it back: quoted when it is empty or holds
// white space or a quote; inside quotes, backslashes are literal except before a quote (and
// before the closing quote), where each is doubled and the quote itself escaped.
void AppendQuoted(std::string& line, std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string WindowsCommandLine(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments) {
    // The program's name follows simpler rules (up to the next quote, no escapes), and a path
    // cannot hold a quote: always quoted, so a space in a folder's name is no break.
    std::string line = "\"" + Utf8(program) + "\"";
    for (const std::string& argument : arguments) {
        line += ' ';
        AppendQuoted(line, argument);
    }
    return line;
}

std::filesystem::path BuiltProgram(std::string_view folder, std::string_view name) {
    const char* dir = std::getenv("VISTARO_BINARY_DIR");
    std::string path = dir != nullptr && *dir != '\0' ? dir : VISTARO_BINARY_DIR;
    path += '/';
    path += folder;
    path += '/';
    path += name;
#ifdef _WIN32
    path += ".exe";
#endif
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

#ifdef _WIN32

namespace {

std::string Error(std::string_view what) {
    return std::string(what) + " failed: error " + std::to_string(::GetLastError());
}

// This process's environment with `additions` set over it, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& additions) {
    std::vector<std::wstring> entries;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1)
            entries.emplace_back(entry);
        ::FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : additions) {
        const std::wstring prefix = Widen(name) + L"=";
        // Names are compared without regard to case on Windows.
        std::erase_if(entries, [&](const std::wstring& entry) {
            return entry.size() >= prefix.size() &&
                   ::CompareStringOrdinal(entry.c_str(), static_cast<int>(prefix.size()),
                                          prefix.c_str(), static_cast<int>(prefix.size()),
                                          TRUE) == CSTR_EQUAL;
        });
        entries.push_back(prefix + Widen(value));
    }
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    block += L'\0';
    return block;
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const RunOptions& options) {
    ProgramRun run;
    Handle in = InheritedTemporaryFile(run.err);
    Handle out = InheritedTemporaryFile(run.err);
    Handle err = InheritedTemporaryFile(run.err);
    if (!in.ok() || !out.ok() || !err.ok()) return run;
    DWORD written = 0;
    if (!options.input.empty() &&
        (!::WriteFile(in.get(), options.input.data(), static_cast<DWORD>(options.input.size()),
                      &written, nullptr) ||
         written != options.input.size() ||
         ::SetFilePointer(in.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)) {
        run.err = Error("writing the input");
        return run;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    std::wstring line = Widen(WindowsCommandLine(program, arguments));  // CreateProcessW writes
    std::wstring environment;
    if (!options.environment.empty()) environment = EnvironmentBlock(options.environment);
    PROCESS_INFORMATION process{};
    // The program's path given as such, so nothing is looked up; the handles are inherited.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                          environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                          &process)) {
        run.err = Error("starting " + Utf8(program));
        return run;
    }
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);
    DWORD status = 0;
    if (::WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.hProcess, &status)) {
        run.err = Error("waiting for " + Utf8(program));
        return run;
    }
    run.status = static_cast<int>(status);
    run.out = ReadFromStart(out.get());
    run.err = ReadFromStart(err.get());
    return run;
}

#else  // POSIX

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

struct Pipe {
    Fd read, write;
};

bool MakePipe(Pipe& pipe) {
    int fds[2];
    // Close-on-exec: the child gets only the ends dup2 gives it, so it cannot hold an output
    // open past its own end (and the reader sees the end when the child is gone).
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe.read.Reset(fds[0]);
    pipe.write.Reset(fds[1]);
    return true;
}

std::string Error(std::string_view what, int error) {
    return std::string(what) + ": " + ::strerror(error);
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const RunOptions& options) {
    ProgramRun run;
    Pipe in, out, err;
    if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err)) {
        run.err = Error("pipe", errno);
        return run;
    }

    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argv_text) argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::any_of(
            options.environment.begin(), options.environment.end(), [&](const auto& variable) {
                return text.size() > variable.first.size() && text.starts_with(variable.first) &&
                       text[variable.first.size()] == '=';
            });
        if (!replaced) env_text.emplace_back(text);
    }
    for (const auto& [name, value] : options.environment) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : env_text) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = Error("starting " + program.string(), spawned);
        return run;
    }
    in.read.Close();
    out.write.Close();
    err.write.Close();

    // Feed the input and drain both outputs together: a child that fills one pipe while this
    // process waits on another would otherwise never end.
    std::size_t fed = 0;
    if (options.input.empty()) in.write.Close();
    // Non-blocking, so that a write puts in what fits and the loop goes on reading.
    if (in.write.get() >= 0)
        ::fcntl(in.write.get(), F_SETFL, ::fcntl(in.write.get(), F_GETFL) | O_NONBLOCK);
    // A child that stops reading early must not end this process with SIGPIPE: the signal is
    // held back while feeding, and the write fails with EPIPE instead.
    sigset_t pipe_signal, previous;
    ::sigemptyset(&pipe_signal);
    ::sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    std::array<char, 65536> chunk;
    while (out.read.get() >= 0 || err.read.get() >= 0) {
        std::array<pollfd, 3> watched{{{out.read.get(), POLLIN, 0},
                                       {err.read.get(), POLLIN, 0},
                                       {in.write.get(), POLLOUT, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].revents == 0) continue;
            Fd& fd = i == 0 ? out.read : err.read;
            const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
            if (got > 0)
                (i == 0 ? run.out : run.err).append(chunk.data(), static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                fd.Close();
        }
        if (watched[2].revents != 0) {
            const ssize_t put =
                ::write(in.write.get(), options.input.data() + fed, options.input.size() - fed);
            if (put > 0) fed += static_cast<std::size_t>(put);
            if ((put < 0 && errno != EINTR && errno != EAGAIN) || fed == options.input.size())
                in.write.Close();
        }
    }
    in.write.Close();
    // Swallow a SIGPIPE the writes raised while it was blocked, then restore the mask.
    timespec no_wait{0, 0};
    while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        run.status = 128 + WTERMSIG(raw);
    return run;
}

#endif

}  // namespace vistaro::test
