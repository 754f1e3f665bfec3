/*
 * Carries out the commands that read or change the settings, each from start to exit status. Show
 * and Export work on contents that ReadSettings hands over; Import checks the file first and
 * leaves the change to ImportSettings, then turns its outcome into a message and a status.
 * SetPassword and ClearPassword let a SettingsRecord make the stored form and share WritePassword
 * for the one value they write. Results go to standard output, while complaints and prompts go to
 * standard error. Error numbers are saved before any call that could replace them.
 */
#include "settings_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "settings/hive_registry.h"
#include "settings/password_hash.h"
#include "settings/registry_hive.h"
#include "settings/settings_store.h"
#include "settings_import.h"
#include "settings_system.h"

namespace vistaro::tool {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The value that holds the password, under the same name for load and save.
constexpr std::string_view kPasswordValue = "PassWord";

// Takes the number as a parameter so that a caller can save errno first. The text is copied into a
// string because a later strerror may overwrite its buffer.
std::string ErrnoText(int error) { return std::strerror(error); }

std::span<const std::uint8_t> AsSpan(const Bytes& bytes) { return bytes; }

// Control characters would break the one line per value; everything else is shown as it is.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass the test
        // for being below 0x20. As unsigned values they stay at 0x80 or above and are kept.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // An escape is four characters and the terminating zero, which fits: a tab becomes
            // \x09. Quotes and backslashes are not escaped, so the text is for reading and not for
            // parsing back.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string ValueText(const SettingSpec& spec, const SettingsRecord& record) {
    // The spec holds a pointer to a record member in a variant. The lambda is compiled once for
    // each member type, and the if constexpr keeps the string code away from the numbers.
    return std::visit(
        [&](auto SettingsRecord::*member) -> std::string {
            const auto& value = record.*member;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                // Shows whether there is a password, never the stored hash. The comparison sits in
                // the string branch because only there do both member pointers have the same type.
                if (member == &SettingsRecord::m_PassWord) {
                    return record.HasPassword() ? "(set)" : "(none)";
                }
                return Quoted(value);
            } else {
                // Widened so that the 8-bit members print as numbers, with their own sign.
                return std::to_string(static_cast<long long>(value));
            }
        },
        spec.member);
}

std::optional<std::string> AskHidden(const char* prompt) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    std::optional<std::string> line = ReadHiddenLine();
    // The Enter typed by the user is not echoed either, so the line has to be ended here. An input
    // that ended without a line is passed on as nothing.
    std::fputs("\n", stderr);
    return line;
}

// Overwrites a password that is no longer needed.
void Forget(std::string& secret) { WipeSecret(secret); }

// Expects the value in its stored form, a hash or the record's form for no password; it does not
// hash. The registry object is declared before the key, so it is destroyed after it.
int WritePassword(const std::string& hive, std::uint8_t cameraType, const std::string& stored) {
    const std::unique_ptr<Registry> settings = OpenSettingsRegistry(hive);
    Registry& registry = *settings;
    ScopedRegKey key(registry, SettingsKeyPath(cameraType));
    if (!key.is_open()) {
        Complain(hive + ": cannot open " + std::string(SettingsKeyPath(cameraType)) + ": " +
                 ToString(key.status()));
        return kExitFailed;
    }
    const RegStatus set = registry.SetString(key.get(), kPasswordValue, stored);
    // Closed by hand because a destructor could not report the status, and a failed close counts
    // as a password not saved. The close is done even when the write failed, and the write's
    // status is then the one reported.
    const RegStatus closed = key.Close();
    if (set != RegStatus::Ok || closed != RegStatus::Ok) {
        Complain(hive +
                 ": the password was not saved: " + ToString(set != RegStatus::Ok ? set : closed));
        return kExitFailed;
    }
    NoteRunningStation(hive);
    return kExitOk;
}

}  // namespace

// The name "-" means standard input. `reason` is filled for both Missing and Failed, and `bytes`
// may hold the part read before a failure, so use it only after Ok.
FileRead ReadWholeFile(const std::string& path, Bytes& bytes, std::string& reason) {
    bytes.clear();
    std::FILE* in = path == "-" ? stdin : OpenFile(path, "rb");
    if (in == nullptr) {
        reason = ErrnoText(errno);
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    }
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread answers 0 at the end of the file as well as on an error; only ferror tells them apart.
    // The error number is taken before fclose, which may change it.
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    if (in != stdin) std::fclose(in);
    if (failed) {
        reason = ErrnoText(error);
        return FileRead::Failed;
    }
    return FileRead::Ok;
}

// Answers nothing only when the input ends before any character. An empty line gives an empty
// string, "abc" without a line end gives "abc", and "abc\r\n" gives "abc", since on Windows
// standard input is binary and keeps the carriage return.
std::optional<std::string> ReadLine(std::FILE* in) {
    std::string line;
    // An int and not a char, so that EOF stays distinct from the byte 0xFF.
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void Complain(const std::string& message) {
    std::fprintf(stderr, "vistaro-settings: %s\n", message.c_str());
}

int Show(const std::string& hive, std::uint8_t cameraType) {
    int status = kExitOk;
    std::optional<Hive> contents = ReadSettings(hive, status);
    if (!contents) return status;
    // A copy in memory: the load may write its defaults back without touching the file.
    HiveRegistry copy(std::move(*contents));
    SettingsRecord record;
    // No window, so no screen: only the lower bounds of "Top" and "Left" apply.
    const SettingsLoadReport report =
        LoadSettingsRecord(copy, cameraType, DefaultsFolder(), record, SettingsLoadHooks{});
    std::string out;
    // The index serves twice: bit i of report.defaulted belongs to entry i of LoadedSettings(), so
    // the two must keep the same order.
    for (std::size_t i = 0; i < LoadedSettings().size(); ++i) {
        const SettingSpec& spec = LoadedSettings()[i];
        out += std::string(spec.name) + " = " + ValueText(spec, record);
        if (report.defaulted.test(i)) out += " (default)";
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Output is buffered, so an error such as a full disk may first show at the flush.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int Export(const std::string& hive, const std::string& file) {
    int status = kExitOk;
    // Read before the output is opened: "wb" empties an existing file, and an unreadable hive must
    // not cost the user an earlier export.
    std::optional<Hive> contents = ReadSettings(hive, status);
    if (!contents) return status;
    const std::string text = ExportText(*contents);
    std::FILE* out = file == "-" ? stdout : OpenFile(file, "wb");
    if (out == nullptr) {
        Complain(file + ": " + ErrnoText(errno));
        return kExitCantCreate;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int error = errno;
    // Runs even after a short write, so the file is closed in either case. Buffered bytes may only
    // reach the disk here, which is why a failed close counts as a failed export; standard output
    // is flushed but left open.
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        // After a failed write the saved number is the right one, as the close may have changed
        // errno. If only the close failed, errno is.
        Complain(file + ": " + ErrnoText(written ? errno : error));
        return kExitCantCreate;
    }
    return kExitOk;
}

int Import(const std::string& hive, const std::string& file) {
    Bytes bytes;
    std::string reason;
    if (ReadWholeFile(file, bytes, reason) != FileRead::Ok) {
        Complain(file + ": " + reason);
        return kExitNoInput;
    }
    // The whole file is read and checked before the hive is even opened.
    HiveError error;
    // Only the verdict is used; the parsed hive is dropped, and ImportSettings gets the raw bytes
    // again.
    if (!ParseHive(AsSpan(bytes), error)) {
        Complain(file + ": " + error.ToString() + "; nothing imported");
        return kExitDataError;
    }

    const ImportResult result = ImportSettings(
        hive, AsSpan(bytes), [](const std::string& password) { return HashPassword(password); });
    const ImportPlan& plan = result.plan;
    switch (result.outcome) {
        case ImportOutcome::Unreadable:
        // These two are faults of the file, so they answer 65; a failed hash or save is not and
        // answers 1.
        case ImportOutcome::Refused:
            Complain(file + ": " + result.problem + "; nothing imported");
            return kExitDataError;
        case ImportOutcome::HashFailed:
            Complain(file + ": a password could not be hashed (out of memory?); nothing imported");
            return kExitFailed;
        case ImportOutcome::NothingToChange:
            std::printf("%s: nothing to change in %s\n", file.c_str(), hive.c_str());
            return kExitOk;
        case ImportOutcome::NotSaved: {
            std::string message = hive + ": the import was not saved: " + ToString(result.saved);
            // `restored` has three states: Ok, another status when putting the keys back failed,
            // and empty, for which the message says nothing about the keys.
            if (result.restored == RegStatus::Ok) {
                message += "; the keys are as they were before";
            } else if (result.restored) {
                message += "; putting the keys back as they were failed too: " +
                           std::string(ToString(*result.restored));
            }
            Complain(message);
            return kExitFailed;
        }
        case ImportOutcome::Imported: break;
    }
    // The counts follow DiffHives. A new key with two values counts as two values set and one key
    // created, while a deleted key counts once and its values are not listed as deleted.
    std::printf(
        "%s: imported into %s (values set: %zu, keys created: %zu, values deleted: %zu, "
        "keys deleted: %zu%s)\n",
        file.c_str(), hive.c_str(), plan.setValues.size(), plan.newKeys.size(),
        plan.deletedValues.size(), plan.deletedKeys.size(),
        result.hashed == 0 ? "" : "; a clear password was stored as its hash");
    return kExitOk;
}

int SetPassword(const std::string& hive, std::uint8_t cameraType, PasswordSource source) {
    std::string password;
    if (source.fromStdin) {
        std::optional<std::string> line = ReadLine(stdin);
        if (!line) {
            Complain("no password on standard input; nothing changed");
            return kExitDataError;
        }
        password = std::move(*line);
    } else {
        // Tested before the first prompt, so a script that forgot --stdin gets an error at once
        // and its input is not taken for a typed password.
        if (!StandardInputIsTerminal()) {
            Complain("standard input is not a terminal to ask on; use --stdin");
            return kExitUsage;
        }
        const std::string prompt =
            "New password for camera type " + std::to_string(cameraType) + ": ";
        std::optional<std::string> first = AskHidden(prompt.c_str());
        std::optional<std::string> second = AskHidden("Type it again: ");
        // Compared before the first entry is moved away below. An entry that could not be read
        // makes the result false, so it ends like two different entries.
        const bool same = first && second && *first == *second;
        if (first) password = std::move(*first);
        if (second) Forget(*second);
        if (!same) {
            Forget(password);
            Complain("the two entries differ; nothing changed");
            return kExitFailed;
        }
    }
    // Holds for both sources, so an empty line on standard input cannot remove the protection by
    // accident.
    if (password.empty()) {
        Complain("an empty password opens the settings to everybody; use 'password clear'");
        return kExitDataError;
    }
    // A scratch record: nothing is loaded into it, and only its password member is written, so the
    // other settings in the hive stay untouched.
    SettingsRecord record;
    const bool hashed = record.SetPassword(password);
    // Stands before the test of the result so that the clear password is wiped whether or not the
    // hashing succeeded.
    Forget(password);
    if (!hashed) {
        Complain("the password could not be hashed (out of memory?); nothing changed");
        return kExitFailed;
    }
    return WritePassword(hive, cameraType, record.m_PassWord);
}

// Writes the record's own form for no password instead of deleting the value, so the record alone
// decides what that form is.
int ClearPassword(const std::string& hive, std::uint8_t cameraType) {
    SettingsRecord record;
    record.ClearPassword();
    return WritePassword(hive, cameraType, record.m_PassWord);
}

}  // namespace vistaro::tool
