// A registry held in memory, for tests: the port's behaviour without a file, plus a test side
// that pre-fills values, reads them back, records every call and fails on request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace vistaro {

class MemoryRegistry final : public Registry {
public:
    struct Value {
        std::string name;  // as first written
        RegType type = RegType::None;
        std::vector<std::uint8_t> data;
    };
    struct Key {
        std::string path;           // as first written
        std::vector<Value> values;  // in the order they were first set
    };

    enum class Op : std::uint8_t { CreateKey, QueryValue, SetValue, CloseKey, Flush };
    // One port call as it arrived. `key` is the path the call addressed (for CreateKey the path
    // given; for the others the open key's path, empty for an unknown handle); `type` and
    // `data` are set for SetValue.
    struct Call {
        Op op;
        std::string key;
        std::string name;
        RegType type = RegType::None;
        std::vector<std::uint8_t> data;
        RegStatus status = RegStatus::Ok;
    };

    // --- the port ---
    RegStatus CreateKey(std::string_view path, RegKey& key) override;
    RegValueInfo QueryValue(RegKey key, std::string_view name,
                            std::span<std::uint8_t> data) override;
    RegStatus SetValue(RegKey key, std::string_view name, RegType type,
                       std::span<const std::uint8_t> data) override;
    RegStatus CloseKey(RegKey key) override;
    RegStatus Flush() override;

    // --- the test side: none of these is recorded as a call ---
    // Stores a value as given (no checks), creating the key; paths as for CreateKey.
    void Put(std::string_view path, std::string_view name, RegType type,
             std::span<const std::uint8_t> data);
    void PutString(std::string_view path, std::string_view name, std::string_view text);
    void PutDword(std::string_view path, std::string_view name, std::uint32_t value);
    void PutKey(std::string_view path);

    const Key* FindKey(std::string_view path) const;
    const Value* Find(std::string_view path, std::string_view name) const;
    // The text of a REG_SZ value without its terminating NUL; nullopt when missing or another
    // kind.
    std::optional<std::string> String(std::string_view path, std::string_view name) const;
    // A REG_DWORD value of exactly 4 bytes; nullopt otherwise.
    std::optional<std::uint32_t> Dword(std::string_view path, std::string_view name) const;
    const std::vector<Key>& Keys() const { return keys_; }

    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    std::size_t OpenKeyCount() const { return open_.size(); }

    // While set, CreateKey answers IoError (a store that cannot be reached at all).
    void FailCreateKey(bool fail) { fail_create_ = fail; }
    // While set, CloseKey and Flush answer IoError.
    void FailFlush(bool fail) { fail_flush_ = fail; }

private:
    Key* FindKeyMutable(std::string_view path);
    Key& CreateKeyEntry(std::string_view path);
    static void Store(Key& key, std::string_view name, RegType type,
                      std::span<const std::uint8_t> data);
    const std::string* OpenPath(RegKey key) const;
    RegStatus Record(Call call);

    std::vector<Key> keys_;
    std::map<std::uint32_t, std::string> open_;  // handle -> key path as the caller gave it
    std::uint32_t next_handle_ = 1;
    std::vector<Call> calls_;
    bool fail_create_ = false;
    bool fail_flush_ = false;
};

}  // namespace vistaro
