// Windows handles for the tests that run programs: a handle closed when it goes, and the
// temporary files a child process writes its standard output and error to.
#pragma once

#include <string>

namespace vistaro::test {

// A handle of the system's (a process, a thread, a file), closed when it goes. Null and
// INVALID_HANDLE_VALUE are no handle.
class Handle {
public:
    explicit Handle(void* handle = nullptr) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void* get() const { return handle_; }
    bool ok() const;
    void Reset();

private:
    void* handle_;
};

// A temporary file a child inherits as one of its standard handles; it goes away when the last
// handle closes. Files rather than pipes: the child may fill both outputs while it waits for
// nothing, and files never block it, so no reader threads are needed. No handle, with
// `failure` saying why, when it cannot be made.
Handle InheritedTemporaryFile(std::string& failure);

// Everything `file` holds, read from its start.
std::string ReadFromStart(void* file);

}  // namespace vistaro::test
