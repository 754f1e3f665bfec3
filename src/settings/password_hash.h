// The settings password at rest: libsodium's argon2id hash string, never the password itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistaro {

// What "PassWord" holds when no password is set (the empty text means the same).
inline constexpr std::string_view kNoPassword = "None";

// "None" or empty: exact, case-sensitive ("none" is a password like any other).
constexpr bool IsNoPassword(std::string_view stored) {
    return stored.empty() || stored == kNoPassword;
}

// True for an argon2id hash string ("$argon2id$v=19$m=...,t=...,p=...$salt$hash").
bool IsPasswordHash(std::string_view stored);

// The argon2id hash string of `password` with libsodium's interactive limits (a fresh random
// salt each time, about 97 bytes, well inside a settings text). Nothing when libsodium cannot
// start or the memory for the hash is not there.
std::optional<std::string> HashPassword(std::string_view password);

// True when `typed` is the password whose hash is `hash`.
bool VerifyPassword(std::string_view hash, std::string_view typed);

// True when `typed` opens what `stored` ("PassWord" as the settings hold it) guards: anything
// when no password is set; otherwise the password of the hash, byte for byte and case-
// sensitive. Should a clear password have stayed unhashed at load (no memory for the hash),
// the stored text itself, compared in constant time.
bool PasswordMatches(std::string_view stored, std::string_view typed);

// Overwrites the text's bytes, then empties it: a typed password does not stay in memory.
void WipeSecret(std::string& text);

}  // namespace vistaro
