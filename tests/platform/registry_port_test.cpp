// The Registry port's behaviour, checked against every implementation: the in-memory one the
// station's tests use, the registry the station runs on (the hive file on POSIX, the real
// registry on Windows, each test in a scratch key of its own) and the hive in memory that the
// settings tool loads from. Whatever the settings code relies on must hold for all of them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/hive_registry.h"
#include "testing/memory_registry.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win_registry.h"
#include "support/scratch_registry_key.h"
#else
#include "platform/posix/hive_file_registry.h"
#include "support/temp_dir.h"
#endif

namespace vistaro {

// It stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, which searches the namespace of the argument's type and does not follow the implicit
// using-directive into an unnamed namespace there.
static void PrintTo(RegStatus status, std::ostream* out) { *out << ToString(status); }
// Printing the number lets a kind without a name show up in a failure too: the odd kind 0x1234
// below prints as "type 4660".
static void PrintTo(RegType type, std::ostream* out) {
    *out << "type " << static_cast<std::uint32_t>(type);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// A plain literal converts to a string_view that stops at its first NUL, so B("abc") is three
// bytes with no terminator. Callers that want the NUL in the data pass a string_view with an
// explicit length.
Bytes B(std::string_view text) { return {text.begin(), text.end()}; }

// One implementation under test, with a way to start a new session on the same store.
class Store {
public:
    virtual ~Store() = default;
    // The reference may not outlive a Reopen, since most stores destroy the old registry there.
    // Tests therefore ask for it afresh for each call, and do not carry handles from one session
    // into the next.
    virtual Registry& registry() = 0;
    // A new session on the same store, as the station's next start would see it.
    virtual void Reopen() = 0;
};

class MemoryStore final : public Store {
public:
    Registry& registry() override { return registry_; }
    // The one registry lives as long as the store, so its values are still there for the "next
    // session" without any work. For this store, tests that reopen check plain retention, not
    // saving and loading.
    void Reopen() override {}

private:
    MemoryRegistry registry_;
};

#ifdef _WIN32
class WindowsStore final : public Store {
public:
    WindowsStore() { Reopen(); }
    Registry& registry() override { return *registry_; }
    void Reopen() override {
        // The old session must end before the new one starts. Assigning the result of make_unique
        // alone would build the new registry while the old one was still alive.
        registry_.reset();
        registry_ = std::make_unique<WinRegistry>(HKEY_CURRENT_USER, scratch_.path());
    }

private:
    // Declared before registry_, so it is destroyed after it: the registry lets go of the key
    // before the scratch key itself goes away.
    test::ScratchRegistryKey scratch_;
    std::unique_ptr<WinRegistry> registry_;
};
#else
class HiveFileStore final : public Store {
public:
    HiveFileStore() { Reopen(); }
    ~HiveFileStore() override {
        // Ending the session first lets a message reported during the registry's destruction still
        // reach messages_ before the check. The front() below is evaluated only when the
        // expectation fails, that is when the list is not empty.
        registry_.reset();
        // The port's behaviour never involves a fault of the file.
        EXPECT_TRUE(messages_.empty()) << messages_.front();
    }
    Registry& registry() override { return *registry_; }
    void Reopen() override {
        // Destroying the old registry first means that whatever it still writes on its way out is
        // in the file before the new one opens the same path.
        registry_.reset();
        HiveFileOptions options;
        // The text is copied into a string because a string_view does not own what it points to.
        // Capturing this is sound because the store stays at one address behind the fixture's
        // unique_ptr and outlives the registry that holds the sink.
        options.error_sink = [this](std::string_view message) { messages_.emplace_back(message); };
        registry_ = std::make_unique<HiveFileRegistry>(dir_.path() + "/registry.reg", options);
    }

private:
    // The order of these members matters: the registry is destroyed first, then the messages its
    // sink writes to, and last the directory that holds its file.
    test::TempDir dir_{"vistaro-reg"};
    std::vector<std::string> messages_;
    std::unique_ptr<HiveFileRegistry> registry_;
};
#endif

// The settings tool's in-memory view of a hive: a new session starts from what the last one
// left, as a session on the file would.
class HiveMemoryStore final : public Store {
public:
    Registry& registry() override { return *registry_; }
    void Reopen() override {
        // The hive is taken into a local object first, because the assignment below destroys the
        // registry it came from.
        Hive hive = registry_->hive();
        registry_ = std::make_unique<HiveRegistry>(std::move(hive));
    }

private:
    // Starting from an empty hive here means registry_ is set from construction on, so Reopen can
    // dereference it without a check.
    std::unique_ptr<HiveRegistry> registry_ = std::make_unique<HiveRegistry>(Hive{});
};

struct Implementation {
    const char* name;
    // A factory rather than a store, because the parameter is shared by all the tests of one
    // implementation while each test needs an empty store of its own.
    std::function<std::unique_ptr<Store>()> make;
    // The port folds ASCII letters only; the real registry folds every letter it knows.
    bool foldsEveryLetter = false;
};
void PrintTo(const Implementation& implementation, std::ostream* out) {
    *out << implementation.name;
}

class RegistryPortTest : public testing::TestWithParam<Implementation> {
protected:
    // GoogleTest makes a new fixture for each test, so each one gets a new store here and sees no
    // values left by another.
    void SetUp() override { store_ = GetParam().make(); }
    Registry& registry() { return store_->registry(); }

    // Creates the key if it is not there yet and otherwise opens the existing one, which is how
    // the tests get back to their values after a Reopen. The checks are EXPECT and not ASSERT
    // because GoogleTest's fatal assertions work only in functions that return void.
    RegKey Open(std::string_view path) {
        RegKey key = kNoRegKey;
        EXPECT_EQ(registry().CreateKey(path, key), RegStatus::Ok) << path;
        EXPECT_NE(key, kNoRegKey);
        return key;
    }
    void Close(RegKey key) { EXPECT_EQ(registry().CloseKey(key), RegStatus::Ok); }

    // The whole value: its kind and data, read through a buffer of exactly the right size.
    std::pair<RegType, Bytes> Read(RegKey key, std::string_view name) {
        // The empty buffer asks for the size. A value with data answers MoreData, while one of
        // zero bytes already fits and answers Ok, so both count as found. For "None" with its NUL
        // the first call gives MoreData and 5, and the second fills a five-byte buffer.
        const RegValueInfo size = registry().QueryValue(key, name, {});
        if (size.status != RegStatus::Ok && size.status != RegStatus::MoreData) {
            ADD_FAILURE() << "no value " << name << ": " << ToString(size.status);
            return {};
        }
        Bytes data(size.size);
        const RegValueInfo info = registry().QueryValue(key, name, data);
        EXPECT_EQ(info.status, RegStatus::Ok);
        EXPECT_EQ(info.size, data.size());
        return {info.type, data};
    }

    std::unique_ptr<Store> store_;
};

constexpr std::string_view kVistaro = "Software\\Vistaro";

TEST_P(RegistryPortTest, EveryKindSurvivesCloseAndReopen) {
    struct Case {
        const char* name;
        RegType type;
        Bytes data;
    };
    // The data must come back byte for byte, with nothing normalised: text without a terminator
    // stays at three bytes, a Dword of two bytes is not padded to four, and a kind without a name
    // keeps its number. The value with the empty name is stored like the others.
    const std::vector<Case> cases = {
        {"PassWord", RegType::Sz, B(std::string_view("None\0", 5))},
        {"Operator", RegType::Sz, B(std::string_view("Zo\xc3\xab\0", 5))},
        {"No NUL", RegType::Sz, B("abc")},
        {"Two lines", RegType::Sz, B(std::string_view("a\r\nb\0", 5))},
        {"Empty text", RegType::Sz, {}},
        {"Archive", RegType::ExpandSz, B(std::string_view("%TMP%\0", 6))},
        {"Pages", RegType::MultiSz, B(std::string_view("Adjust\0Crop\0\0", 13))},
        {"CropWidth", RegType::Dword, {0xe0, 0x01, 0, 0}},
        {"Short number", RegType::Dword, {7, 0}},
        {"Counter", RegType::Qword, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Calibration", RegType::Binary, Bytes(300, 0x5a)},
        {"Empty binary", RegType::Binary, {}},
        {"Nothing", RegType::None, {}},
        {"Odd kind", static_cast<RegType>(0x1234), {0, 0xff}},
        {"", RegType::Sz, B(std::string_view("default\0", 8))},
        {"Quote \" and \\ in name", RegType::Dword, {1, 0, 0, 0}},
    };
    const RegKey key = Open(kVistaro);
    for (const Case& c : cases) {
        EXPECT_EQ(registry().SetValue(key, c.name, c.type, c.data), RegStatus::Ok) << c.name;
    }
    // The handle belongs to this session, so it is closed before the store is reopened.
    Close(key);
    store_->Reopen();

    const RegKey again = Open(kVistaro);
    for (const Case& c : cases) {
        const auto [type, data] = Read(again, c.name);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    Close(again);
}

TEST_P(RegistryPortTest, QueryTellsMissingFromTooLargeForTheBuffer) {
    const RegKey key = Open(kVistaro);
    ASSERT_EQ(registry().SetString(key, "PassWord", "None"), RegStatus::Ok);
    ASSERT_EQ(registry().SetValue(key, "Empty", RegType::Binary, {}), RegStatus::Ok);

    std::array<std::uint8_t, 255> buffer;
    // The filler makes a write visible: had the short query below copied even one byte, buffer[0]
    // would be 'N' instead of 0xcc.
    buffer.fill(0xcc);
    RegValueInfo info = registry().QueryValue(key, "Missing", buffer);
    EXPECT_EQ(info.status, RegStatus::NotFound);

    // Four bytes for a five-byte text: too small, the size needed, the buffer left alone.
    info = registry().QueryValue(key, "PassWord", std::span(buffer).first(4));
    EXPECT_EQ(info.status, RegStatus::MoreData);
    EXPECT_EQ(info.type, RegType::Sz);
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(buffer[0], 0xcc);

    // An empty buffer is the way to ask for the size alone, and the answer is still MoreData
    // because five bytes do not fit in none.
    info = registry().QueryValue(key, "PassWord", {});
    EXPECT_EQ(info.status, RegStatus::MoreData);
    EXPECT_EQ(info.size, 5u);

    // An exact fit is enough, and with all 255 bytes on offer the reported size is still that of
    // the data, not of the buffer.
    for (const std::size_t size : {std::size_t{5}, buffer.size()}) {
        info = registry().QueryValue(key, "PassWord", std::span(buffer).first(size));
        EXPECT_EQ(info.status, RegStatus::Ok);
        EXPECT_EQ(info.type, RegType::Sz);
        EXPECT_EQ(info.size, 5u);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), std::string("None\0", 5));
    }

    // Zero bytes fit in an empty buffer, so this is Ok and not MoreData. Read() depends on the
    // difference.
    info = registry().QueryValue(key, "Empty", {});
    EXPECT_EQ(info.status, RegStatus::Ok);
    EXPECT_EQ(info.size, 0u);
    Close(key);

    // A value of one camera type's key is missing in the other's.
    const RegKey other = Open("Software\\VistaroC");
    EXPECT_EQ(registry().QueryValue(other, "PassWord", buffer).status, RegStatus::NotFound);
    Close(other);
}

TEST_P(RegistryPortTest, NamesAndPathsIgnoreAsciiCase) {
    const RegKey key = Open(kVistaro);
    ASSERT_EQ(registry().SetDword(key, "CropWidth", 480), RegStatus::Ok);
    ASSERT_EQ(registry().SetDword(key, "CROPWIDTH", 624), RegStatus::Ok);  // the same value
    // Beyond ASCII it depends on the store: "Ä" and "ä" are two values or one.
    ASSERT_EQ(registry().SetDword(key, "\xc3\x84", 1), RegStatus::Ok);
    ASSERT_EQ(registry().SetDword(key, "\xc3\xa4", 2), RegStatus::Ok);
    Close(key);
    store_->Reopen();

    const RegKey same = Open("SOFTWARE\\vistaro");
    // 624 is 0x270, stored low byte first as 70 02 00 00. The 480 written first is gone, since the
    // second spelling replaced the same value.
    EXPECT_EQ(Read(same, "cropwidth").second, (Bytes{0x70, 0x02, 0, 0}));
    // The capital was written first with 1, the small letter then with 2. A store that folds both
    // has one value, which holds the later 2; one that folds ASCII alone still has the 1 under the
    // capital.
    const std::uint8_t upper = GetParam().foldsEveryLetter ? 2 : 1;
    EXPECT_EQ(Read(same, "\xc3\x84").second, (Bytes{upper, 0, 0, 0}));
    EXPECT_EQ(Read(same, "\xc3\xa4").second, (Bytes{2, 0, 0, 0}));
    Close(same);
}

TEST_P(RegistryPortTest, KeysKeepTheirValuesApart) {
    // The paths are chosen to be easy to confuse: the second merely begins with the first, the
    // third is a subkey of it, and the last contains spaces.
    const std::vector<std::string> paths = {"Software\\Vistaro", "Software\\VistaroC",
                                            "Software\\Vistaro\\Sub",
                                            "Software\\Tarrow Corvel Zoom UM"};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const RegKey key = Open(paths[i]);
        // Each key gets its own index under the same name, so a mix-up shows as another key's
        // number when they are read back.
        ASSERT_EQ(registry().SetDword(key, "Which", static_cast<std::uint32_t>(i)), RegStatus::Ok);
        Close(key);
    }
    store_->Reopen();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const RegKey key = Open(paths[i]);
        EXPECT_EQ(Read(key, "Which").second, (Bytes{static_cast<std::uint8_t>(i), 0, 0, 0}));
        Close(key);
    }
}

TEST_P(RegistryPortTest, ChangesAreSeenAtOnceAndMayChangeKind) {
    const RegKey key = Open(kVistaro);
    // A second handle on the same key, open at the same time. A change made through either must
    // show through the other without a close or a reopen.
    const RegKey second = Open(kVistaro);
    ASSERT_EQ(registry().SetString(key, "Lock Zoom", "yes"), RegStatus::Ok);
    EXPECT_EQ(Read(second, "Lock Zoom"),
              std::make_pair(RegType::Sz, B(std::string_view("yes\0", 4))));
    // The write replaces the kind along with the data: four bytes of text become a four-byte
    // number, and the different spelling still meets the same value.
    ASSERT_EQ(registry().SetDword(second, "lock zoom", 1), RegStatus::Ok);
    EXPECT_EQ(Read(key, "Lock Zoom"), std::make_pair(RegType::Dword, Bytes{1, 0, 0, 0}));
    Close(key);
    Close(second);
}

TEST_P(RegistryPortTest, TypedSettersStoreWhatTheOriginalStores) {
    const RegKey key = Open(kVistaro);
    ASSERT_EQ(registry().SetString(key, "Path", "C:\\"), RegStatus::Ok);
    ASSERT_EQ(registry().SetDword(key, "Top", 0xfffffffb), RegStatus::Ok);  // -5
    ASSERT_EQ(registry().SetDword(key, "Zoom Position", 0x12345678), RegStatus::Ok);
    // SetString adds the terminating NUL itself: the three characters of the path are stored as
    // four bytes.
    EXPECT_EQ(Read(key, "Path"), std::make_pair(RegType::Sz, B(std::string_view("C:\\\0", 4))));
    EXPECT_EQ(Read(key, "Top"), std::make_pair(RegType::Dword, Bytes{0xfb, 0xff, 0xff, 0xff}));
    // Numbers are stored low byte first, so 0x12345678 reads back as 78 56 34 12.
    EXPECT_EQ(Read(key, "Zoom Position"),
              std::make_pair(RegType::Dword, Bytes{0x78, 0x56, 0x34, 0x12}));
    Close(key);
}

TEST_P(RegistryPortTest, RefusesMalformedArguments) {
    // An empty path, a backslash at either end and a doubled one each leave a component empty. The
    // last two hold a control character and a byte that cannot occur in UTF-8.
    for (const std::string_view path :
         {"", "\\Software", "Software\\", "Software\\\\Vistaro", "Soft\nware", "Soft\xffware"}) {
        // Starting from a value other than kNoRegKey shows that a refused call resets the handle,
        // so a caller cannot go on with a stale one.
        RegKey key = RegKey{99};
        EXPECT_EQ(registry().CreateKey(path, key), RegStatus::InvalidArgument) << path;
        EXPECT_EQ(key, kNoRegKey);
    }
    const RegKey key = Open(kVistaro);
    const Bytes not_utf8 = {'a', 0xff, 0};
    // The name with a NUL needs its explicit length, or it would be cut to the valid name "nul".
    // The last is the lead byte of a two-byte UTF-8 sequence without its second byte.
    const std::string_view names[] = {"a\nb", "tab\there", std::string_view("nul\0", 4), "\xc3"};
    for (const std::string_view name : names) {
        EXPECT_EQ(registry().SetDword(key, name, 1), RegStatus::InvalidArgument);
    }
    for (const RegType type : {RegType::Sz, RegType::ExpandSz, RegType::MultiSz}) {
        EXPECT_EQ(registry().SetValue(key, "Text", type, not_utf8), RegStatus::InvalidArgument);
    }
    // The three refused writes left nothing behind, not even an empty value.
    EXPECT_EQ(registry().QueryValue(key, "Text", {}).status, RegStatus::NotFound);
    // Bytes of any other kind are not text.
    EXPECT_EQ(registry().SetValue(key, "Raw", RegType::Binary, not_utf8), RegStatus::Ok);
    Close(key);
}

TEST_P(RegistryPortTest, ClosedOrUnknownHandlesAreInvalid) {
    const RegKey key = Open(kVistaro);
    Close(key);
    std::array<std::uint8_t, 4> buffer{};
    // A handle already closed, the null handle and a number this test was not given by CreateKey
    // must all be told apart from an open key. Closing twice is reported as an error, not ignored.
    for (const RegKey bad : {key, kNoRegKey, RegKey{12345}}) {
        EXPECT_EQ(registry().QueryValue(bad, "x", buffer).status, RegStatus::InvalidHandle);
        EXPECT_EQ(registry().SetDword(bad, "x", 1), RegStatus::InvalidHandle);
        EXPECT_EQ(registry().CloseKey(bad), RegStatus::InvalidHandle);
    }
}

TEST_P(RegistryPortTest, ScopedKeyClosesAndSavesAtTheEndOfItsScope) {
    {
        ScopedRegKey key(registry(), "Software\\Tarrow Corvel Zoom UM");
        ASSERT_EQ(key.status(), RegStatus::Ok);
        ASSERT_EQ(registry().SetDword(key.get(), "RestartDriver", 1), RegStatus::Ok);
    }
    store_->Reopen();
    ScopedRegKey key(registry(), "Software\\Tarrow Corvel Zoom UM");
    EXPECT_EQ(Read(key.get(), "RestartDriver").second, (Bytes{1, 0, 0, 0}));
    // Closing by hand returns the status that the destructor has no way to hand back. Afterwards
    // the object holds no open key, so a second Close reports InvalidHandle.
    EXPECT_EQ(key.Close(), RegStatus::Ok);
    EXPECT_FALSE(key.is_open());
    EXPECT_EQ(key.Close(), RegStatus::InvalidHandle);

    // The constructor has no return value, so a failed open is kept in status(), which callers
    // check before they use the handle.
    const ScopedRegKey bad(registry(), "");
    EXPECT_EQ(bad.status(), RegStatus::InvalidArgument);
    EXPECT_FALSE(bad.is_open());
}

// The names given here become the suffix of each test's name, so they must be unique and, as
// GoogleTest requires, made of letters, digits or underscores. An implementation added to this
// list runs through every RegistryPortTest above.
INSTANTIATE_TEST_SUITE_P(
    Implementations, RegistryPortTest,
    testing::Values(
        Implementation{"Memory", [] { return std::make_unique<MemoryStore>(); }},
#ifdef _WIN32
        Implementation{"Windows", [] { return std::make_unique<WindowsStore>(); }, true},
#else
        Implementation{"HiveFile", [] { return std::make_unique<HiveFileStore>(); }},
#endif
        Implementation{"HiveMemory", [] { return std::make_unique<HiveMemoryStore>(); }}),
    [](const testing::TestParamInfo<Implementation>& param) { return param.param.name; });

// --- the in-memory registry's test side ---

TEST(MemoryRegistryTest, PrefilledValuesAreWhatThePortReads) {
    MemoryRegistry registry;
    // Put and PutString fill the store by path, without a handle. PutString adds the NUL, which is
    // why the port reads seven bytes for a six-letter word.
    registry.PutString("Software\\Vistaro", "PassWord", "secret");
    registry.Put("Software\\Vistaro", "CropWidth", RegType::Dword, Bytes{1, 2});  // too short
    RegKey key;
    ASSERT_EQ(registry.CreateKey("software\\vistaro", key), RegStatus::Ok);
    std::array<std::uint8_t, 255> buffer{};
    RegValueInfo info = registry.QueryValue(key, "PassWord", buffer);
    EXPECT_EQ(info.status, RegStatus::Ok);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + info.size), std::string("secret\0", 7));
    info = registry.QueryValue(key, "CropWidth", buffer);
    EXPECT_EQ(info.size, 2u);

    ASSERT_EQ(registry.SetDword(key, "cropwidth", 480), RegStatus::Ok);
    EXPECT_EQ(registry.Dword("Software\\Vistaro", "CropWidth"), 480u);
    EXPECT_EQ(registry.String("Software\\Vistaro", "PassWord"), "secret");
    // Asking for a number where text is stored gives no value rather than a conversion of the
    // bytes.
    EXPECT_EQ(registry.Dword("Software\\Vistaro", "PassWord"), std::nullopt);
    ASSERT_EQ(registry.Keys().size(), 1u);
    EXPECT_EQ(registry.Keys()[0].path, "Software\\Vistaro");  // the first spelling
    // Values keep the order in which they were first put, and their first spelling too: writing
    // "cropwidth" changed the data but not the name.
    EXPECT_EQ(registry.Keys()[0].values[1].name, "CropWidth");
    EXPECT_EQ(registry.OpenKeyCount(), 1u);
    EXPECT_EQ(registry.CloseKey(key), RegStatus::Ok);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

TEST(MemoryRegistryTest, RecordsEveryCallInOrder) {
    MemoryRegistry registry;
    RegKey key;
    ASSERT_EQ(registry.CreateKey("Software\\Vistaro", key), RegStatus::Ok);
    std::array<std::uint8_t, 4> buffer{};
    // The result is dropped on purpose; the call is here to show that a failed lookup is recorded
    // too, with its status.
    static_cast<void>(registry.QueryValue(key, "Brightness", buffer));
    ASSERT_EQ(registry.SetDword(key, "Brightness", 124), RegStatus::Ok);
    ASSERT_EQ(registry.CloseKey(key), RegStatus::Ok);
    ASSERT_EQ(registry.Flush(), RegStatus::Ok);

    using Op = MemoryRegistry::Op;
    const auto& calls = registry.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].op, Op::CreateKey);
    EXPECT_EQ(calls[1].op, Op::QueryValue);
    EXPECT_EQ(calls[1].name, "Brightness");
    EXPECT_EQ(calls[1].status, RegStatus::NotFound);
    // SetDword appears as the SetValue it amounts to, with the kind and the four bytes filled in.
    // The record names the key by its path, so it can still be read after the handle is closed.
    EXPECT_EQ(calls[2].op, Op::SetValue);
    EXPECT_EQ(calls[2].key, "Software\\Vistaro");
    EXPECT_EQ(calls[2].type, RegType::Dword);
    EXPECT_EQ(calls[2].data, (Bytes{124, 0, 0, 0}));
    EXPECT_EQ(calls[3].op, Op::CloseKey);
    EXPECT_EQ(calls[4].op, Op::Flush);
}

TEST(MemoryRegistryTest, FailsOnRequestLikeAnUnreachableStore) {
    MemoryRegistry registry;
    registry.FailCreateKey(true);
    RegKey key = RegKey{7};
    EXPECT_EQ(registry.CreateKey("Software\\Vistaro", key), RegStatus::IoError);
    EXPECT_EQ(key, kNoRegKey);
    // The refused call left no empty key behind in the store.
    EXPECT_EQ(registry.FindKey("Software\\Vistaro"), nullptr);

    registry.FailCreateKey(false);
    registry.FailFlush(true);
    ASSERT_EQ(registry.CreateKey("Software\\Vistaro", key), RegStatus::Ok);
    ASSERT_EQ(registry.SetDword(key, "Top", 2), RegStatus::Ok);
    // Closing a key includes a flush, so a failing flush surfaces here although the test does not
    // call Flush itself. The handle is used up even so, and the value stays readable in memory.
    EXPECT_EQ(registry.CloseKey(key), RegStatus::IoError);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);  // closed all the same
    EXPECT_EQ(registry.Dword("Software\\Vistaro", "Top"), 2u);
}

}  // namespace
}  // namespace vistaro
