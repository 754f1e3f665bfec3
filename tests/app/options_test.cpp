// The station program's command line: what each option sets, what is refused and why, --help,
// and the log file named by the option or the environment.
#include "app/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace vistaro::app {
namespace {

using ::testing::HasSubstr;

// Each test passes a list of words to Parse, which runs ParseOptions with a map in place of the
// process environment, and then reads the ParseResult: a good command line fills options, a
// refused one leaves it empty and puts the reason in problem. Where options is read, an
// ASSERT_TRUE comes first, because dereferencing it after a refusal would be invalid. The system's
// rules are an argument too, so POSIX and Windows behaviour are both checked on whichever system
// runs the tests. The table-driven tests name the current row in a SCOPED_TRACE, so a failure
// inside the shared loop can be traced to its case.
constexpr std::string_view kQtOptions[] = {"-platform", "--platform"};

// The command line as a POSIX station reads it, whichever system the test runs on; the Windows
// station's rules have cases of their own below.
ParseResult Parse(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                  const SystemRules& rules = kPosixRules) {
    // The lookup answers from the case's own map, so a VISTARO_LOG set in the shell that runs the
    // tests cannot reach a case through it.
    return ParseOptions(
        args,
        [env](std::string_view name) {
            // A name missing from the map reads as an empty string, just like a variable set to
            // nothing. The parser cannot tell the two apart, and the log test below expects the
            // same result for both.
            const auto it = env.find(std::string(name));
            return it == env.end() ? std::string() : it->second;
        },
        kQtOptions, rules);
}

// Pins the defaults under the POSIX rules. The Windows rules start from another device, which has
// its own test below.
TEST(StationOptions, NothingGivenIsTheSimulatedCameraOnItsSideWithTheFullHead) {
    const ParseResult parsed = Parse({});
    ASSERT_TRUE(parsed.options) << parsed.problem;
    const Options& o = *parsed.options;
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.device, "sim");
    EXPECT_EQ(o.simMount, "side");
    EXPECT_EQ(o.registry, "");
    EXPECT_FALSE(o.Unattended());
    EXPECT_EQ(o.log, "");
    // The fault plan answers with a model even when no simulator option is given; --sim-model=none
    // further down is what makes this answer empty.
    EXPECT_EQ(o.faults.ModelAnswer(), std::optional<std::uint16_t>(64));
}

// Rows mix the two spellings of a value, "--name value" and "--name=value", so both stay accepted.
TEST(StationOptions, GoodCommandLines) {
    struct Case {
        std::vector<std::string> args;
        // A function for each row, since each looks at different fields. A row checks just the
        // fields it is about and says nothing of the others.
        std::function<void(const Options&)> check;
    };
    const Case cases[] = {
        {{"--registry", "a.reg", "--screenshot=s.png", "--sim-log", "requests.txt"},
         [](const Options& o) {
             EXPECT_EQ(o.registry, "a.reg");
             EXPECT_EQ(o.screenshot, "s.png");
             EXPECT_EQ(o.simLog, "requests.txt");
         }},
        // A later option overrides an earlier one.
        {{"--registry", "a.reg", "--registry=b.reg"},
         [](const Options& o) { EXPECT_EQ(o.registry, "b.reg"); }},
        // The format follows the name, in any case.
        {{"--capture-to", "/tmp/Photo.JPEG"},
         [](const Options& o) {
             // Naming a capture file is enough to make the run unattended; with no arguments the
             // same call gives false.
             EXPECT_TRUE(o.Unattended());
             // The type comes from the ending alone: "/tmp/Photo.JPEG" gives 1 and "x.Bmp" in the
             // next row gives 2.
             EXPECT_EQ(CaptureTypeOf(o.captureTo), 1);
         }},
        {{"--capture-to=x.Bmp"},
         [](const Options& o) {
             EXPECT_EQ(CaptureTypeOf(o.captureTo), 2);
             EXPECT_FALSE(o.frame);
         }},
        {{"--frame", "--capture-to", "x.jpg"}, [](const Options& o) { EXPECT_TRUE(o.frame); }},
        {{"--sim-mount", "upright", "--device=sim", "--sim-scene", "face.ppm"},
         [](const Options& o) {
             EXPECT_EQ(o.simMount, "upright");
             EXPECT_EQ(o.simScene, "face.ppm");
         }},
        {{"--sim-faults", "readfail=3,notready"},
         [](const Options& o) {
             // The list is split at commas. "readfail=3" carries a count, read back with Every,
             // while "notready" has none and is asked for with Has.
             EXPECT_EQ(o.faults.Every(sim::Fault::ReadFail), 3u);
             EXPECT_TRUE(o.faults.Has(sim::Fault::NotReady));
         }},
        // --sim-model is the plan's model item, and wins over one in --sim-faults wherever it
        // stands.
        {{"--sim-model", "62", "--sim-faults", "model=2"},
         [](const Options& o) {
             // The model item comes later on this command line, so the plain rule that a later
             // option overrides would give 2. Getting 62 shows that the option's precedence does
             // not depend on order.
             EXPECT_EQ(o.faults.ModelAnswer(), std::optional<std::uint16_t>(62));
         }},
        {{"--sim-model=none"},
         [](const Options& o) { EXPECT_EQ(o.faults.ModelAnswer(), std::nullopt); }},
        // Qt's own options and their values are the front end's.
        {{"-platform", "offscreen", "--platform", "xcb", "--capture-to", "a.jpg"},
         [](const Options& o) { EXPECT_EQ(o.captureTo, "a.jpg"); }},
        {{"--version", "--frobnicate"},
         [](const Options& o) {
             // The unknown option after --version is not reported, so --version ends the checking
             // of what follows it, as --help does.
             EXPECT_TRUE(o.version);
             EXPECT_FALSE(o.help);
         }},
        // A value is taken as it stands, even when it looks like an option.
        {{"--registry", "--help"},
         [](const Options& o) {
             // Guards against looking for --help in the whole list before the options are read in
             // order: here the word has already been consumed as the registry's value.
             EXPECT_FALSE(o.help);
             EXPECT_EQ(o.registry, "--help");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParseResult parsed = Parse(c.args);
        // A refusal here leaves the whole test, so the rows after the first refused one do not
        // run.
        ASSERT_TRUE(parsed.options) << parsed.problem;
        c.check(*parsed.options);
    }
}

TEST(StationOptions, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        // A fragment of the message, matched as a substring; the wording around it may change
        // without breaking the row.
        std::string says;
    };
    // The bare name "jpg" is refused because the ending counts only with its dot. A count of 0 is
    // refused as well as a word that is no number.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unknown option 'stray'"},
        {{"--registry"}, "--registry needs a value"},
        {{"--device", "usb"}, "unknown device 'usb' (known: sim)"},
        {{"--sim-mount=flat"}, "--sim-mount: 'flat' is neither side nor upright"},
        {{"--capture-to", "photo.png"}, "'photo.png' must end in .jpg, .jpeg or .bmp"},
        {{"--capture-to", "jpg"}, "must end in .jpg"},
        {{"--sim-faults", "nosuchfault"}, "--sim-faults: unknown fault 'nosuchfault'"},
        {{"--sim-faults", "readfail=0"}, "--sim-faults: fault 'readfail' needs a positive count"},
        {{"--sim-model", "sixty"}, "--sim-model: 'model' needs a number"},
        {{"--help=me"}, "--help takes no value"},
        {{"--capture-to", "x.jpg", "--frame=yes"}, "--frame takes no value"},
        {{"--frame"}, "--frame: only with --capture-to"},
        // An error before --help is reported; --help does not excuse it.
        {{"--frobnicate", "--help"}, "unknown option '--frobnicate'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParseResult parsed = Parse(c.args);
        EXPECT_FALSE(parsed.options);
        EXPECT_THAT(parsed.problem, HasSubstr(c.says));
    }
}

// --sim-source in a build with the live source, and in one without (the Windows build's).
TEST(StationOptions, LiveSources) {
    // A copy with the live source switched on, so the accepting rows do not depend on how the
    // tests were built. The row that passes kPosixRules itself expects a refusal, so that constant
    // must leave the switch off.
    SystemRules live = kPosixRules;
    live.liveSource = true;
    struct Case {
        std::vector<std::string> args;
        const SystemRules* rules;
        std::string source;  // what it sets; empty: refused
        std::string says;    // the problem, when refused
    };
    // The match is exact up to the colon, so "webcams" is refused, and a lone blank after
    // "webcam:" does not count as a device. Everything after "gst:" is one value, spaces included.
    const Case cases[] = {
        {{"--sim-source", "webcam"}, &live, "webcam", ""},
        {{"--sim-source=webcam:/dev/video2"}, &live, "webcam:/dev/video2", ""},
        {{"--sim-source", "gst:videotestsrc pattern=smpte"},
         &live,
         "gst:videotestsrc pattern=smpte",
         ""},
        {{"--sim-source", "gst:"}, &live, "", "--sim-source: 'gst:' names no pipeline"},
        {{"--sim-source", "webcam: "}, &live, "", "names no video device"},
        {{"--sim-source", "webcams"}, &live, "", "is none of webcam, webcam:DEVICE and gst:"},
        {{"--sim-source", "/dev/video0"}, &live, "", "is none of webcam"},
        {{"--sim-scene", "a.jpg", "--sim-source", "webcam"},
         &live,
         "",
         "--sim-scene and --sim-source both name what the simulated camera looks at"},
        {{"--sim-source", "webcam"},
         &kPosixRules,
         "",
         "--sim-source: this build of vistaro has no live picture source (it was built without "
         "GStreamer)"},
        {{"--sim-source", "webcam"}, &kWindowsRules, "", "has no live picture source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParseResult parsed = Parse(c.args, {}, *c.rules);
        if (c.source.empty()) {
            EXPECT_FALSE(parsed.options);
            EXPECT_THAT(parsed.problem, HasSubstr(c.says));
        } else {
            ASSERT_TRUE(parsed.options) << parsed.problem;
            // The value is kept whole, prefix included; it is not split into a kind and a device
            // here.
            EXPECT_EQ(parsed.options->simSource, c.source);
        }
    }
}

// Reading stops at --help, so the faulty words after it go unseen. The reverse order, with the
// fault first, is a row of the bad command lines.
TEST(StationOptions, HelpAnswersAsSoonAsItComes) {
    // The loop deduces its element type from the first list, which is why only that one spells out
    // the vector; the bare braces after it convert to the same type.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"--capture-to", "a.jpg", "--help"},
                                                 {"--help", "--frobnicate"},
                                                 {"--help", "--device", "usb"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ParseResult parsed = Parse(args);
        ASSERT_TRUE(parsed.options) << parsed.problem;
        EXPECT_TRUE(parsed.options->help);
    }
}

TEST(StationOptions, TheLogFileComesFromTheOptionElseTheEnvironment) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string log;
        // Where the log setting was taken from. It is "VISTARO_LOG" even when that variable is
        // absent, and "--log" as soon as the option is given, even with an empty value.
        std::string source;
        bool defaultLog = false;  // the station's own log file, none being named
    };
    const Case cases[] = {
        {"neither", {}, {}, "", "VISTARO_LOG", true},
        {"environment", {}, {{"VISTARO_LOG", "/var/log/v.log"}}, "/var/log/v.log", "VISTARO_LOG"},
        {"empty environment", {}, {{"VISTARO_LOG", ""}}, "", "VISTARO_LOG", true},
        {"option", {"--log", "run.log"}, {}, "run.log", "--log"},
        {"option over environment",
         {"--log=run.log"},
         {{"VISTARO_LOG", "/var/log/v.log"}},
         "run.log",
         "--log"},
        // An empty option turns off the environment's log and the default one.
        {"empty option", {"--log="}, {{"VISTARO_LOG", "/var/log/v.log"}}, "", "--log"},
        {"empty option alone", {"--log", ""}, {}, "", "--log"},
        {"other variables", {}, {{"VISTARO_REGISTRY", "r.reg"}}, "", "VISTARO_LOG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult parsed = Parse(c.args, c.env);
        ASSERT_TRUE(parsed.options) << parsed.problem;
        EXPECT_EQ(parsed.options->log, c.log);
        EXPECT_EQ(parsed.options->logSource, c.source);
        // An empty log has two meanings, and this flag separates them: true means use the
        // station's own file, false with an empty name means no log. An empty variable gives the
        // first, an empty option the second.
        EXPECT_EQ(parsed.options->defaultLog, c.defaultLog);
    }
    // --help names the default file of each system.
    EXPECT_THAT(HelpText(kPosixRules), HasSubstr("$XDG_STATE_HOME/vistaro/vistaro.log"));
    EXPECT_THAT(HelpText(kWindowsRules), HasSubstr("%LOCALAPPDATA%\\Vistaro\\vistaro.log"));
}

// On Windows the default camera is the capture device's driver, and the settings are the
// registry's keys: nothing may point them at a hive file.
TEST(StationOptions, OnWindowsTheDriverIsTheDefaultAndTheRegistryCannotBeMovedElsewhere) {
    const ParseResult plain = Parse({}, {}, kWindowsRules);
    ASSERT_TRUE(plain.options) << plain.problem;
    EXPECT_EQ(plain.options->device, "driver");
    // The simulated camera stays selectable on Windows; only the default differs.
    for (const char* device : {"sim", "driver"}) {
        const ParseResult chosen = Parse({"--device", device}, {}, kWindowsRules);
        ASSERT_TRUE(chosen.options) << chosen.problem;
        EXPECT_EQ(chosen.options->device, device);
    }

    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string says;
    };
    const Case cases[] = {
        {{"--registry", "C:\\station.reg"}, {}, "--registry: the settings are in the registry"},
        {{}, {{"VISTARO_REGISTRY", "C:\\station.reg"}}, "VISTARO_REGISTRY: the settings are in"},
        {{"--device", "usb"}, {}, "unknown device 'usb' (known: driver, sim)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The environment matters here: the VISTARO_REGISTRY row has no arguments at all, so the
        // variable alone must cause the refusal. Under the POSIX rules the log test sets the same
        // variable and parses well.
        const ParseResult parsed = Parse(c.args, c.env, kWindowsRules);
        EXPECT_FALSE(parsed.options);
        EXPECT_THAT(parsed.problem, HasSubstr(c.says));
    }
    // POSIX has no driver to choose.
    EXPECT_THAT(Parse({"--device", "driver"}).problem, HasSubstr("unknown device 'driver'"));

    const std::string help = HelpText(kWindowsRules);
    EXPECT_THAT(help, HasSubstr("  --device driver|sim   the capture device to use: driver"));
    // An option that these rules refuse must not be offered by their help text either.
    EXPECT_THAT(help, ::testing::Not(HasSubstr("--registry")));
}

TEST(StationOptions, HelpNamesEveryOptionTheFaultsAndEveryExitStatus) {
    const std::string help = HelpText(kPosixRules);
    for (const char* option :
         {"--device sim", "--sim-model N", "--sim-scene FILE", "--sim-faults LIST",
          "--sim-mount side|upright", "--sim-log FILE", "--registry FILE", "--log FILE",
          "--screenshot FILE", "--capture-to FILE", "--help", "$VISTARO_LOG"})
        EXPECT_THAT(help, HasSubstr(option));
    EXPECT_THAT(help, HasSubstr("    readfail[=N]"));
    // The exit status paragraph must appear exactly as ExitStatusHelp wraps it by default.
    // Wrapping it to another width inside the help would move the line breaks and fail this match.
    EXPECT_THAT(help, HasSubstr(ExitStatusHelp()));
    // Explanations start in one column, continuation lines included.
    EXPECT_THAT(help, HasSubstr("  --log FILE            the diagnostic log"));
    // Explanations start after 24 characters: "  --log FILE" takes 12 and is padded with 12
    // blanks, and a continuation line is 24 blanks.
    EXPECT_THAT(help, HasSubstr("\n                        (default: $VISTARO_LOG"));
}

}  // namespace
}  // namespace vistaro::app
