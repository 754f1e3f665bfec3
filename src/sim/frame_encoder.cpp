#include "sim/frame_encoder.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <array>
#include <csetjmp>
#include <new>

#include "camera/simd_form.h"
#include "sim/sim_avx2.h"

namespace vistaro::sim {
namespace {

// Zigzag position k -> natural (row-major) position in the 8x8 block, ITU-T T.81 Figure A.6.
constexpr std::array<std::uint8_t, 64> kZigzagToNatural{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr std::uint32_t kMcuLines = 8;  // every component is sampled 1 vertically
constexpr std::size_t kMinOutputBytes = 64 * 1024;

constexpr std::uint32_t RoundUp(std::uint32_t n, std::uint32_t to) {
    return (n + to - 1) / to * to;
}

// libjpeg reports errors through error_exit, which must not return: it jumps back into
// RunEncode, whose frame holds nothing with a destructor. The encoder's state lives on the heap
// and is cleaned up by its owner, so an error never leaks.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr, int) {}

}  // namespace

struct FrameEncoderState {
    jpeg_compress_struct cinfo{};  // zeroed, so destroying it is safe even if never created
    ErrorManager error{};
    jpeg_destination_mgr destination{};
    bool created = false;     // jpeg_create_compress has run
    bool configured = false;  // the fixed parameters are set

    std::vector<std::uint8_t> output;  // its size is the capacity libjpeg may fill
    std::size_t outputBytes = 0;

    // One MCU row of each plane, and the line pointers libjpeg reads them through.
    std::vector<std::uint8_t> luma, cb, cr;
    std::array<JSAMPROW, kMcuLines> lumaRows{}, cbRows{}, crRows{};

    FrameEncoderState() = default;
    FrameEncoderState(const FrameEncoderState&) = delete;
    FrameEncoderState& operator=(const FrameEncoderState&) = delete;
    ~FrameEncoderState() { jpeg_destroy_compress(&cinfo); }
};

namespace {

using State = FrameEncoderState;

State& StateOf(j_compress_ptr cinfo) { return *static_cast<State*>(cinfo->client_data); }

// The output buffer is kept between frames and only ever grows.
void InitDestination(j_compress_ptr cinfo) {
    State& s = StateOf(cinfo);
    s.destination.next_output_byte = s.output.data();
    s.destination.free_in_buffer = s.output.size();
}

bool Grow(State& s) noexcept {
    try {
        s.output.resize(s.output.size() * 2);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    State& s = StateOf(cinfo);
    // libjpeg hands over the whole buffer here, whatever free_in_buffer says.
    const std::size_t full = s.output.size();
    if (!Grow(s)) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    s.destination.next_output_byte = s.output.data() + full;
    s.destination.free_in_buffer = s.output.size() - full;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    State& s = StateOf(cinfo);
    s.outputBytes = s.output.size() - s.destination.free_in_buffer;
}

// What stays the same from frame to frame.
void Configure(State& s) {
    jpeg_compress_struct& cinfo = s.cinfo;
    cinfo.client_data = &s;
    s.destination.init_destination = InitDestination;
    s.destination.empty_output_buffer = EmptyOutputBuffer;
    s.destination.term_destination = TermDestination;
    cinfo.dest = &s.destination;

    cinfo.in_color_space = JCS_YCbCr;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);  // YCbCr components 1, 2, 3; tables 0, 1, 1; typical Huffman
    cinfo.raw_data_in = TRUE;   // the planes come straight from the packed frame
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 1;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    // The receiving decoder has the typical Huffman tables built in and refuses a stream that
    // carries its own: marking them as already sent keeps libjpeg from writing any DHT.
    for (int t = 0; t < 2; ++t) {
        cinfo.dc_huff_tbl_ptrs[t]->sent_table = TRUE;
        cinfo.ac_huff_tbl_ptrs[t]->sent_table = TRUE;
    }
}

struct Frame {
    const std::uint8_t* packed;
    std::uint32_t width, height;
    const std::uint16_t* quant;  // 128, zigzag order
    const std::uint8_t* tone;    // 256
    bool flatTone;               // the curve leaves luma as it is
    bool splitAvx2;              // the CPU splits pairs in AVX2
};

// Splits the MCU row starting at line `top` into the three planes, the tone curve applied to
// luma. Lines below the frame repeat its last line; columns past it repeat its last column up
// to the whole blocks libjpeg reads.
void FillMcuRow(State& s, const Frame& f, std::uint32_t top) {
    const std::uint32_t pairs = f.width / 2;
    const std::size_t lumaStride = RoundUp(f.width, 16);
    const std::size_t chromaStride = RoundUp(pairs, 8);
    const std::uint32_t lines = std::min(kMcuLines, f.height - top);
    for (std::uint32_t k = 0; k < kMcuLines; ++k) {
        if (k >= lines) {
            s.lumaRows[k] = s.lumaRows[lines - 1];
            s.cbRows[k] = s.cbRows[lines - 1];
            s.crRows[k] = s.crRows[lines - 1];
            continue;
        }
        std::uint8_t* y = s.luma.data() + k * lumaStride;
        std::uint8_t* cb = s.cb.data() + k * chromaStride;
        std::uint8_t* cr = s.cr.data() + k * chromaStride;
        const std::uint8_t* src = f.packed + std::size_t{2} * f.width * (top + k);
        std::uint32_t i = 0;
#if defined(VISTARO_SIM_AVX2)
        if (f.splitAvx2) {
            // Split first, then the curve over the luma line alone.
            i = SplitPairsAvx2(src, y, cb, cr, pairs);
            if (!f.flatTone)
                for (std::uint32_t j = 0; j < 2 * i; ++j) y[j] = f.tone[y[j]];
            src += std::size_t{4} * i;
        }
#endif
        for (; i < pairs; ++i, src += 4) {
            y[2 * i] = f.tone[src[0]];
            cb[i] = src[1];
            y[2 * i + 1] = f.tone[src[2]];
            cr[i] = src[3];
        }
        std::fill(y + f.width, y + lumaStride, y[f.width - 1]);
        std::fill(cb + pairs, cb + chromaStride, cb[pairs - 1]);
        std::fill(cr + pairs, cr + chromaStride, cr[pairs - 1]);
        s.lumaRows[k] = y;
        s.cbRows[k] = cb;
        s.crRows[k] = cr;
    }
}

// Plain C-style on purpose (see ErrorManager): no automatic objects with destructors.
bool RunEncode(State& s, const Frame& f) {
    if (setjmp(s.error.jump) != 0) {
        if (s.created) jpeg_abort_compress(&s.cinfo);  // ready for the next frame
        return false;
    }
    if (!s.created) {
        s.cinfo.err = jpeg_std_error(&s.error.pub);
        s.error.pub.error_exit = OnJpegError;
        s.error.pub.emit_message = IgnoreJpegMessage;
        jpeg_create_compress(&s.cinfo);
        s.created = true;
    }
    if (!s.configured) {
        Configure(s);
        s.configured = true;
    }

    jpeg_compress_struct& cinfo = s.cinfo;
    cinfo.image_width = f.width;
    cinfo.image_height = f.height;
    // Installed on every frame: that also marks them unsent, so each frame has its own DQT.
    for (int t = 0; t < 2; ++t) {
        std::array<unsigned int, 64> natural{};
        for (std::size_t k = 0; k < 64; ++k)
            natural[kZigzagToNatural[k]] = std::clamp<unsigned int>(f.quant[64 * t + k], 1, 255);
        jpeg_add_quant_table(&cinfo, t, natural.data(), 100, TRUE);
    }

    jpeg_start_compress(&cinfo, FALSE);
    std::array<JSAMPARRAY, 3> planes{s.lumaRows.data(), s.cbRows.data(), s.crRows.data()};
    for (std::uint32_t top = 0; top < f.height; top += kMcuLines) {
        FillMcuRow(s, f, top);
        jpeg_write_raw_data(&cinfo, planes.data(), kMcuLines);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

FrameEncoder::FrameEncoder() : state_(std::make_unique<FrameEncoderState>()) {}
FrameEncoder::~FrameEncoder() = default;

std::span<const std::uint8_t> FrameEncoder::Encode(std::span<const std::uint8_t> packed422,
                                                   std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint16_t, 128> quant,
                                                   std::span<const std::uint8_t, 256> tone) {
    if (width == 0 || width % 2 != 0 || height == 0 || width > JPEG_MAX_DIMENSION ||
        height > JPEG_MAX_DIMENSION || packed422.size() < std::size_t{2} * width * height)
        return {};
    State& s = *state_;
    s.luma.resize(std::size_t{kMcuLines} * RoundUp(width, 16));
    s.cb.resize(std::size_t{kMcuLines} * RoundUp(width / 2, 8));
    s.cr.resize(s.cb.size());
    if (s.output.size() < kMinOutputBytes) s.output.resize(kMinOutputBytes);
    s.outputBytes = 0;
    bool flatTone = true;
    for (std::size_t i = 0; i < tone.size(); ++i) flatTone = flatTone && tone[i] == i;
#if defined(VISTARO_SIM_AVX2)
    const bool avx2 = ActiveSimdForm() == SimdForm::kAvx2;
#else
    const bool avx2 = false;
#endif
    const Frame frame{packed422.data(), width, height, quant.data(), tone.data(), flatTone, avx2};
    if (!RunEncode(s, frame)) return {};
    return {s.output.data(), s.outputBytes};
}

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> packed422, std::uint32_t width,
                                      std::uint32_t height,
                                      std::span<const std::uint16_t, 128> quant,
                                      std::span<const std::uint8_t, 256> tone) {
    thread_local FrameEncoder encoder;
    const std::span<const std::uint8_t> bytes =
        encoder.Encode(packed422, width, height, quant, tone);
    return {bytes.begin(), bytes.end()};
}

}  // namespace vistaro::sim
