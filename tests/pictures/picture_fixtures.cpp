/*
 * Makes the picture fixtures and patches them. Bitmaps and icons are assembled field by field
 * through Writer and bmp_writer; GIFs come from giflib writing into a byte vector through a
 * callback, and JPEGs from libjpeg's memory destination. The scanners walk each format's block or
 * segment structure to find the scan data, the end of the first GIF image, a frame header or a
 * graphic control extension. They throw std::runtime_error when the structure they need is
 * missing.
 */
#include "pictures/picture_fixtures.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>  // before jpeglib.h
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

#include "support/bmp_writer.h"

namespace tx::testing::pictures {

// bytes.at throws std::out_of_range past the end; the vector is never grown.
void putLe16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes.at(at) = static_cast<std::uint8_t>(value);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  putLe16(bytes, at, value & 0xFFFF);
  putLe16(bytes, at + 2, value >> 16);
}

namespace {

// Appends little-endian fields.
class Writer {
 public:
  Writer& u8(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Writer& u16(std::uint32_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Writer& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Writer& be32(std::uint32_t v) { return u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); }
  Writer& zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  Writer& append(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // Stops at the first zero byte, so text cannot carry a NUL.
  Writer& text(const char* s) {
    while (*s) u8(static_cast<std::uint8_t>(*s++));
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
};

std::size_t rowStride(int width, int bitCount) { return bmpRowStride(width, bitCount); }

// Run-length rows: runs of one colour index, an end-of-line after each row
// and an end-of-bitmap at the end. For RLE4 the count is in pixels and the
// value byte holds two pixels.
Bytes rleRows(int width, int height, bool fourBit) {
  Bytes data;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0;) {
      // A run count is one byte, so a row of 300 pixels becomes runs of 255 and 45.
      const int run = left < 255 ? left : 255;
      data.push_back(static_cast<std::uint8_t>(run));
      // RLE8 paints row y with index y + 1; for RLE4, 0x12 alternates indexes 1 and 2.
      data.push_back(static_cast<std::uint8_t>(fourBit ? 0x12 : y + 1));
      left -= run;
    }
    // Each row ends with 0 0, except the last, which ends with 0 1 to close the bitmap.
    data.push_back(0);
    data.push_back(y + 1 == height ? 1 : 0);
  }
  return data;
}

}  // namespace

Bytes makeBmp(const BmpSpec& spec) {
  const bool rle = spec.compression == 1 || spec.compression == 2;
  BmpLayout layout{.headerSize = static_cast<int>(spec.headerSize), .width = spec.width, .height = spec.height,
                   .bitCount = spec.bitCount, .compression = spec.compression, .coloursUsed = spec.coloursUsed};
  // Colour masks after a 40-byte header with bit fields; the larger headers carry them inside.
  if ((spec.headerSize == 40 && spec.compression == 3) || spec.headerSize > 40) layout.masks = {0xF800, 0x07E0, 0x001F};
  // Up to 8 bits a palette is always written, with coloursUsed entries or else 1 << bitCount;
  // above 8 bits only coloursUsed entries. Example: 4 bits with none used gives 16.
  const std::size_t paletteEntries =
      spec.bitCount <= 8 ? (spec.coloursUsed ? spec.coloursUsed : 1u << spec.bitCount) : spec.coloursUsed;
  for (std::size_t i = 0; i < paletteEntries; ++i) {
    const auto shade = static_cast<std::uint8_t>(i * 7);
    layout.palette.push_back({shade, shade, shade});
  }
  const int rows = spec.height < 0 ? -spec.height : spec.height;
  layout.pixels = rle ? rleRows(spec.width, rows, spec.compression == 2)
                      : Bytes(bmpRowStride(spec.width, spec.bitCount) * static_cast<std::size_t>(rows), 0x5A);
  return bmpBytes(layout);
}

std::uint32_t bmpPixelOffset(const Bytes& bmp) {
  // Little-endian 32-bit field at offset 10 of the file header; bmp.at throws on bytes shorter
  // than 14.
  return bmp.at(10) | bmp.at(11) << 8 | bmp.at(12) << 16 | static_cast<std::uint32_t>(bmp.at(13)) << 24;
}

Bytes makeIco(const std::vector<IconImage>& images) {
  std::vector<Bytes> data;
  for (const IconImage& image : images) {
    Writer d;
    if (image.png) {
      // An embedded PNG is only its signature and an IHDR chunk for 8-bit RGBA, with a zero CRC
      // field.
      d.u8(0x89).text("PNG\r\n\x1A\n").be32(13).text("IHDR").be32(image.width).be32(image.height);
      d.u8(8).u8(6).u8(0).u8(0).u8(0).be32(0);
    } else {
      const std::size_t colourRows = rowStride(image.width, image.bitCount) * image.height;
      const std::size_t maskRows = rowStride(image.width, 1) * image.height;
      const std::size_t palette = image.bitCount <= 8 ? (std::size_t{1} << image.bitCount) * 4 : 0;
      // The header height is doubled to cover the colour rows and the 1-bit mask together; after
      // the image size, 16 zero bytes complete the 40-byte header.
      d.u32(40).u32(image.width).u32(image.height * 2).u16(1).u16(image.bitCount).u32(0);
      d.u32(static_cast<std::uint32_t>(colourRows + maskRows)).zeros(16);
      d.zeros(palette).zeros(colourRows).zeros(maskRows);
    }
    data.push_back(std::move(d.bytes()));
  }
  Writer w;
  w.u16(0).u16(1).u16(images.size());
  // Image data starts after the 6-byte directory header and one 16-byte entry per image.
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    // The & 0xFF stores 256 as 0; the colour count byte is 1 << bitCount up to 4 bits and 0 above
    // that.
    w.u8(image.width & 0xFF).u8(image.height & 0xFF).u8(image.bitCount <= 4 ? 1u << image.bitCount : 0).u8(0);
    w.u16(1).u16(image.bitCount).u32(data[i].size()).u32(offset);
    offset += data[i].size();
  }
  for (const Bytes& d : data) w.append(d);
  return std::move(w.bytes());
}

namespace {

int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
  // UserData is the Bytes passed to EGifOpen; giflib calls this for each chunk it writes.
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

void gifCheck(int result, const char* what) {
  if (result != GIF_OK) throw std::runtime_error(std::string("giflib failed: ") + what);
}

}  // namespace

Bytes makeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames, bool gif89) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeToBytes, &error);
  if (!gif) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(gif, gif89);
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  gifCheck(EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map), "screen");
  for (const GifFrame& frame : frames) {
    if (gif89) {
      // Keep the frame, 0.1 s delay, and the transparent index if any.
      const GifByteType control[4] = {static_cast<GifByteType>(0x04 | (frame.transparent >= 0 ? 1 : 0)), 10, 0,
                                      static_cast<GifByteType>(frame.transparent >= 0 ? frame.transparent : 0)};
      // 0x04 is disposal method 1 in bits 2 to 4; bit 0 marks the last byte as a transparent
      // index.
      gifCheck(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "control");
    }
    gifCheck(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr),
             "image");
    // Interlaced rows are stored in four passes: every 8th from 0, every
    // 8th from 4, every 4th from 2, every 2nd from 1.
    std::vector<int> order;
    if (!frame.interlaced)
      for (int y = 0; y < frame.height; ++y) order.push_back(y);
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    if (frame.interlaced)
      for (const auto& [first, step] : passes)
        for (int y = first; y < frame.height; y += step) order.push_back(y);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
    // Lines go to giflib in storage order, so for an interlaced 10-row frame y runs 0, 8, 4, 2, 6,
    // 1, 3, 5, 7, 9.
    for (const int y : order) {
      for (int x = 0; x < frame.width; ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
      gifCheck(EGifPutLine(gif, line.data(), frame.width), "line");
    }
  }
  GifFreeMapObject(map);
  gifCheck(EGifCloseFile(gif, &error), "close");
  return out;
}

std::size_t gifFirstImageEnd(const Bytes& gif) {
  const auto colourTable = [](std::uint8_t flags) -> std::size_t {
    // A table flagged by bit 7 holds 3 << (size bits + 1) bytes: low bits 1 give 12 bytes, four
    // colours.
    return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
  };
  // Each sub-block is a length byte and that many bytes; a zero length ends the chain, and at
  // throws if the chain runs off the end.
  const auto skipBlocks = [&](std::size_t at) {
    while (gif.at(at) != 0) at += 1 + gif.at(at);
    return at + 1;
  };
  // The 6-byte signature and 7-byte screen descriptor come first; byte 10 holds the screen's
  // packed flags.
  std::size_t at = 13 + colourTable(gif.at(10));
  for (;;) {
    if (gif.at(at) == '!') {
      at = skipBlocks(at + 2);
    } else if (gif.at(at) == ',') {
      // A 10-byte image descriptor whose byte 9 holds the local table flags.
      at += 10 + colourTable(gif.at(at + 9));
      return skipBlocks(at + 1);  // after the LZW code size
    } else {
      throw std::runtime_error("gif fixture: no image");
    }
  }
}

Bytes makeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg fills buffer and size; the bytes are copied out before std::free.
  jpeg_mem_dest(&info, &buffer, &size);
  const int width = spec.width, height = spec.height;
  // Both CMYK and YCCK take four-component CMYK input; only YCCK then changes the stored colour
  // space.
  const bool cmyk = spec.colour != JpegColour::Rgb;
  const int components = cmyk ? 4 : 3;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  if (spec.colour == JpegColour::Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  jpeg_set_quality(&info, 85, TRUE);
  if (spec.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    for (int x = 0; x < width; ++x) {
      JSAMPLE* p = &row[static_cast<std::size_t>(x) * components];
      if (spec.flat) {
        std::fill_n(p, components, static_cast<JSAMPLE>(160));
        continue;
      }
      // Gradients stop short of 255: with width 64 the last column gets 255 * 63 / 64 = 251.
      p[0] = static_cast<JSAMPLE>(x * 255 / width);
      p[1] = static_cast<JSAMPLE>(y * 255 / info.image_height);
      p[2] = 128;
      if (cmyk) p[3] = static_cast<JSAMPLE>(255 - (x + y) * 200 / (width + height));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

Bytes makeJpeg(int width, int height, bool progressive) {
  return makeJpeg(JpegSpec{.width = width, .height = height, .progressive = progressive});
}

Bytes withRepeatedLastScan(Bytes jpeg, int repeats) {
  // The last scan runs from its SOS marker to the EOI marker that ends the file.
  std::size_t last = jpeg.size();
  // Within scan data any 0xFF is followed by a stuffed 0x00, so FF DA here can only start a later
  // scan; starting after the first scan means a single-scan JPEG finds none.
  for (std::size_t at = jpegScanDataOffset(jpeg); at + 1 < jpeg.size(); ++at)
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) last = at;
  // Throws unless a later SOS exists and the file ends with FF D9.
  if (last == jpeg.size() || jpeg.size() < 2 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9)
    throw std::runtime_error("jpeg fixture: no last scan before the end of the image");
  const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last), jpeg.end() - 2);
  jpeg.resize(jpeg.size() - 2);
  for (int i = 0; i < repeats; ++i) jpeg.insert(jpeg.end(), scan.begin(), scan.end());
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return jpeg;
}

Bytes withGraphicControlSize(Bytes gif, std::size_t size) {
  for (std::size_t at = 13; at + 3 < gif.size(); ++at) {
    if (gif[at] != 0x21 || gif[at + 1] != 0xF9 || gif[at + 2] != 4) continue;
    const auto data = gif.begin() + static_cast<std::ptrdiff_t>(at + 3);
    gif[at + 2] = static_cast<std::uint8_t>(size);
    // Growing inserts zeros after the four data bytes, before the terminator, so size 6 adds two;
    // shrinking erases the last 4 - size data bytes.
    if (size > 4) gif.insert(data + 4, size - 4, 0);
    else gif.erase(data + static_cast<std::ptrdiff_t>(size), data + 4);
    return gif;
  }
  throw std::runtime_error("gif fixture: no graphic control extension");
}

Bytes withJpegSize(Bytes jpeg, int width, int height) {
  // The first SOF segment: FF Cx, length, precision, height, width.
  for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
    // C0 is a baseline frame header and C2 a progressive one; height and width follow the length
    // and precision, high byte first.
    if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2)) {
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  return jpeg;
}

std::size_t jpegScanDataOffset(const Bytes& jpeg) {
  std::size_t at = 2;  // after SOI
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) throw std::runtime_error("jpeg fixture: marker expected");
    const std::uint8_t marker = jpeg[at + 1];
    // The length counts its own two bytes but not the marker, so the next marker is 2 + length
    // further on: an APP0 of length 16 at offset 2 puts the next marker at 20.
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    at += 2 + length;
    if (marker == 0xDA) return at;
  }
  throw std::runtime_error("jpeg fixture: no scan");
}

}  // namespace tx::testing::pictures
