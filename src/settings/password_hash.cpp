#include "settings/password_hash.h"

#include <sodium.h>

#include <array>

#include "settings/settings_record.h"

namespace vistaro {

namespace {

// libsodium must be started once before use; starting it again is harmless but not free.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool IsPasswordHash(std::string_view stored) {
    constexpr std::string_view kPrefix = crypto_pwhash_argon2id_STRPREFIX;
    // The library verifies only what fits its buffer as a C string; anything else is not ours.
    return stored.size() < crypto_pwhash_STRBYTES && stored.starts_with(kPrefix) &&
           stored.find('\0') == std::string_view::npos;
}

std::optional<std::string> HashPassword(std::string_view password) {
    if (!SodiumReady()) return std::nullopt;
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str_alg(
            out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::nullopt;
    }
    return std::string(out.data());
}

bool VerifyPassword(std::string_view hash, std::string_view typed) {
    if (!SodiumReady() || !IsPasswordHash(hash)) return false;
    const std::string terminated(hash);  // the library reads a C string
    return crypto_pwhash_str_verify(terminated.c_str(), typed.data(), typed.size()) == 0;
}

bool PasswordMatches(std::string_view stored, std::string_view typed) {
    if (IsNoPassword(stored)) return true;
    if (IsPasswordHash(stored)) return VerifyPassword(stored, typed);
    // Only when the hash could not be made at load: the stored text is still the password.
    return SodiumReady() && stored.size() == typed.size() &&
           sodium_memcmp(stored.data(), typed.data(), typed.size()) == 0;
}

void WipeSecret(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

bool SettingsRecord::HasPassword() const { return !IsNoPassword(m_PassWord); }

bool SettingsRecord::CheckPassword(std::string_view typed) const {
    return PasswordMatches(m_PassWord, typed);
}

bool SettingsRecord::SetPassword(std::string_view password) {
    std::optional<std::string> hash = HashPassword(password);
    if (!hash) return false;
    m_PassWord = std::move(*hash);
    return true;
}

void SettingsRecord::ClearPassword() { m_PassWord = kNoPassword; }

}  // namespace vistaro
