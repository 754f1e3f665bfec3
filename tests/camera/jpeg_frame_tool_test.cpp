// vistaro-frame run as a program: output files, refusals without output, usage errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera/jpeg_decoder.h"
#include "camera/pixel_convert.h"
#include "jpeg_test_frames.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using jpegtest::Bytes;
using test::ProgramRun;
using test::U8Path;
using test::U8Text;

// Runs the built command-line tool as a separate process and checks it from outside, by exit
// status, by the text on its two output streams and by the files it leaves. The fixture gives the
// tests a temporary folder; inputs are generated frames written there, some with bytes removed or
// header fields overwritten. Expected pixels come from calling the decoder and converter directly
// in the test process, so the tool's files are compared with the library's own result. The
// statuses told apart are 0 for success, 64 for a bad command line, 65 for a refused frame and 66
// for a missing input.
fs::path ToolPath() { return test::BuiltProgram("tools", "vistaro-frame"); }

// SetUp must have filled `dir_` before Write or FilesOtherThan is used, as both work on paths
// below it.
class FrameToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp and keeps the test body from running, so a build without the
        // tool reports skipped tests, not failed ones.
        if (!fs::exists(ToolPath())) GTEST_SKIP() << "vistaro-frame not built at " << ToolPath();
        ASSERT_FALSE(temp_.path().empty());
        dir_ = U8Path(temp_.path());
    }

    // `name` in UTF-8, relative to the test's folder.
    fs::path Write(const std::string& name, const Bytes& data) const {
        const fs::path p = dir_ / U8Path(name);
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a tool run can open it. An existing file of that name is truncated first.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return p;
    }
    static Bytes Read(const fs::path& p) {
        // A file that cannot be opened reads as empty, so callers check the size before they index
        // into the result.
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The tool run with `args` (UTF-8, each one word as it stands: no shell in between).
    static ProgramRun Tool(const std::vector<std::string>& args) {
        return test::RunProgram(ToolPath(), args);
    }
    // Files in the folder other than `keep`: a refused or failed write leaves none behind.
    std::size_t FilesOtherThan(const fs::path& keep) const {
        std::size_t n = 0;
        // Adds 1 for each entry whose full path differs. `keep` must therefore be built from
        // `dir_`, as the iterator's paths are; a bare file name would match nothing.
        for (const auto& e : fs::directory_iterator(dir_)) n += e.path() != keep;
        return n;
    }

    test::TempDir temp_{"vistaro-frame-test"};
    fs::path dir_;
};

// 40 x 16: the last 8 columns are a partial MCU, never decoded, written as 0.
constexpr std::uint32_t kW = 40, kH = 16;

Bytes DecoderOutput(const Bytes& frame) {
    JpegDecHandle h;
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning
    // Bytes cannot do.
    EXPECT_EQ(JpegDecCreate(h, JPEGDEC_Y0CB_Y1CR), 0);
    std::uint32_t w = 0, hgt = 0;
    EXPECT_EQ(JpegDecReadHeaders(h.get(), frame.data(), static_cast<std::uint32_t>(frame.size()),
                                 &w, &hgt),
              0);
    // The zero fill is part of the expected result: the decoder writes nothing for partial MCUs,
    // so their bytes keep what the buffer held before.
    Bytes out(JpegDecOutputBytes(h.get()), 0);
    EXPECT_EQ(JpegDecDecode(h.get(), out.data(), out.size()), 0);
    return out;
}

TEST_F(FrameToolTest, DecodesToPackedAndImages) {
    const Bytes frame = jpegtest::DeviceFrame(kW, kH, jpegtest::Content::kNatural, 75);
    const fs::path in = Write("in.jpg", frame);
    const Bytes packed = DecoderOutput(frame);

    // The same command is run three times, and only the extension of the output name selects the
    // format.
    ASSERT_EQ(Tool({"decode", U8Text(in), U8Text(dir_ / "o.yuyv")}).status, 0);
    const Bytes yuyv = Read(dir_ / "o.yuyv");
    ASSERT_EQ(yuyv.size(), std::size_t{kW} * kH * 2);
    EXPECT_EQ(yuyv, packed);
    // Packed 4:2:2 takes 2 bytes a pixel, so columns 32 to 39 are bytes 64 to 79.
    EXPECT_TRUE(std::all_of(yuyv.begin() + 64, yuyv.begin() + 80, [](auto b) { return b == 0; }))
        << "columns 32-39 of line 0, a partial MCU, are 0";

    // 40 x 16 x 3 = 1920 bytes, with the picture's bottom row first.
    Bytes bgr(FrameOutputBytes(CAM_FORMAT_BGR24, kW, kH));
    ConvertPacked422(packed.data(), bgr.data(), kW, kH, CAM_FORMAT_BGR24);

    ASSERT_EQ(Tool({"decode", U8Text(in), U8Text(dir_ / "o.ppm")}).status, 0);
    const Bytes ppm = Read(dir_ / "o.ppm");
    const std::string header = "P6\n40 16\n255\n";
    // The header is 13 bytes, so 1933 in all. This must be fatal, because the lines below index
    // into the data.
    ASSERT_EQ(ppm.size(), header.size() + std::size_t{kW} * kH * 3);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<std::ptrdiff_t>(header.size())),
              header);
    // PPM line 0 is the converter's last row, as RGB.
    const std::uint8_t* top = &bgr[std::size_t{kH - 1} * kW * 3];
    // The extra parentheses are needed: braces do not protect commas in a macro argument. Row 15
    // starts at byte 1800 of `bgr`, and its first pixel is read backwards to turn BGR into RGB.
    EXPECT_EQ((std::array{ppm[header.size()], ppm[header.size() + 1], ppm[header.size() + 2]}),
              (std::array{top[2], top[1], top[0]}));

    ASSERT_EQ(Tool({"decode", U8Text(in), U8Text(dir_ / "o.bmp")}).status, 0);
    const Bytes bmp = Read(dir_ / "o.bmp");
    // 54 is the 14-byte file header plus the 40-byte info header.
    ASSERT_EQ(bmp.size(), 54u + std::size_t{kW} * kH * 3);  // 120-byte rows need no padding
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[28], 24);  // bits per pixel
    EXPECT_TRUE(std::equal(bgr.begin(), bgr.end(), bmp.begin() + 54)) << "bottom-up BGR as is";
}

// A small device frame whose frame header claims `width` x `height`.
Bytes FrameClaiming(std::uint16_t width, std::uint16_t height) {
    // Only the size fields change below; the entropy-coded data stays that of a 32 x 16 picture,
    // far too little for a large claim.
    Bytes f = jpegtest::DeviceFrame(32, 16, jpegtest::Content::kFlat, 75);
    // The search starts after the two-byte start-of-image marker, and its bound keeps the writes
    // up to `i + 8` inside the data.
    for (std::size_t i = 2; i + 9 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xC0) {
            // After the marker come two length bytes and one precision byte, then height and
            // width, high byte first. A width of 4097 is stored as 0x10, 0x01.
            f[i + 5] = static_cast<std::uint8_t>(height >> 8);
            f[i + 6] = static_cast<std::uint8_t>(height);
            f[i + 7] = static_cast<std::uint8_t>(width >> 8);
            f[i + 8] = static_cast<std::uint8_t>(width);
            return f;
        }
    ADD_FAILURE() << "no frame header";
    return f;
}

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it must capture nothing.
    Bytes (*make)();
    // A part of the expected error text, searched for anywhere in it.
    const char* message;
};
// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class FrameToolRefusalTest : public FrameToolTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FrameToolRefusalTest, NamesFileAndReasonAndWritesNothing) {
    const fs::path in = Write("in.jpg", GetParam().make());
    const fs::path out = Write("old.yuyv", {1, 2, 3});  // an older output stays as it was
    const ProgramRun r = Tool({"decode", U8Text(in), U8Text(out)});
    EXPECT_EQ(r.status, 65);
    EXPECT_NE(r.err.find("vistaro-frame: " + U8Text(in) + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(Read(out), (Bytes{1, 2, 3}));
    // The one other file is in.jpg.
    EXPECT_EQ(FilesOtherThan(out), 1u) << "only the input; no temporary file left";
}

// The last case passes the size bound, so only the data check can refuse it: MCUs of 16 x 8 make
// 256 x 512 = 131072, and at 20 bits each they need 327680 bytes.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameToolRefusalTest,
    ::testing::Values(
        RefusalCase{
            "HuffmanTables",
            [] {
                return jpegtest::EncodeWithLibjpeg(
                    jpegtest::MakePicture(32, 16, jpegtest::Content::kFlat, 1), 32, 16, {});
            },
            "carries its own Huffman tables (DHT), which frames from the capture device never do"},
        RefusalCase{"NoStartOfImage",
                    [] {
                        // Drops FF D8, so the data begins at the next marker.
                        const Bytes f = jpegtest::DeviceFrame(32, 16, jpegtest::Content::kFlat, 75);
                        return Bytes(f.begin() + 2, f.end());
                    },
                    "start-of-image marker"},
        RefusalCase{"Sampling420",
                    [] {
                        // Luma gets twice the vertical sampling of chroma, where 4:2:2 has the
                        // same for both.
                        jpegtest::EncodeOptions o;
                        o.v = {2, 1, 1};
                        // 0xC4 is the DHT marker code. Left in, those segments would give a second
                        // reason for refusal, the one the first case covers.
                        return jpegtest::StripSegments(
                            jpegtest::EncodeWithLibjpeg(
                                jpegtest::MakePicture(32, 16, jpegtest::Content::kFlat, 1), 32, 16,
                                o),
                            0xC4);
                    },
                    "4:2:2"},
        // Headers claiming more than the data could be are refused before the output is
        // allocated: at once, where a decode of 65535 x 65535 takes gigabytes.
        RefusalCase{"HeaderClaims65535x65535", [] { return FrameClaiming(65535, 65535); },
                    "frame of 65535 x 65535 is past the bound of 4096 x 4096"},
        RefusalCase{"HeaderClaimsOneColumnPastTheBound", [] { return FrameClaiming(4097, 16); },
                    "frame of 4097 x 16 is past the bound of 4096 x 4096"},
        RefusalCase{"DataCannotHoldTheMcus", [] { return FrameClaiming(4096, 4096); },
                    "cannot hold the 131072 MCUs of 4096 x 4096 (at least 20 bits each)"}),
    [](const auto& p) { return std::string(p.param.name); });

// Frames within the bounds decode as before: the widest, and a flat one, whose MCUs take
// little more than the fewest bits any MCU can.
TEST_F(FrameToolTest, DecodesFramesAtTheBounds) {
    struct Case {
        std::uint32_t width, height;
        jpegtest::Content content;
        int quality;
    };
    // The first is one MCU row of 256 MCUs at the greatest width. The second has 128 x 256 = 32768
    // MCUs, whose fewest bits come to 81920 bytes.
    for (const Case c : {Case{4096, 8, jpegtest::Content::kNatural, 75},
                         Case{2048, 2048, jpegtest::Content::kFlat, 1}}) {
        const fs::path in =
            Write("in.jpg", jpegtest::DeviceFrame(c.width, c.height, c.content, c.quality));
        const ProgramRun r = Tool({"decode", U8Text(in), U8Text(dir_ / "o.yuyv")});
        ASSERT_EQ(r.status, 0) << c.width << " x " << c.height << ": " << r.err;
        // Both rounds use the same file names, but the sizes differ (65536, then 8388608 bytes),
        // so an output left from the first round would fail the second.
        EXPECT_EQ(Read(dir_ / "o.yuyv").size(), std::size_t{c.width} * c.height * 2);
    }
}

// info shows the headers of a frame past the bounds and says why it goes no further.
TEST_F(FrameToolTest, InfoOnAHugeHeaderShowsItsSegmentsAndTheBound) {
    const fs::path in = Write("in.jpg", FrameClaiming(65535, 65535));
    const ProgramRun r = Tool({"info", U8Text(in)});
    EXPECT_EQ(r.status, 65);
    // The segments go to standard output although the run fails; the reason goes to the error
    // stream.
    EXPECT_NE(r.out.find("SOF0 baseline frame header"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("past the bound of 4096 x 4096"), std::string::npos) << r.err;
}

TEST_F(FrameToolTest, UsageAndHelp) {
    const fs::path in =
        Write("in.jpg", jpegtest::DeviceFrame(32, 16, jpegtest::Content::kFlat, 75));
    // In turn: no command, an unknown one, no output name, an extension that is no known format,
    // and a count that is not a number.
    EXPECT_EQ(Tool({}).status, 64);
    EXPECT_EQ(Tool({"frobnicate"}).status, 64);
    EXPECT_EQ(Tool({"decode", U8Text(in)}).status, 64);
    EXPECT_EQ(Tool({"decode", U8Text(in), U8Text(dir_ / "o.png")}).status, 64);
    EXPECT_EQ(Tool({"bench", U8Text(in), "zero"}).status, 64);
    const ProgramRun help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vistaro-frame decode"), std::string::npos);
    EXPECT_EQ(Tool({"decode", U8Text(dir_ / "missing.jpg"), U8Text(dir_ / "o.yuyv")}).status, 66);
    EXPECT_FALSE(fs::exists(dir_ / "o.yuyv"));
}

// Folders and files named in other scripts: the tool takes them from its command line whole
// (wide on Windows), reads and replaces them there, and names them in its messages as given.
TEST_F(FrameToolTest, WorksInFoldersNamedInAnyScript) {
    const std::string folder = "Фото Анна/写真/";
    // Write creates no folders, so this comes first.
    fs::create_directories(dir_ / U8Path(folder));
    const Bytes frame = jpegtest::DeviceFrame(kW, kH, jpegtest::Content::kNatural, 75);
    const fs::path in = Write(folder + "кадр.jpg", frame);
    const fs::path out = Write(folder + "снимок.yuyv", {1, 2, 3});  // replaced whole
    const ProgramRun decode = Tool({"decode", U8Text(in), U8Text(out)});
    ASSERT_EQ(decode.status, 0) << decode.err;
    EXPECT_EQ(Read(out), DecoderOutput(frame));

    const ProgramRun info = Tool({"info", U8Text(in)});
    EXPECT_EQ(info.status, 0) << info.err;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(info.out.rfind(U8Text(in) + ": " + std::to_string(frame.size()) + " bytes", 0), 0u)
        << info.out;

    // Without its start-of-image marker the frame is refused, so the .bmp named below must not
    // appear.
    const fs::path cut = Write(folder + "обрезан.jpg", Bytes(frame.begin() + 2, frame.end()));
    const ProgramRun refused =
        Tool({"decode", U8Text(cut), U8Text(dir_ / U8Path(folder + "нет.bmp"))});
    EXPECT_EQ(refused.status, 65);
    EXPECT_EQ(refused.err.rfind("vistaro-frame: " + U8Text(cut) + ": ", 0), 0u) << refused.err;
    const ProgramRun missing = Tool({"info", U8Text(dir_ / U8Path(folder + "нет.jpg"))});
    EXPECT_EQ(missing.status, 66);
    EXPECT_EQ(
        missing.err.rfind("vistaro-frame: " + U8Text(dir_ / U8Path(folder + "нет.jpg")) + ": ", 0),
        0u)
        << missing.err;
    // The comparison is exact, order included: two inputs and the one replaced output.
    EXPECT_EQ(test::FilesIn(U8Text(dir_ / U8Path(folder))),
              (std::vector<std::string>{"кадр.jpg", "обрезан.jpg", "снимок.yuyv"}))
        << "nothing else written, no temporary file left";
}

TEST_F(FrameToolTest, InfoAndBench) {
    const fs::path in =
        Write("in.jpg", jpegtest::DeviceFrame(48, 16, jpegtest::Content::kNatural, 75));
    const ProgramRun info = Tool({"info", U8Text(in)});
    EXPECT_EQ(info.status, 0);
    // 48 x 16 in MCUs of 16 x 8 gives the 3 per row and 2 rows expected here.
    for (const char* expected :
         {"FFDB", "FFC0", "FFDA", "frame: 48 x 16", "sampling H 2 V 1", "table 0 (used)",
          "Huffman tables: built-in", "3 per row x 2 rows"})
        EXPECT_NE(info.out.find(expected), std::string::npos) << expected << "\n" << info.out;
    const ProgramRun bench = Tool({"bench", U8Text(in), "3"});
    EXPECT_EQ(bench.status, 0);
    // Timings differ from run to run, so only the fixed wording is checked.
    EXPECT_NE(bench.out.find("per frame"), std::string::npos);
}

}  // namespace
}  // namespace vistaro
