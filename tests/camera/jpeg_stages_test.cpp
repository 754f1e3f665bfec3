// The decoder's stages on their own: Huffman lookup, bit reader, inverse DCT, range limit.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <vector>

// clang-format off
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
// clang-format on

#include "camera/jpeg_huffman.h"
#include "camera/jpeg_idct.h"
#include "simd_forms.h"

namespace vistaro::jpeg {
namespace {

// ---------------------------------------------------------------------------------------------
// Huffman tables: every 16-bit pattern against the canonical codes (T.81 Annex C) of the
// standard tables as libjpeg's jpeg_set_defaults supplies them.

struct StdTables {
    JHUFF_TBL dc[2];
    JHUFF_TBL ac[2];
};

StdTables LibjpegStandardTables() {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_YCbCr;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    StdTables t{};
    for (int i = 0; i < 2; ++i) {
        t.dc[i] = *cinfo.dc_huff_tbl_ptrs[i];
        t.ac[i] = *cinfo.ac_huff_tbl_ptrs[i];
    }
    jpeg_destroy_compress(&cinfo);
    return t;
}

// Symbol and length of the code at the top of `peek16`, or nullopt for the unassigned pattern.
std::optional<std::pair<int, int>> Canonical(const JHUFF_TBL& t, std::uint32_t peek16) {
    std::uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int n = 0; n < t.bits[length]; ++n, ++code, ++index)
            if ((peek16 >> (16 - length)) == code) return std::pair{int{t.huffval[index]}, length};
        code <<= 1;
    }
    return std::nullopt;
}

struct TableCase {
    const char* name;
    int set;
    bool dc;
    int unassignedLength;  // all ones of this length is the unassigned code
};
// Printed as raw bytes, the padding after `dc` would be read uninitialised.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }
class JpegHuffmanTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(JpegHuffmanTest, EveryPatternResolvesAsTheStandardSays) {
    const TableCase c = GetParam();
    const StdTables std = LibjpegStandardTables();
    const JHUFF_TBL& ref = c.dc ? std.dc[c.set] : std.ac[c.set];
    const std::uint16_t* table = c.dc ? kHuffmanSets[static_cast<std::size_t>(c.set)].dc
                                      : kHuffmanSets[static_cast<std::size_t>(c.set)].ac;
    for (std::uint32_t peek = 0; peek < 0x10000; ++peek) {
        const std::uint32_t e = LookupCode(table, peek);
        ASSERT_TRUE(e & kLeaf);
        const auto expected = Canonical(ref, peek);
        if (expected) {
            ASSERT_EQ(LeafSymbol(e), static_cast<std::uint32_t>(expected->first))
                << std::hex << peek;
            ASSERT_EQ(LeafLength(e), static_cast<std::uint32_t>(expected->second))
                << std::hex << peek;
        } else {
            // Only the all-ones pattern of the longest length is unassigned. DC: size 11 with
            // that length; AC: end of block consuming nothing.
            ASSERT_EQ(peek >> (16 - c.unassignedLength), (1u << c.unassignedLength) - 1u)
                << std::hex << peek;
            ASSERT_EQ(LeafSymbol(e), c.dc ? 11u : 0u);
            ASSERT_EQ(LeafLength(e), c.dc ? static_cast<std::uint32_t>(c.unassignedLength) : 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, JpegHuffmanTest,
                         ::testing::Values(TableCase{"LumaDc", 0, true, 9},
                                           TableCase{"ChromaDc", 1, true, 11},
                                           TableCase{"LumaAc", 0, false, 16},
                                           TableCase{"ChromaAc", 1, false, 16}),
                         [](const auto& p) { return std::string(p.param.name); });

// The one-step tables against the nested ones: every pattern of the lookahead either resolves
// to the very code, magnitude and value the nested table and EXTEND give, or defers to them.
TEST(JpegHuffmanFastTables, AgreeWithTheNestedTablesOnEveryPattern) {
    for (const HuffmanSet& set : kHuffmanSets) {
        int fastAc = 0;
        for (std::uint32_t peek = 0; peek < (1u << kFastAcBits); ++peek) {
            const std::int32_t fast = set.fastAc[peek];
            const std::uint32_t e = LookupCode(set.ac, peek << (16 - kFastAcBits));
            const std::uint32_t length = LeafLength(e), rs = LeafSymbol(e), s = rs & 15u;
            if (fast == 0) {
                ASSERT_TRUE(length == 0 || length + s > kFastAcBits) << std::hex << peek;
                continue;
            }
            ++fastAc;
            if (rs == 0) {
                ASSERT_EQ(fast, static_cast<std::int32_t>(length) | kFastEndOfBlock);
                continue;
            }
            const std::uint32_t magnitude = (peek >> (kFastAcBits - length - s)) & ((1u << s) - 1u);
            ASSERT_EQ(fast & 0xFF, static_cast<std::int32_t>(length + s)) << std::hex << peek;
            ASSERT_EQ((fast >> 8) & 0x1F, static_cast<std::int32_t>(rs >> 4)) << std::hex << peek;
            ASSERT_EQ(fast >> 16, Extend(magnitude, s)) << std::hex << peek;
        }
        // Most patterns are whole terms: the point of the table.
        EXPECT_GT(fastAc, (1 << kFastAcBits) * 3 / 4);
        for (std::uint32_t peek = 0; peek < (1u << kFastDcBits); ++peek) {
            const std::uint32_t e = LookupCode(set.dc, peek << (16 - kFastDcBits));
            const std::uint32_t fast = set.fastDc[peek];
            // The code outside the table is left to the nested lookup, which counts it.
            if (LeafLength(e) > kFastDcBits || (e & kOutOfTable) != 0) {
                ASSERT_EQ(fast, 0u) << std::hex << peek;
            } else {
                ASSERT_EQ(fast, LeafLength(e) | (LeafSymbol(e) << 8)) << std::hex << peek;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Bit reader against a byte-at-a-time model of the entropy-coded data.

std::vector<int> ModelBits(const std::vector<std::uint8_t>& data, std::size_t start) {
    std::vector<int> bits;
    auto emit = [&](std::uint8_t b) {
        for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
    };
    for (std::size_t i = start; i < data.size();) {
        if (data[i] != 0xFF) {
            emit(data[i++]);
        } else if (i + 1 >= data.size()) {
            break;  // a lone FF at the end
        } else {
            if (data[i + 1] == 0x00) emit(0xFF);
            i += 2;
        }
    }
    return bits;
}

TEST(JpegBitReader, MatchesTheByteModel) {
    std::mt19937 rng(77);
    for (int round = 0; round < 400; ++round) {
        // Mostly ordinary bytes, with FF, 00 and marker codes often enough to meet every
        // position relative to the eight-byte refill.
        std::vector<std::uint8_t> data(rng() % 200);
        for (auto& b : data) {
            const unsigned pick = rng() % 10;
            b = pick == 0   ? 0xFF
                : pick == 1 ? 0x00
                : pick == 2 ? 0xD0
                            : static_cast<std::uint8_t>(rng());
        }
        const std::size_t start = data.empty() ? 0 : rng() % (data.size() + 2);
        const std::vector<int> model = ModelBits(data, std::min(start, data.size()));
        BitReader reader(data.data(), start, data.size());
        std::size_t at = 0;
        while (at < model.size() + 64) {
            reader.Fill();
            const std::uint32_t n = rng() % 17;
            std::uint32_t expected = 0;
            for (std::uint32_t i = 0; i < n; ++i, ++at)
                expected =
                    (expected << 1) | static_cast<std::uint32_t>(at < model.size() ? model[at] : 0);
            ASSERT_EQ(reader.Take(n), expected) << "round " << round << " bit " << at;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Inverse DCT.

struct alignas(16) Block {
    std::int16_t c[64]{};
};

std::array<std::uint8_t, 64> Transform(void (*idct)(const std::int16_t*, const std::uint16_t*,
                                                    std::uint8_t*),
                                       const Block& b, const std::array<std::uint16_t, 64>& q) {
    std::array<std::uint8_t, 64> out{};
    idct(b.c, q.data(), out.data());
    return out;
}

TEST(JpegInverseDct, VectorVersionEqualsPortableOne) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20000; ++round) {
        Block b;
        std::array<std::uint16_t, 64> q{};
        const int kind = round % 5;
        // 0: frame-like (few small coefficients, 8-bit tables); 1: anything at all (wrapping
        // and the 16-bit truncation both matter); 2: zero columns and rows mixed in;
        // 3: DC only, extreme values; 4: only rows 0-3 and columns 0-3, extreme values (the
        // vector version's short path).
        for (int i = 0; i < 64; ++i) {
            q[static_cast<std::size_t>(i)] = kind == 0 ? static_cast<std::uint16_t>(1 + rng() % 255)
                                                       : static_cast<std::uint16_t>(rng());
            if (kind == 0) {
                b.c[i] = rng() % 4 == 0
                             ? static_cast<std::int16_t>(static_cast<int>(rng() % 129) - 64)
                             : 0;
            } else if (kind == 1) {
                b.c[i] = static_cast<std::int16_t>(rng());
            } else if (kind == 2) {
                const int row = i / 8, col = i % 8;
                b.c[i] = ((round >> (col % 7)) & 1) || ((round >> (row + 3)) & 1)
                             ? 0
                             : static_cast<std::int16_t>(static_cast<int>(rng() % 4001) - 2000);
            } else if (kind == 3) {
                b.c[i] = i == 0 ? static_cast<std::int16_t>(rng()) : 0;
            } else {
                b.c[i] = (i / 8 < 4 && i % 8 < 4 && rng() % 3 != 0)
                             ? static_cast<std::int16_t>(rng())
                             : 0;
            }
        }
        const auto portable = Transform(InverseDctPortable, b, q);
        ASSERT_EQ(Transform(InverseDct, b, q), portable) << "round " << round;
        // And each vector form forced, whichever the CPU would choose.
        for (const SimdForm form : testing_forms::VectorForms()) {
            const testing_forms::FormScope scope(form);
            ASSERT_EQ(Transform(InverseDct, b, q), portable)
                << testing_forms::FormName(form) << " round " << round;
        }
        if (kind == 3) {
            ASSERT_EQ(DcOnlySample(b.c[0], q[0]), portable[0]) << "round " << round;
        }
    }
}

TEST(JpegInverseDct, DcOfEightWithTableValueTwo) {
    Block b;
    b.c[0] = 8;
    std::array<std::uint16_t, 64> q;
    q.fill(2);
    const auto out = Transform(InverseDct, b, q);
    for (std::uint8_t s : out) EXPECT_EQ(s, 130);  // (8 * 2 * 4 + 16) >> 5 = 2, + 128
    EXPECT_EQ(DcOnlySample(8, 2), 130);
}

TEST(JpegInverseDct, SingleAcTermGivesTheCosineShape) {
    // Coefficient (0, 1) alone: samples vary along each row, identical down the columns, and
    // antisymmetric about the centre of the row.
    Block b;
    b.c[1] = 40;
    std::array<std::uint16_t, 64> q;
    q.fill(4);
    const auto out = Transform(InverseDctPortable, b, q);
    for (int row = 1; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            EXPECT_EQ(out[static_cast<std::size_t>(row * 8 + col)],
                      out[static_cast<std::size_t>(col)]);
    for (int col = 0; col < 4; ++col) {
        EXPECT_GT(out[static_cast<std::size_t>(col)], out[static_cast<std::size_t>(col + 1)]);
        EXPECT_NEAR(out[static_cast<std::size_t>(col)] - 128,
                    128 - out[static_cast<std::size_t>(7 - col)], 1);
    }
}

struct LimitCase {
    std::int32_t v;
    std::uint8_t sample;
};
// Printed as raw bytes, the padding after `sample` would be read uninitialised.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.v << " -> " << int{c.sample}; }
class JpegRangeLimitTest : public ::testing::TestWithParam<LimitCase> {};
TEST_P(JpegRangeLimitTest, TenBitTwosComplementPlus128Clamped) {
    EXPECT_EQ(RangeLimit(GetParam().v), GetParam().sample);
}
INSTANTIATE_TEST_SUITE_P(Values, JpegRangeLimitTest,
                         ::testing::Values(LimitCase{0, 128}, LimitCase{127, 255},
                                           LimitCase{128, 255}, LimitCase{511, 255},
                                           LimitCase{-128, 0}, LimitCase{-127, 1},
                                           LimitCase{-129, 0}, LimitCase{-512, 0},
                                           LimitCase{512, 0},     // wraps to -512
                                           LimitCase{1023, 127},  // wraps to -1
                                           LimitCase{1024 + 5, 133}, LimitCase{-1024 - 5, 123}));

}  // namespace
}  // namespace vistaro::jpeg
