// The camera link's compact decoder for the baseline JPEG frames of the capture device:
// 8-bit, three components sampled 4:2:2 (H 2,1,1, V 1,1,1), the standard's typical Huffman
// tables built in, quantization tables taken from the stream and kept from frame to frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vistaro {

// Output types: what JpegDecDecode writes per pixel pair.
enum JpegDecOutput : int {
    JPEGDEC_Y0CB_Y1CR = 1,  // Y0 Cb Y1 Cr, top-down, stride 2 * width (used by the camera link)
    JPEGDEC_CB_Y0_CR_Y1 = 2,  // Cb Y0 Cr Y1, top-down, stride 2 * width
    JPEGDEC_BGR = 3,        // B G R per pixel, bottom-up, stride 3 * width
    JPEGDEC_RGB = 4,        // R G B per pixel, bottom-up, stride 3 * width
};

struct JpegDecoder;  // the instance; defined by the decoder
struct JpegDecoderDeleter {
    void operator()(JpegDecoder* decoder) const;
};
// Empty, or owns one decoder instance.
using JpegDecHandle = std::unique_ptr<JpegDecoder, JpegDecoderDeleter>;

// 0 success; 1 out of memory (handle stays empty); 2 output type not 1-4 (handle emptied).
int JpegDecCreate(JpegDecHandle& handle, int outputType);
// 0 released; 1 the handle was empty.
int JpegDecDestroy(JpegDecHandle& handle);

// Walks the markers up to the scan header. 0 when the scan is reached and the work buffer is
// ready, with the frame's width and height stored; 1 otherwise (also with no instance).
int JpegDecReadHeaders(JpegDecoder* decoder, const std::uint8_t* data, std::uint32_t length,
                       std::uint32_t* width, std::uint32_t* height);

// Decodes the frame whose headers were read last into `output` of `outputSize` bytes.
// 0 success; 1 with no instance, no headers read, or a frame this decoder refuses (sampling
// other than 4:2:2, too wide for the work buffer, output larger than outputSize).
int JpegDecDecode(JpegDecoder* decoder, std::uint8_t* output, std::size_t outputSize);

// Bytes JpegDecDecode writes for the headers last read (bits per pixel * width * height / 8).
std::size_t JpegDecOutputBytes(const JpegDecoder* decoder);

}  // namespace vistaro
