// The delivered files: JPEG contents and JFIF resolution, the BMP layout byte by byte, and the
// all-or-nothing write into the target folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "imaging/imaging.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using test::FilesIn;
using test::MakeBitmap;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Builds small synthetic bitmaps, puts them through the encoders and ImgSave, and checks what
// comes out. The encoder tests judge the bytes by separate means: TurboJPEG decodes the JPEG,
// ReadJfif picks the density fields out of its header, and the BMP is held against a literal
// array. The save tests then take the encoders' own output as the expected file content, so they
// rely on the same bitmap giving the same bytes twice. They also list the target folder, because a
// leftover temporary file counts as a failure just as a wrong result code does.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

// A smooth portrait-like picture: gradients JPEG keeps within a few levels.
ImgBitmap Gradient(int width, int height, int xPpm = 3782, int yPpm = 3782) {
    // The formulas stay within 0 to 255, so Byte cuts nothing off: at 476 x 635 red runs from 40
    // to 199, green from 60 to 179 and blue from 200 down to 101.
    return MakeBitmap(
        width, height,
        [=](int x, int y) {
            return ImgRgb(Byte(40 + 160 * x / width), Byte(60 + 120 * y / height),
                          Byte(200 - 100 * (x + y) / (width + height)));
        },
        xPpm, yPpm);
}

// Texture a JPEG encoder has to spend bits on at every quality.
ImgBitmap Noise(int width, int height) {
    // The fixed seed gives the same texture on each run, so the size comparison made with it is
    // repeatable.
    unsigned state = 12345;
    return MakeBitmap(width, height, [&](int, int) {
        // The state is captured by reference and steps once per call, so a pixel's colour depends
        // on the order in which MakeBitmap visits the pixels.
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods; the shift drops the lowest
        // eight and the mask keeps 24 bits of colour.
        return static_cast<ImgColor>(state >> 8) & 0xFFFFFFu;
    });
}

// An empty bgr means that decoding failed; width and height stay 0 when even the header could not
// be read.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

// Errors are not reported here but show in the result, so callers check the dimensions and the
// buffer size before they index into bgr.
Decoded DecodeJpeg(const std::vector<std::uint8_t>& jpeg) {
    Decoded out;
    tjhandle tj = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &out.width, &out.height, &subsampling,
                            &colorspace) == 0) {
        out.bgr.resize(3u * out.width * out.height);
        // The pitch of 0 asks for rows without padding, and TJPF_BGR for blue first, so the buffer
        // can be compared index by index with the bitmap's pixels.
        if (tjDecompress2(tj, jpeg.data(), jpeg.size(), out.bgr.data(), out.width, 0, out.height,
                          TJPF_BGR, 0) != 0)
            out.bgr.clear();
    }
    tjDestroy(tj);
    return out;
}

// The -1 defaults cannot come out of header bytes, so a missing JFIF segment never passes for a
// real density.
struct Jfif {
    int units = -1;
    int xDensity = -1;
    int yDensity = -1;
};

// The APP0 segment right after SOI: FF E0, length, "JFIF\0", version, units, X and Y density.
Jfif ReadJfif(const std::vector<std::uint8_t>& jpeg) {
    Jfif jfif;
    // The size test comes first because the code below reads up to index 17. The literal needs its
    // explicit length of 5: without it the string would end before the zero byte and never equal
    // the five bytes taken from the file.
    if (jpeg.size() < 18 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF ||
        jpeg[3] != 0xE0 ||
        std::string(jpeg.begin() + 6, jpeg.begin() + 11) != std::string("JFIF\0", 5))
        return jfif;
    jfif.units = jpeg[13];
    // Densities are stored high byte first: 300 arrives as 1 and 44, and 1 << 8 | 44 is 300 again.
    jfif.xDensity = jpeg[14] << 8 | jpeg[15];
    jfif.yDensity = jpeg[16] << 8 | jpeg[17];
    return jfif;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    // Binary mode keeps line-end bytes as they are on platforms that translate them. A file that
    // cannot be opened reads as empty, which then fails the comparison with encoded data.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- JPEG ---

TEST(ImgEncodeJpeg, DecodesToTheSamePictureAtTheDefaultFactor) {
    // Neither side is a multiple of 8, so the blocks at the right and bottom edges are only partly
    // covered by the picture.
    const ImgBitmap bitmap = Gradient(476, 635);
    const Decoded decoded = DecodeJpeg(ImgEncodeJpeg(bitmap, 10));
    ASSERT_EQ(decoded.width, 476);
    ASSERT_EQ(decoded.height, 635);
    // Has to stop the test on a mismatch, since the loop below indexes both buffers with one
    // counter.
    ASSERT_EQ(decoded.bgr.size(), bitmap.pixels.size());
    // Compared channel by channel: a swapped R and B would differ by up to 160.
    int worst = 0;
    double total = 0;
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const int d = std::abs(int{decoded.bgr[i]} - int{bitmap.pixels[i]});
        worst = std::max(worst, d);
        total += d;
    }
    // Two limits work together: the worst difference catches a local error, the mean catches a
    // slight shift of the whole picture.
    EXPECT_LE(worst, 12);
    EXPECT_LT(total / static_cast<double>(bitmap.pixels.size()), 1.5);
}

TEST(ImgEncodeJpeg, CarriesTheResolutionAsDotsPerInch) {
    struct Case {
        int xPpm, yPpm;
        Jfif expected;
    };
    // Dots per inch are pixels per metre times 0.0254, rounded to nearest: 11811 gives 299.9994
    // and must come out as 300, not 299. The last case shows that one unknown axis makes both
    // unknown.
    for (const Case& c :
         {Case{3782, 3782, {1, 96, 96}}, Case{11811, 3780, {1, 300, 96}},
          Case{2835, 2835, {1, 72, 72}}, Case{0, 0, {0, 1, 1}},  // unknown: square pixels, no unit
          Case{3782, 0, {0, 1, 1}}}) {
        const Jfif jfif = ReadJfif(ImgEncodeJpeg(Gradient(16, 16, c.xPpm, c.yPpm), 10));
        EXPECT_EQ(jfif.units, c.expected.units) << c.xPpm << " " << c.yPpm;
        EXPECT_EQ(jfif.xDensity, c.expected.xDensity) << c.xPpm << " " << c.yPpm;
        EXPECT_EQ(jfif.yDensity, c.expected.yDensity) << c.xPpm << " " << c.yPpm;
    }
}

TEST(ImgJpegQuality, LargerFactorsCompressMore) {
    // Quality is 100 minus the factor, held between 1 and 100: -5 would give 105 and becomes 100,
    // 150 would give -50 and becomes 1.
    for (const auto& [factor, quality] :
         {std::pair{10, 90}, {0, 100}, {-5, 100}, {1, 99}, {50, 50}, {99, 1}, {150, 1}}) {
        EXPECT_EQ(ImgJpegQuality(factor), quality) << factor;
    }
    const ImgBitmap bitmap = Noise(64, 64);
    // Starts at the largest value so that the first size passes; after that each size must be
    // strictly below the one before.
    std::size_t previous = SIZE_MAX;
    for (const int factor : {0, 10, 50, 90}) {
        const std::size_t size = ImgEncodeJpeg(bitmap, factor).size();
        EXPECT_LT(size, previous) << factor;
        previous = size;
    }
}

// --- BMP ---

TEST(ImgEncodeBmp, WritesHeadersAndPaddedBottomUpRowsByteForByte) {
    // Red counts 1 to 6 and blue 0x30 to 0x35 across the six pixels, so a swapped row, column or
    // channel changes the bytes. The two resolutions differ for the same reason.
    const ImgBitmap bitmap = MakeBitmap(
        3, 2,
        [](int x, int y) { return ImgRgb(Byte(1 + x + 3 * y), 0x20, Byte(0x30 + x + 3 * y)); },
        3782, 2835);
    EXPECT_THAT(ImgEncodeBmp(bitmap),
                ElementsAreArray<std::uint8_t>({
                    'B',  'M',  78, 0,    0,    0,           // file size: 54 + 2 rows of 12
                    0,    0,    0,  0,                       // reserved
                    54,   0,    0,  0,                       // offset of the pixels
                    40,   0,    0,  0,                       // BITMAPINFOHEADER
                    3,    0,    0,  0,    2,    0, 0,    0,  // width, height (positive: bottom-up)
                    1,    0,    24, 0,                       // planes, bits per pixel
                    0,    0,    0,  0,                       // uncompressed
                    24,   0,    0,  0,                       // image size
                    0xC6, 0x0E, 0,  0,                       // 3782 pixels per metre across
                    0x13, 0x0B, 0,  0,                       // 2835 down
                    0,    0,    0,  0,    0,    0, 0,    0,  // colours used, important
                    0x33, 0x20, 4,  0x34, 0x20, 5, 0x35, 0x20, 6, 0, 0, 0,  // bottom row
                    0x30, 0x20, 1,  0x31, 0x20, 2, 0x32, 0x20, 3, 0, 0, 0,  // top row
                }));
}

TEST(ImgEncodeBmp, RowsOfAWidthOfFourNeedNoPadding) {
    // Four pixels of 3 bytes make 12, already a multiple of 4, so three rows take 36 bytes.
    const std::vector<std::uint8_t> bmp = ImgEncodeBmp(test::Flat(4, 3, ImgRgb(1, 2, 3)));
    ASSERT_EQ(bmp.size(), 54u + 36u);
    EXPECT_THAT(std::vector<std::uint8_t>(bmp.begin() + 54, bmp.begin() + 60),
                ElementsAre(3, 2, 1, 3, 2, 1));
    // The low byte of the file size field: 54 + 36 = 90.
    EXPECT_EQ(bmp[2], 90);
}

// --- saving ---

TEST(ImgSave, WritesTheEncodedFileUnderTheNameAsGiven) {
    test::TempDir dir("vistaro-imaging");
    const ImgBitmap bitmap = Gradient(40, 30);
    // No extension is added or changed; the name is UTF-8.
    const std::string jpeg = dir.path() + "/Müller Anna";
    // The format argument picks the encoder, not the name: this one has .jpg in the middle, and
    // the JPEG above has no extension at all.
    const std::string bmp = dir.path() + "/passbild.jpg.bmp";
    ASSERT_EQ(ImgSave(jpeg, bitmap, kImgFormatJpeg, 24, 10, 0), kImgSuccess);
    ASSERT_EQ(ImgSave(bmp, bitmap, kImgFormatBmp, 24, 10, 0), kImgSuccess);
    EXPECT_EQ(ReadFile(test::U8Path(jpeg)), ImgEncodeJpeg(bitmap, 10));
    EXPECT_EQ(ReadFile(test::U8Path(bmp)), ImgEncodeBmp(bitmap));
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("Müller Anna", "passbild.jpg.bmp"));
}

TEST(ImgSave, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    test::TempDir dir("vistaro-imaging");
    const std::string target = dir.path() + "/photo.jpg";
    // The unnamed stream closes at the end of the statement, so the old content is on disk before
    // the save begins.
    std::ofstream(target) << "the previous picture";
    ASSERT_EQ(ImgSave(target, Gradient(20, 20), kImgFormatJpeg, 24, 10, 0), kImgSuccess);
    EXPECT_EQ(ReadFile(target), ImgEncodeJpeg(Gradient(20, 20), 10));
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("photo.jpg"));
}

// A save killed before its rename leaves a whole hidden picture behind; the next save of the
// same name takes it away, and leaves alone what only looks alike.
TEST(ImgSave, RemovesStaleTemporariesOfItsNameAndNothingElse) {
    test::TempDir dir("vistaro-imaging");
    const std::string target = dir.path() + "/photo.jpg";
    // A stale temporary is a dot, the name, a dot and six lower-case letters or digits, which fits
    // the first two. The others each miss one point: upper case, five characters, another name, no
    // leading dot.
    for (const char* name : {".photo.jpg.k3x9q0", ".photo.jpg.000000", ".photo.jpg.ABC123",
                             ".photo.jpg.k3x9q", ".other.jpg.k3x9q0", "photo.jpg.k3x9q0"})
        std::ofstream(dir.path() + "/" + name) << "a picture from before";
    ASSERT_EQ(ImgSave(target, Gradient(20, 20), kImgFormatJpeg, 24, 10, 0), kImgSuccess);
    EXPECT_THAT(FilesIn(dir.path()),
                ElementsAre(".other.jpg.k3x9q0", ".photo.jpg.ABC123", ".photo.jpg.k3x9q",
                            "photo.jpg", "photo.jpg.k3x9q0"));
}

TEST(ImgSave, RefusesFormatsDepthsAndEmptyBitmapsWithoutWriting) {
    test::TempDir dir("vistaro-imaging");
    const std::string target = dir.path() + "/photo";
    const ImgBitmap bitmap = Gradient(8, 8);
    // Each call here spoils one argument of an otherwise valid save, so the result code can be
    // traced to that argument.
    EXPECT_EQ(ImgSave(target, bitmap, 5, 24, 10, 0), kImgBadArgument);
    EXPECT_EQ(ImgSave(target, bitmap, kImgFormatJpeg, 8, 10, 0), kImgBadArgument);
    EXPECT_EQ(ImgSave(target, bitmap, kImgFormatBmp, 32, 10, 0), kImgBadArgument);
    EXPECT_EQ(ImgSave(target, ImgBitmap{}, kImgFormatJpeg, 24, 10, 0), kImgNoBitmap);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST(ImgSave, FailsCleanlyWhereTheFileCannotBePut) {
    test::TempDir dir("vistaro-imaging");
    const ImgBitmap bitmap = Gradient(8, 8);
    // A folder that does not exist.
    EXPECT_EQ(ImgSave(dir.path() + "/missing/photo.jpg", bitmap, kImgFormatJpeg, 24, 10, 0),
              kImgFileError);
    // Neither an empty path nor one ending in a slash names a file to write.
    EXPECT_EQ(ImgSave("", bitmap, kImgFormatJpeg, 24, 10, 0), kImgFileError);
    EXPECT_EQ(ImgSave(dir.path() + "/", bitmap, kImgFormatJpeg, 24, 10, 0), kImgFileError);
    // A name taken by a folder with something in it: the temporary file is written, the
    // rename fails, and the temporary file must go again.
    fs::create_directory(dir.path() + "/taken");
    // The entry also lets the last check show that a failed save leaves the folder's content
    // alone.
    std::ofstream(dir.path() + "/taken/keep") << "x";
    EXPECT_EQ(ImgSave(dir.path() + "/taken", bitmap, kImgFormatBmp, 24, 10, 0), kImgFileError);
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("taken"));
    EXPECT_THAT(FilesIn(dir.path() + "/taken"), ElementsAre("keep"));
}

TEST(ImgSave, AnUnwritableFolderKeepsItsExistingFileUntouched) {
    VISTARO_NEEDS_POSIX_PERMISSIONS();
    test::TempDir dir("vistaro-imaging");
    const std::string target = dir.path() + "/photo.jpg";
    std::ofstream(target) << "the previous picture";
    // Without write permission on the folder no entry can be created or renamed in it, yet
    // photo.jpg itself stays writable. A save that overwrote the file in place would therefore
    // succeed here and lose the old picture.
    fs::permissions(dir.path(), fs::perms(0500));
    // The superuser is not held back by permission bits, so the save has to run as an ordinary
    // user for the failure to occur.
    EXPECT_TRUE(test::AsOrdinaryUser([&] {
        return ImgSave(target, Gradient(8, 8), kImgFormatJpeg, 24, 10, 0) == kImgFileError;
    }));
    // Gives write permission back, without which the folder's entries could not be deleted.
    fs::permissions(dir.path(), fs::perms(0700));
    const std::string previous = "the previous picture";
    EXPECT_EQ(ReadFile(target), std::vector<std::uint8_t>(previous.begin(), previous.end()));
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("photo.jpg"));
}

}  // namespace
}  // namespace vistaro
