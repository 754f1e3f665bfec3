// The button pictures as rows of characters, one a pixel, each standing for a shade of the
// picture's two colours: its pen (outlines, rays, the sign in the lens) and its fill (the lens,
// the sun's disc). The pen's edges are soft: a character says how much of the pixel the pen
// covers, in quarters, so a picture reads as it looks and a change is reviewed as a picture.
#include "resources/button_bitmaps.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace vistaro {
namespace {

constexpr int kSide = 24;  // every picture is 24 x 24 pixels, the buttons' image size

struct Shade {
    char symbol;
    int penQuarters;  // how much of the pixel the pen covers
    bool overFill;    // the fill lies under the pen (and shows where the pen leaves it)
};
// clang-format off
constexpr std::array kShades{
    Shade{' ', 0, false},  // nothing: the button's face shows through
    Shade{'.', 1, false},  // the pen's edge, a quarter of the pixel
    Shade{':', 2, false},  //   half of it
    Shade{'*', 3, false},  //   three quarters
    Shade{'#', 4, false},  // the pen, whole (whatever lies under it)
    Shade{'o', 0, true},   // the fill
    Shade{'x', 1, true},   // the pen's edge over the fill, a quarter
    Shade{'X', 2, true},   //   half
    Shade{'@', 3, true},   //   three quarters
};
// clang-format on

// The pictures' colours, 0xRRGGBB.
constexpr std::uint32_t kInk = 0x282828;
constexpr std::uint32_t kGlass = 0xDCEBFA;    // the magnifier's lens, a pale blue
constexpr std::uint32_t kSunRim = 0xC88200;   // the bright sun's rays and rim, amber
constexpr std::uint32_t kSunDisc = 0xFFC828;  // its disc, yellow
constexpr std::uint32_t kDimDisc = 0x786E5A;  // the dimmed sun's disc, a greyish brown

// clang-format off
// 181: a magnifying glass with a plus in its lens.
constexpr std::string_view kZoomIn[] = {
    "                        ",
    "       .:::.            ",
    "     :#######:          ",
    "    *###@X@###*         ",
    "   *##XoooooX##*        ",
    "  :##xoox#xoox##:       ",
    "  ##XoooX#XoooX##       ",
    " .##ooooX#Xoooo##.      ",
    " :#@oxXX@#@XXxo@#:      ",
    " :#Xo#########oX#:      ",
    " :#@oxXX@#@XXxo@#:      ",
    " .##ooooX#Xoooo##.      ",
    "  ##XoooX#XoooX##       ",
    "  :##xoox#xoox##:       ",
    "   *##XoooooX###*       ",
    "    *###@X@######*      ",
    "     :#######:*###*     ",
    "       .:::.   *###*    ",
    "                *###*   ",
    "                 *###*  ",
    "                  *###* ",
    "                   *### ",
    "                    *#: ",
    "                        ",
};

// 183: the same glass with a minus.
constexpr std::string_view kZoomOut[] = {
    "                        ",
    "       .:::.            ",
    "     :#######:          ",
    "    *###@X@###*         ",
    "   *##XoooooX##*        ",
    "  :##xooooooox##:       ",
    "  ##XoooooooooX##       ",
    " .##ooooooooooo##.      ",
    " :#@oxXXXXXXXxo@#:      ",
    " :#Xo#########oX#:      ",
    " :#@oxXXXXXXXxo@#:      ",
    " .##ooooooooooo##.      ",
    "  ##XoooooooooX##       ",
    "  :##xooooooox##:       ",
    "   *##XoooooX###*       ",
    "    *###@X@######*      ",
    "     :#######:*###*     ",
    "       .:::.   *###*    ",
    "                *###*   ",
    "                 *###*  ",
    "                  *###* ",
    "                   *### ",
    "                    *#: ",
    "                        ",
};

// 142: a bright sun with long rays.
constexpr std::string_view kBrighter[] = {
    "           **           ",
    "           ##           ",
    "           ##           ",
    "   .:      ##      :.   ",
    "   :#*     ##     *#:   ",
    "    *#*    **    *#*    ",
    "     *#* .****. *#*     ",
    "      **:######:**      ",
    "       :#@xoox@#:       ",
    "      .#@oooooo@#.      ",
    "      *#xoooooox#*      ",
    "*####**#oooooooo#**####*",
    "*####**#oooooooo#**####*",
    "      *#xoooooox#*      ",
    "      .#@oooooo@#.      ",
    "       :#@xoox@#:       ",
    "      **:######:**      ",
    "     *#* .****. *#*     ",
    "    *#*    **    *#*    ",
    "   :#*     ##     *#:   ",
    "   .:      ##      :.   ",
    "           ##           ",
    "           ##           ",
    "           **           ",
};

// 172: a dimmed sun with short rays.
constexpr std::string_view kDarker[] = {
    "                        ",
    "                        ",
    "           ..           ",
    "           ##           ",
    "           ##           ",
    "     **    ##    **     ",
    "     *#*   ::   *#*     ",
    "      *#.*####*.#*      ",
    "       .*#@XX@#*.       ",
    "       *#XooooX#*       ",
    "       #@oooooo@#       ",
    "  .###:#XooooooX#:###.  ",
    "  .###:#XooooooX#:###.  ",
    "       #@oooooo@#       ",
    "       *#XooooX#*       ",
    "       .*#@XX@#*.       ",
    "      *#.*####*.#*      ",
    "     *#*   ::   *#*     ",
    "     **    ##    **     ",
    "           ##           ",
    "           ##           ",
    "           ..           ",
    "                        ",
    "                        ",
};
// clang-format on

struct Picture {
    int id;
    std::uint32_t pen;
    std::uint32_t fill;
    std::span<const std::string_view> rows;
};
constexpr std::array kPictures{
    Picture{IDB_ZOOM_IN, kInk, kGlass, kZoomIn},
    Picture{IDB_ZOOM_OUT, kInk, kGlass, kZoomOut},
    Picture{IDB_BRIGHTER, kSunRim, kSunDisc, kBrighter},
    Picture{IDB_DARKER, kInk, kDimDisc, kDarker},
};

constexpr const Shade* ShadeOf(char symbol) {
    const auto* found = std::find_if(kShades.begin(), kShades.end(),
                                     [symbol](const Shade& s) { return s.symbol == symbol; });
    return found == kShades.end() ? nullptr : found;
}

constexpr bool HasAllRows(const Picture& picture) { return picture.rows.size() == kSide; }
constexpr bool RowsAreWhole(const Picture& picture) {
    return std::ranges::all_of(picture.rows,
                               [](std::string_view row) { return row.size() == kSide; });
}
constexpr bool DrawnInShades(const Picture& picture) {
    return std::ranges::all_of(picture.rows, [](std::string_view row) {
        return std::ranges::all_of(row, [](char c) { return ShadeOf(c) != nullptr; });
    });
}
constexpr bool SymbolsAreUnique() {
    for (std::size_t i = 0; i < kShades.size(); ++i)
        if (ShadeOf(kShades[i].symbol) != &kShades[i]) return false;
    return true;
}
constexpr bool IdsAreUnique() {
    for (std::size_t i = 0; i < kPictures.size(); ++i)
        for (std::size_t j = i + 1; j < kPictures.size(); ++j)
            if (kPictures[i].id == kPictures[j].id) return false;
    return true;
}
static_assert(std::ranges::all_of(kPictures, HasAllRows), "a picture has 24 rows");
static_assert(std::ranges::all_of(kPictures, RowsAreWhole), "a row has 24 pixels");
static_assert(std::ranges::all_of(kPictures, DrawnInShades), "a character that is no shade");
static_assert(SymbolsAreUnique(), "a character stands for one shade");
static_assert(IdsAreUnique(), "a bitmap resource has one picture");

// The pen over nothing shows as much of itself as it covers; over the fill, which is opaque,
// the two mix.
constexpr std::uint32_t PixelOf(const Shade& shade, std::uint32_t pen, std::uint32_t fill) {
    // 0, 64, 128, 191, 255
    const auto alpha = static_cast<std::uint32_t>(shade.penQuarters * 255 + 2) / 4;
    if (!shade.overFill) return alpha == 0 ? 0 : (alpha << 24) | pen;
    std::uint32_t pixel = 0xFF000000;
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t p = (pen >> shift) & 0xFF, f = (fill >> shift) & 0xFF;
        pixel |= ((p * alpha + f * (255 - alpha) + 127) / 255) << shift;
    }
    return pixel;
}
static_assert(PixelOf(*ShadeOf('#'), kInk, kGlass) == 0xFF282828, "the whole pen hides the fill");
static_assert(PixelOf(*ShadeOf('.'), kInk, kGlass) == 0x40282828, "straight alpha: the pen's own");
static_assert(PixelOf(*ShadeOf('X'), kInk, kGlass) == 0xFF828991, "half pen, half lens");

}  // namespace

ButtonBitmap ButtonBitmapOf(int id) {
    const auto* picture = std::find_if(kPictures.begin(), kPictures.end(),
                                       [id](const Picture& p) { return p.id == id; });
    if (picture == kPictures.end()) return {};
    ButtonBitmap bitmap{kSide, kSide, {}};
    bitmap.argb.reserve(kSide * kSide);
    for (const std::string_view row : picture->rows)
        for (const char c : row)
            bitmap.argb.push_back(PixelOf(*ShadeOf(c), picture->pen, picture->fill));
    return bitmap;
}

}  // namespace vistaro
