// Entropy decoding of the device's frames: the built-in Huffman tables of ITU-T T.81 Annex K.3,
// the bit reader of the entropy-coded segment and the decoding of one block (T.81 F.2.2).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vistaro::jpeg {

// ---- The typical Huffman tables of T.81 Annex K.3, as BITS (codes per length 1-16) and
// HUFFVAL (symbols in code order). Set 0 is luminance (Tables K.3, K.5), set 1 chrominance
// (Tables K.4, K.6). The device never sends DHT segments: these are the only tables. ----

struct HuffmanDefinition {
    std::array<std::uint8_t, 16> bits;
    std::span<const std::uint8_t> values;
};

inline constexpr std::array<std::uint8_t, 12> kDcValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

inline constexpr std::array<std::uint8_t, 162> kLumaAcValues = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

inline constexpr std::array<std::uint8_t, 162> kChromaAcValues = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

inline constexpr HuffmanDefinition kLumaDc{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                           kDcValues};
inline constexpr HuffmanDefinition kChromaDc{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                             kDcValues};
inline constexpr HuffmanDefinition kLumaAc{{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
                                           kLumaAcValues};
inline constexpr HuffmanDefinition kChromaAc{{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
                                             kChromaAcValues};

// T.81 Figure A.6, zigzag position to natural (row-major) index, followed by 16 entries of 63:
// a run that passes the end of a block (k + R > 63) lands on the last coefficient instead of
// writing past the block.
inline constexpr std::array<std::uint8_t, 80> kZigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// ---- Nested 4-bit lookup tables. A code is resolved one nibble at a time: a node holds 16
// entries, each empty, a leaf (symbol and the code's full length) or the index of the node for
// the next nibble. Codes of at most 11 bits (DC) take at most three steps, codes of at most
// 16 bits (AC) at most four. ----

inline constexpr std::uint16_t kLeaf = 0x8000;
// Marks the one code a table adds beyond the standard's (below): a stream that uses it was not
// made by a conforming encoder, which the decoder counts without changing what it decodes.
inline constexpr std::uint16_t kOutOfTable = 0x4000;
inline constexpr int kLeafLengthShift = 8;

constexpr std::uint16_t MakeLeaf(std::uint32_t symbol, std::uint32_t length) {
    return static_cast<std::uint16_t>(kLeaf | (length << kLeafLengthShift) | symbol);
}
constexpr std::uint32_t LeafSymbol(std::uint32_t entry) { return entry & 0xFFu; }
constexpr std::uint32_t LeafLength(std::uint32_t entry) {
    return (entry >> kLeafLengthShift) & 0x1Fu;
}

inline constexpr int kMaxNodes = 32;

struct NibbleTable {
    std::array<std::uint16_t, kMaxNodes * 16> entries{};
    int nodes = 1;   // node 0 is the root
    bool ok = true;  // false if the build ran out of nodes or left a reachable entry empty

    constexpr void Insert(std::uint32_t code, int length, std::uint16_t leaf) {
        int node = 0;
        int remaining = length;
        while (remaining > 4) {
            const std::uint32_t nib = (code >> (remaining - 4)) & 15u;
            std::uint16_t& e = entries[static_cast<std::size_t>(node) * 16 + nib];
            if (e == 0) {
                if (nodes == kMaxNodes) {
                    ok = false;
                    return;
                }
                e = static_cast<std::uint16_t>(nodes++);
            } else if (e & kLeaf) {
                ok = false;  // a shorter code is a prefix of this one
                return;
            }
            node = e;
            remaining -= 4;
        }
        // The last 1-4 bits: every entry that starts with them resolves to the leaf.
        const std::uint32_t prefix = code & ((1u << remaining) - 1u);
        const std::uint32_t first = prefix << (4 - remaining);
        for (std::uint32_t i = 0; i < (1u << (4 - remaining)); ++i) {
            std::uint16_t& e = entries[static_cast<std::size_t>(node) * 16 + first + i];
            if (e != 0) ok = false;
            e = leaf;
        }
    }
};

enum class TableClass { kDc, kAc };

// Builds the nested table of `definition` (canonical codes, T.81 Annex C) and adds the one code the
// standard tables leave unassigned, all ones of the longest length: a DC table reads it as
// size 11, an AC table as end of block that consumes no bits.
constexpr NibbleTable BuildNibbleTable(const HuffmanDefinition& definition, TableClass tableClass) {
    NibbleTable t;
    std::uint32_t code = 0;
    std::size_t index = 0;
    int longest = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int n = 0; n < definition.bits[static_cast<std::size_t>(length - 1)]; ++n) {
            if (index >= definition.values.size()) {
                t.ok = false;
                return t;
            }
            t.Insert(code, length,
                     MakeLeaf(definition.values[index++], static_cast<std::uint32_t>(length)));
            ++code;
            longest = length;
        }
        code <<= 1;
    }
    const std::uint32_t allOnes = (1u << longest) - 1u;
    if (tableClass == TableClass::kDc) {
        t.Insert(allOnes, longest, MakeLeaf(11, static_cast<std::uint32_t>(longest)) | kOutOfTable);
    } else {
        t.Insert(allOnes, longest, MakeLeaf(0, 0) | kOutOfTable);
    }
    for (int node = 0; node < t.nodes; ++node)
        for (int i = 0; i < 16; ++i)
            if (t.entries[static_cast<std::size_t>(node) * 16 + static_cast<std::size_t>(i)] == 0)
                t.ok = false;
    return t;
}

inline constexpr NibbleTable kLumaDcTable = BuildNibbleTable(kLumaDc, TableClass::kDc);
inline constexpr NibbleTable kLumaAcTable = BuildNibbleTable(kLumaAc, TableClass::kAc);
inline constexpr NibbleTable kChromaDcTable = BuildNibbleTable(kChromaDc, TableClass::kDc);
inline constexpr NibbleTable kChromaAcTable = BuildNibbleTable(kChromaAc, TableClass::kAc);
static_assert(kLumaDcTable.ok && kLumaAcTable.ok && kChromaDcTable.ok && kChromaAcTable.ok,
              "every 16-bit pattern must resolve to a leaf");

// Resolves the code at the top of `peek16` (the next 16 bits of the stream, first bit in bit
// 15); answers the leaf entry.
constexpr std::uint32_t LookupCode(const std::uint16_t* table, std::uint32_t peek16) {
    std::uint32_t e = table[peek16 >> 12];
    if (e & kLeaf) return e;
    e = table[e * 16 + ((peek16 >> 8) & 15u)];
    if (e & kLeaf) return e;
    e = table[e * 16 + ((peek16 >> 4) & 15u)];
    if (e & kLeaf) return e;
    return table[e * 16 + (peek16 & 15u)];
}

// T.81 F.2.2.1 EXTEND: the s-bit magnitude category value v as a signed number.
constexpr std::int32_t Extend(std::uint32_t v, std::uint32_t s) {
    const std::uint32_t half = (1u << s) >> 1;
    return static_cast<std::int32_t>(v) -
           (v < half ? static_cast<std::int32_t>((1u << s) - 1u) : 0);
}

// ---- One-step lookup of whole AC terms. Most AC codes are short and so are their magnitude
// bits: where code and magnitude together fit the next kFastAcBits bits, one table entry gives
// the bits to skip, the zero run and the coefficient itself (or says end of block), so the
// common term costs one load. Longer ones answer 0 and go through the nested tables. ----

inline constexpr int kFastAcBits = 10;
// Entry: bits 0-7 the bits taken (0: not here), 8-11 the zero run, bit 12 end of block,
// bits 16-31 the coefficient as a signed value.
inline constexpr std::int32_t kFastEndOfBlock = 1 << 12;

constexpr std::array<std::int32_t, 1u << kFastAcBits> BuildFastAc(const NibbleTable& nested) {
    std::array<std::int32_t, 1u << kFastAcBits> t{};
    for (std::uint32_t peek = 0; peek < (1u << kFastAcBits); ++peek) {
        const std::uint32_t e = LookupCode(nested.entries.data(), peek << (16 - kFastAcBits));
        const std::uint32_t length = LeafLength(e);
        const std::uint32_t rs = LeafSymbol(e);
        const std::uint32_t s = rs & 15u;
        if (length == 0 || length + s > kFastAcBits) continue;  // the unassigned code, or long
        if (rs == 0) {
            t[peek] = static_cast<std::int32_t>(length) | kFastEndOfBlock;
            continue;
        }
        const std::uint32_t magnitude = (peek >> (kFastAcBits - length - s)) & ((1u << s) - 1u);
        const std::int32_t value = Extend(magnitude, s);
        t[peek] = static_cast<std::int32_t>((static_cast<std::uint32_t>(value) << 16) |
                                            ((rs >> 4) << 8) | (length + s));
    }
    return t;
}

inline constexpr std::array<std::int32_t, 1u << kFastAcBits> kLumaFastAc =
    BuildFastAc(kLumaAcTable);
inline constexpr std::array<std::int32_t, 1u << kFastAcBits> kChromaFastAc =
    BuildFastAc(kChromaAcTable);
// The most frequent terms must be there: end of block and the size-1 coefficients.
static_assert(kLumaFastAc[0b1010u << (kFastAcBits - 4)] == (4 | kFastEndOfBlock));
static_assert(kChromaFastAc[0] == (2 | kFastEndOfBlock));
static_assert(kLumaFastAc[0b001u << (kFastAcBits - 3)] == ((1 << 16) | 3));     // 0x01, bit 1
static_assert(kLumaFastAc[0b000u << (kFastAcBits - 3)] == ((-1 * 65536) | 3));  // 0x01, bit 0

// The DC codes in one step where they fit kFastDcBits bits (all luminance ones, all but the
// two longest chrominance ones): entry = code length | size << 8, 0 when longer. The code
// outside the table is left to the nested lookup, which counts it: a valid stream never has
// it, so the common path keeps no count.
inline constexpr int kFastDcBits = 9;
constexpr std::array<std::uint16_t, 1u << kFastDcBits> BuildFastDc(const NibbleTable& nested) {
    std::array<std::uint16_t, 1u << kFastDcBits> t{};
    for (std::uint32_t peek = 0; peek < (1u << kFastDcBits); ++peek) {
        const std::uint32_t e = LookupCode(nested.entries.data(), peek << (16 - kFastDcBits));
        if (LeafLength(e) <= kFastDcBits && (e & kOutOfTable) == 0)
            t[peek] = static_cast<std::uint16_t>(LeafLength(e) | (LeafSymbol(e) << 8));
    }
    return t;
}
inline constexpr std::array<std::uint16_t, 1u << kFastDcBits> kLumaFastDc =
    BuildFastDc(kLumaDcTable);
inline constexpr std::array<std::uint16_t, 1u << kFastDcBits> kChromaFastDc =
    BuildFastDc(kChromaDcTable);
static_assert(kLumaFastDc[0] == 2 && kChromaFastDc[0] == 2, "size 0 is code 00 in both");
static_assert(kLumaFastDc[0x1FF] == 0 && kLumaFastDc[0x1FE] == (9 | 11 << 8),
              "nine ones leave the fast table; 111111110 (size 11) stays");

// The tables of one set: 0 luminance, 1 chrominance.
struct HuffmanSet {
    const std::uint16_t* dc;
    const std::uint16_t* ac;
    const std::int32_t* fastAc;
    const std::uint16_t* fastDc;
};
inline constexpr std::array<HuffmanSet, 2> kHuffmanSets = {
    HuffmanSet{kLumaDcTable.entries.data(), kLumaAcTable.entries.data(), kLumaFastAc.data(),
               kLumaFastDc.data()},
    HuffmanSet{kChromaDcTable.entries.data(), kChromaAcTable.entries.data(), kChromaFastAc.data(),
               kChromaFastDc.data()}};

// ---- Bit reader of the entropy-coded data. The stream it yields: every byte in order, a
// stuffed FF 00 as FF, a marker (FF and any other byte) skipped with its follower, and after the
// end of the data an endless run of zero bits. A 64-bit buffer holds the next bits with the
// first one in bit 63; it is refilled eight bytes at a time where no FF is among them.
//
// The zero bits made up past the end are counted (out of line, where the end is met): when a
// decode has taken more bits than the data held, the frame was cut short. ----

class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t pos, std::size_t end)
        : data_(data), pos_(pos < end ? pos : end), end_(end) {}

    // Makes at least 32 bits available.
    void Fill() {
        if (bits_ < 32) Refill();
    }
    std::uint32_t Peek16() const { return static_cast<std::uint32_t>(buf_ >> 48); }
    // The next n bits (1-16), without taking them.
    std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(buf_ >> (64 - n)); }
    void Skip(std::uint32_t n) {
        buf_ <<= n;
        bits_ -= static_cast<int>(n);
    }
    // Bits of the data taken so far are all real: none of the zero bits made up past its end.
    bool WithinData() const { return static_cast<std::uint64_t>(bits_) >= madeUp_; }
    // The bits of the data taken so far (meaningful while WithinData()).
    std::uint64_t BitsTaken(std::size_t start) const {
        return 8 * (pos_ - start - noBitBytes_) + madeUp_ - static_cast<std::uint64_t>(bits_);
    }
    // The next n bits (0-16) as an unsigned number.
    std::uint32_t Take(std::uint32_t n) {
        const auto v = static_cast<std::uint32_t>((buf_ >> 32) >> (32 - n));
        Skip(n);
        return v;
    }

private:
    // The common refill inline: eight bytes without an FF among them. The rest (stuffed bytes,
    // markers, the end of the data) out of line, on a copy of the state passed by value, so
    // that a decoder holding the reader in a local keeps its state in registers.
    void Refill() {
        if (pos_ + 8 <= end_) {
            const std::uint64_t w = LoadBigEndian(data_ + pos_);
            if (!HasFF(w)) {
                const int n = (64 - bits_) >> 3;
                buf_ |= (w >> (64 - 8 * n)) << (64 - bits_ - 8 * n);
                bits_ += 8 * n;
                pos_ += static_cast<std::size_t>(n);
                return;
            }
        }
        const State s = RefillSlowly(data_, end_, {buf_, pos_, bits_, madeUp_, noBitBytes_});
        buf_ = s.buf;
        pos_ = s.pos;
        bits_ = s.bits;
        madeUp_ = s.madeUp;
        noBitBytes_ = s.noBitBytes;
    }

    struct State {
        std::uint64_t buf;
        std::size_t pos;
        int bits;
        std::uint64_t madeUp;    // zero bits appended past the end of the data
        std::size_t noBitBytes;  // bytes passed that yielded no bits: stuffing, markers
    };
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    static State
    RefillSlowly(const std::uint8_t* data, std::size_t end, State s) {
        const auto append = [&s](std::uint8_t b) {
            s.buf |= std::uint64_t{b} << (56 - s.bits);
            s.bits += 8;
        };
        while (s.bits <= 56) {
            if (s.pos + 8 <= end) {
                const std::uint64_t w = LoadBigEndian(data + s.pos);
                if (!HasFF(w)) {
                    const int n = (64 - s.bits) >> 3;
                    s.buf |= (w >> (64 - 8 * n)) << (64 - s.bits - 8 * n);
                    s.bits += 8 * n;
                    s.pos += static_cast<std::size_t>(n);
                    return s;
                }
            }
            if (s.pos >= end) {
                // The bits below are all zero: the stream's end reads as zeros.
                s.madeUp += static_cast<std::uint64_t>(64 - s.bits);
                s.bits = 64;
                return s;
            }
            const std::uint8_t b = data[s.pos];
            if (b != 0xFF) {
                append(b);
                ++s.pos;
            } else if (s.pos + 1 >= end) {
                s.pos = end;  // a lone FF as the last byte: a marker cut short, no bits
                ++s.noBitBytes;
            } else {
                const std::uint8_t follower = data[s.pos + 1];
                s.pos += 2;
                if (follower == 0x00) {
                    append(0xFF);
                    ++s.noBitBytes;
                } else {
                    s.noBitBytes += 2;
                }
            }
        }
        return s;
    }
    static std::uint64_t LoadBigEndian(const std::uint8_t* p) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);  // one load and one byte swap
        return __builtin_bswap64(w);
#else
        std::uint64_t w = 0;
        for (int i = 0; i < 8; ++i) w = (w << 8) | p[i];
        return w;
#endif
    }
    static bool HasFF(std::uint64_t w) {
        const std::uint64_t x = ~w;  // an FF byte becomes a zero byte
        return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
    }

    const std::uint8_t* data_;
    std::size_t pos_;
    std::size_t end_;
    std::uint64_t buf_ = 0;
    int bits_ = 0;
    std::uint64_t madeUp_ = 0;
    std::size_t noBitBytes_ = 0;
};

// What block decoding meets that no conforming encoder writes, counted, never acted on.
struct BlockTally {
    std::uint32_t outOfTable = 0;   // Huffman codes outside the standard's tables
    std::uint32_t beyondRange = 0;  // terms no 8-bit picture has (see TermWithinRange)
};

// Whether a term, dequantized with its table value `quant`, lies where a forward DCT of
// level-shifted 8-bit samples can put it: the DC term is their sum / 8 (-1024 to 1016), every
// AC term stays below that in size, and quantizing rounds by half a step at most (a whole
// step is allowed).
constexpr bool TermWithinRange(std::int32_t value, std::uint32_t quant) {
    const std::int64_t q = quant;
    const std::int64_t dequantized = std::int64_t{value} * q;
    return dequantized >= -1024 - q && dequantized <= 1024 + q;
}
static_assert(TermWithinRange(-1024, 1) && TermWithinRange(64, 16) && !TermWithinRange(66, 16));

// Decodes one block (T.81 F.2.2) into `coef` (natural order, all zero on entry): the DC
// difference is added to `predictor` and coefficient 0 takes the predictor as a 16-bit value.
// Answers the zigzag position reached, 1 when the block has no AC term; above 64 when a zero
// run passed the block's end (it landed on coefficient 63). Codes outside the standard's tables
// and AC terms beyond the range of any picture (those of the long codes; the one-step table's
// short ones are not looked at, to keep the common path as it is) add to `tally`; `quant` is the
// block's quantization table, natural order.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int
DecodeBlock(BitReader& reader, const HuffmanSet& set, std::int32_t& predictor, std::int16_t* coef,
            const std::uint16_t* quant, BlockTally& tally) {
    BitReader r = reader;  // a local copy stays in registers
    r.Fill();
    std::uint32_t size;
    if (const std::uint32_t fast = set.fastDc[r.Peek(kFastDcBits)]; fast != 0) {
        r.Skip(fast & 0xFFu);
        size = fast >> 8;
    } else {
        const std::uint32_t e = LookupCode(set.dc, r.Peek16());
        r.Skip(LeafLength(e));
        size = LeafSymbol(e);
        if (e & kOutOfTable) ++tally.outOfTable;
    }
    // size 0-11; code <= 11 bits + 11 bits <= 32
    const std::int32_t diff = Extend(r.Take(size), size);
    predictor = static_cast<std::int32_t>(static_cast<std::uint32_t>(predictor) +
                                          static_cast<std::uint32_t>(diff));
    coef[0] = static_cast<std::int16_t>(predictor);

    int k = 1;
    while (k < 64) {
        r.Fill();
        const std::int32_t fast = set.fastAc[r.Peek(kFastAcBits)];
        if (fast != 0) [[likely]] {
            r.Skip(static_cast<std::uint32_t>(fast) & 0xFFu);
            if (fast & kFastEndOfBlock) [[unlikely]]
                break;
            k += (fast >> 8) & 15;
            coef[kZigzagToNatural[static_cast<std::size_t>(k)]] =
                static_cast<std::int16_t>(fast >> 16);
            ++k;
            continue;
        }
        const std::uint32_t e = LookupCode(set.ac, r.Peek16());
        r.Skip(LeafLength(e));
        const std::uint32_t rs = LeafSymbol(e);
        if (rs == 0) {  // end of block
            if (e & kOutOfTable) ++tally.outOfTable;
            break;
        }
        k += static_cast<int>(rs >> 4);
        const std::uint32_t s = rs & 15u;  // code <= 16 bits + s <= 10 bits <= 32
        const std::size_t natural = kZigzagToNatural[static_cast<std::size_t>(k)];
        const std::int32_t value = Extend(r.Take(s), s);
        coef[natural] = static_cast<std::int16_t>(value);
        if (!TermWithinRange(value, quant[natural])) ++tally.beyondRange;
        ++k;
    }
    reader = r;
    return k;
}

}  // namespace vistaro::jpeg
