/*
 * Supplies JPEG frames to tests in two ways and gives a reference decode to compare against.
 * MakePicture's samples go through EncodeWithLibjpeg, and DeviceFrame then drops the Huffman
 * tables from the result with StripSegments. BuildFrame instead joins hand-chosen header fields
 * and entropy bytes, which BitWriter can produce, by way of Segment and Concat. ReferencePacked
 * decodes a frame with libjpeg and repacks its planes. Both libjpeg users install the same error
 * handlers, so a fatal error jumps back into the function that made the call and yields an empty
 * result.
 */
#include "jpeg_test_frames.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <random>

// clang-format off
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
// clang-format on

namespace vistaro::jpegtest {
namespace {

// pub has to stay the first member: libjpeg only hands back a pointer to it, and OnError casts
// that pointer to the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process. The jump lands in
// the caller's setjmp branch, which cleans up.
void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
void OnMessage(j_common_ptr) {}

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

Bytes MakePicture(std::uint32_t width, std::uint32_t height, Content content, std::uint32_t seed) {
    Bytes p(std::size_t{width} * height * 3);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* px = &p[(std::size_t{y} * width + x) * 3];
            switch (content) {
                case Content::kFlat:
                    // Luma depends on the seed and lies in 90 to 189; seed 1 gives 91.
                    px[0] = static_cast<std::uint8_t>(90 + seed % 100);
                    px[1] = 110;
                    px[2] = 150;
                    break;
                case Content::kSaturatedEdges: {
                    // Cells of 3 x 5 pixels do not line up with 8 x 8 blocks, so luma edges fall
                    // inside the blocks.
                    const bool stripe = ((x / 3) + (y / 5)) % 2 == 0;
                    const bool block = ((x / 8) ^ (y / 8)) & 1;
                    px[0] = stripe ? 255 : 0;
                    px[1] = block ? 255 : 0;
                    px[2] = (x / 5) % 2 ? 0 : 255;
                    break;
                }
                case Content::kNatural: {
                    const double cx = width / 2.0, cy = height * 0.45;
                    const double dx = (x - cx) / (width * 0.18 + 1),
                                 dy = (y - cy) / (height * 0.25 + 1);
                    const bool face = dx * dx + dy * dy < 1.0;
                    double luma = 60 + 120.0 * y / (height + 1) + 30.0 * x / (width + 1);
                    // Luma falls from 170 at the centre of the ellipse to just above 130 at its
                    // rim.
                    if (face) luma = 170 - 40 * (dx * dx + dy * dy);
                    if ((x % 37) < 2 && !face) luma = 240;  // hard edges
                    luma += noise(rng);
                    px[0] = Clamp(luma);
                    // Integer division narrows the noise to -4..4, so Cb inside the ellipse stays
                    // within 106 to 114. These draws advance the same generator as luma, so their
                    // order affects later pixels.
                    px[1] = Clamp(face ? 110 + noise(rng) / 3 : 128 + 40.0 * x / (width + 1));
                    px[2] = Clamp(face ? 160 + noise(rng) / 3 : 128 - 30.0 * y / (height + 1));
                    break;
                }
            }
        }
    }
    return p;
}

Bytes EncodeWithLibjpeg(const Bytes& picture, std::uint32_t width, std::uint32_t height,
                        const EncodeOptions& options) {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.output_message = OnMessage;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Reached a second time, with a nonzero value, when OnError jumps. It has to be set before the
    // first libjpeg call that can fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    // Needs in_color_space to be set already, and resets quality, sampling and table choices, so
    // each override has to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, options.forceBaseline ? TRUE : FALSE);
    // A scale of 100 percent keeps the given values as they are. This follows jpeg_set_quality
    // because that call fills the same table slots.
    if (options.lumaQuant)
        jpeg_add_quant_table(&cinfo, 0, options.lumaQuant->data(), 100,
                             options.forceBaseline ? TRUE : FALSE);
    if (options.chromaQuant)
        jpeg_add_quant_table(&cinfo, 1, options.chromaQuant->data(), 100,
                             options.forceBaseline ? TRUE : FALSE);
    // DeviceFrame depends on this: tables optimised for the picture could not be left out of the
    // frame and replaced by the standard ones.
    cinfo.optimize_coding = FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = options.h[static_cast<std::size_t>(c)];
        cinfo.comp_info[c].v_samp_factor = options.v[static_cast<std::size_t>(c)];
        if (options.chromaUsesLumaTables) {
            cinfo.comp_info[c].dc_tbl_no = 0;
            cinfo.comp_info[c].ac_tbl_no = 0;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t{width} * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&picture[cinfo.next_scanline * stride]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // outSize is final only after jpeg_finish_compress has flushed the stream. The buffer comes
    // from malloc and is not released by jpeg_destroy_compress, hence the separate free.
    Bytes result(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return result;
}

Bytes StripSegments(const Bytes& frame, std::uint8_t marker) {
    Bytes out(frame.begin(), frame.begin() + 2);
    std::size_t pos = 2;
    while (pos + 4 <= frame.size() && frame[pos] == 0xFF) {
        const std::uint8_t m = frame[pos + 1];
        // Entropy-coded data follows the scan header and has no segment lengths, so the walk stops
        // here and the rest is copied unchanged.
        if (m == 0xDA) break;
        // The length counts its own two bytes but not the marker: 00 43 means 67, so the segment
        // takes 69 bytes.
        const std::size_t len = (std::size_t{frame[pos + 2]} << 8) | frame[pos + 3];
        if (m != marker) out.insert(out.end(), frame.begin() + pos, frame.begin() + pos + 2 + len);
        pos += 2 + len;
    }
    out.insert(out.end(), frame.begin() + pos, frame.end());
    return out;
}

Bytes DeviceFrame(std::uint32_t width, std::uint32_t height, Content content, int quality,
                  std::uint32_t seed) {
    EncodeOptions options;
    options.quality = quality;
    return StripSegments(
        EncodeWithLibjpeg(MakePicture(width, height, content, seed), width, height, options), 0xC4);
}

Bytes ReferencePacked(const Bytes& frame, std::uint32_t width, std::uint32_t height,
                      std::uint8_t fill) {
    Bytes packed(std::size_t{width} * height * 2, fill);
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.output_message = OnMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, frame.data(), static_cast<unsigned long>(frame.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Must be set between reading the header and starting the decode.
    cinfo.raw_data_out = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);

    // Planes as wide as the blocks libjpeg decodes (whole MCUs), eight lines per call.
    std::array<std::vector<Bytes>, 3> planes;
    std::array<std::vector<JSAMPROW>, 3> rows;
    std::array<JSAMPARRAY, 3> image{};
    for (int c = 0; c < 3; ++c) {
        // For a 4:2:2 stream 20 pixels wide there are 2 MCUs per row, giving 32 luma and 16 chroma
        // samples per line.
        const std::size_t w =
            std::size_t{cinfo.MCUs_per_row} * cinfo.comp_info[c].h_samp_factor * DCTSIZE;
        planes[c].assign(DCTSIZE, Bytes(w));
        for (auto& line : planes[c]) rows[c].push_back(line.data());
        image[c] = rows[c].data();
    }
    // Every MCU of the stream in stream order: 8 lines of 16 luma, 8 Cb, 8 Cr samples.
    std::vector<std::array<std::uint8_t, 256>> mcus;
    const std::uint32_t streamMcusPerRow = cinfo.MCUs_per_row;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_raw_data(&cinfo, image.data(), DCTSIZE);
        for (std::uint32_t m = 0; m < streamMcusPerRow; ++m) {
            std::array<std::uint8_t, 256> mcu;
            for (std::uint32_t k = 0; k < 8; ++k)
                for (std::uint32_t i = 0; i < 8; ++i) {
                    // Each line of an MCU takes 32 bytes; i = 1 fills bytes 4 to 7 with Y2 Cb1 Y3
                    // Cr1.
                    mcu[32 * k + 4 * i] = planes[0][k][16 * m + 2 * i];
                    mcu[32 * k + 4 * i + 1] = planes[1][k][8 * m + i];
                    mcu[32 * k + 4 * i + 2] = planes[0][k][16 * m + 2 * i + 1];
                    mcu[32 * k + 4 * i + 3] = planes[2][k][8 * m + i];
                }
            mcus.push_back(mcu);
        }
    }
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    // The whole MCUs at their places in the picture; a partial MCU at the end of a row of the
    // stream is not part of it.
    for (std::uint32_t r = 0; r < height / 8; ++r)
        for (std::uint32_t m = 0; m < width / 16; ++m) {
            // Indexed by the stream's own row length, which may exceed width / 16: at width 40 a
            // row holds 3 MCUs, 2 are copied, and row 1 starts at index 3.
            const std::size_t index = std::size_t{r} * streamMcusPerRow + m;
            // A stream with fewer MCUs than the picture leaves the remainder at fill.
            if (index >= mcus.size()) return packed;
            for (std::uint32_t k = 0; k < 8; ++k)
                std::copy_n(&mcus[index][32 * k], 32,
                            &packed[(std::size_t{r} * 8 + k) * width * 2 + 32 * m]);
        }
    return packed;
}

std::size_t EntropyStart(const Bytes& frame) {
    std::size_t pos = 2;
    while (pos + 4 <= frame.size() && frame[pos] == 0xFF) {
        const std::size_t len = (std::size_t{frame[pos + 2]} << 8) | frame[pos + 3];
        // Skips the marker and the header; BuildFrame's 10-byte scan payload puts the data 14
        // bytes after the marker's start.
        if (frame[pos + 1] == 0xDA) return pos + 2 + len;
        pos += 2 + len;
    }
    return 0;
}

// acc_ and count_ carry an unfinished byte over to the next call, so codes may straddle bytes.
void BitWriter::Put(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        acc_ = (acc_ << 1) | ((bits >> i) & 1u);
        if (++count_ == 8) {
            bytes_.push_back(static_cast<std::uint8_t>(acc_));
            // A zero after FF keeps a decoder from taking the data for a marker.
            if (acc_ == 0xFF) bytes_.push_back(0x00);
            acc_ = 0;
            count_ = 0;
        }
    }
}

void BitWriter::PutValue(int value, int size) {
    if (size == 0) return;
    // With size 3, 5 becomes 101 and -5 becomes -6, whose low bits are 010. size must be the
    // value's magnitude category, or bits are lost.
    const int coded = value < 0 ? value - 1 : value;
    Put(static_cast<std::uint32_t>(coded) & ((1u << size) - 1u), size);
}

Bytes BitWriter::Finish() {
    // With 3 bits pending this adds five ones. Going through Put means a padded byte of FF is
    // stuffed too.
    if (count_ > 0) Put((1u << (8 - count_)) - 1u, 8 - count_);
    return bytes_;
}

Bytes Segment(std::uint8_t marker, const Bytes& payload) {
    // The 16-bit length field limits the payload to 65533 bytes.
    const std::size_t len = payload.size() + 2;
    Bytes s = {0xFF, marker, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes BuildFrame(const FrameRecipe& recipe) {
    Bytes frame = {0xFF, 0xD8};
    for (const auto& [pqTq, values] : recipe.dqt) {
        Bytes payload = {pqTq};
        for (std::uint16_t v : values) {
            // A nonzero high nibble selects 16-bit entries, high byte first, so the payload grows
            // from 65 to 129 bytes.
            if (pqTq >> 4) payload.push_back(static_cast<std::uint8_t>(v >> 8));
            payload.push_back(static_cast<std::uint8_t>(v));
        }
        frame = Concat({frame, Segment(0xDB, payload)});
    }
    Bytes sof = {8,
                 static_cast<std::uint8_t>(recipe.height >> 8),
                 static_cast<std::uint8_t>(recipe.height),
                 static_cast<std::uint8_t>(recipe.width >> 8),
                 static_cast<std::uint8_t>(recipe.width),
                 3};
    for (std::uint8_t c = 0; c < 3; ++c) {
        sof.push_back(static_cast<std::uint8_t>(c + 1));
        sof.push_back(recipe.sampling[c]);
        sof.push_back(recipe.quantTable[c]);
    }
    // Component ids 1 to 3 match those in sof; the first uses Huffman tables 0, the others tables
    // 1. No DHT is written, so the decoder has to supply them.
    const Bytes sos = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    // The entropy bytes go in untouched, so they must already be stuffed and padded, as Finish
    // returns them.
    return Concat({frame, Segment(0xC0, sof), Segment(0xDA, sos), recipe.entropy, {0xFF, 0xD9}});
}

}  // namespace vistaro::jpegtest
