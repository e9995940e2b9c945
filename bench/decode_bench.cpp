// Times the picture decoders on one 1280 x 720 24-bit picture, in each coding of the row routines
// the run times, beside the work nothing can skip and the fastest decoders Debian packages:
// - the layered image reader the picture cache uses, in four plane codings (zlib rows, raw rows,
//   JPEG, zlib blocks of 32 x 32), beside zlib's own uncompress of the same plane for the zlib
//   codings, memcpy of the plane for the raw one and libjpeg-turbo decoding the same stream for
//   the JPEG one;
// - LoadPng of the same picture, beside libpng's simplified png_image read and stb_image;
// - LoadBmp of it, beside stb_image (and memcpy, as every line).
// Every figure counts the picture's 24-bit pixel bytes, so the ratio table's multiples are
// multiples of time.
#include <benchmark/benchmark.h>
#include <zlib.h>

// libjpeg's header needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/streams.h"
#include "graphics/dib.h"
#include "graphics/jpeg_export.h"
#include "graphics/tesk/frame_list.h"
#include "screen_bench.h"
#include "support/tesk_writer.h"

namespace {

using orvi::bench::Finish;
using orvi::test::TBytes;

constexpr std::int32_t kW = 1280;
constexpr std::int32_t kH = 720;
constexpr std::int64_t kPixelBytes = std::int64_t{kW} * kH * 3;
constexpr std::int32_t kRow = kW * 3;

// A picture that compresses as game backgrounds do: smooth gradients with some grain.
orvi::test::TPlaneRows Picture() {
  orvi::test::TPlaneRows rows;
  std::uint32_t x = 2463534242u;
  for (std::int32_t y = 0; y < kH; ++y) {
    TBytes row(kRow);
    for (std::int32_t i = 0; i < kW; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const int grain = static_cast<int>(x & 7) - 3;
      row[3 * i] = static_cast<std::uint8_t>(std::clamp(i * 255 / kW + grain, 0, 255));
      row[3 * i + 1] = static_cast<std::uint8_t>(std::clamp(y * 255 / kH + grain, 0, 255));
      row[3 * i + 2] = static_cast<std::uint8_t>(std::clamp((i + y) * 255 / (kW + kH), 0, 255));
    }
    rows.push_back(row);
  }
  return rows;
}

enum TCoding { cdZlib, cdRaw, cdJpeg, cdBlocks };

struct TCase {
  TBytes File;   // the layered image
  TBytes Plane;  // its pixel plane as stored
};

TCase MakeCase(TCoding coding) {
  const orvi::test::TPlaneRows rows = Picture();
  TCase c;
  std::string root;
  switch (coding) {
    case cdZlib:
      c.Plane = orvi::test::Zlib(orvi::test::RowsBody(rows));
      root = "CompType=\"0\" BlockWidth=\"0\"";
      break;
    case cdRaw:
      c.Plane = orvi::test::RowsBody(rows);
      root = "CompType=\"1\" BlockWidth=\"0\"";
      break;
    case cdJpeg: {
      orvi::TDIB dib;
      dib.SetSize(kW, kH, 24);
      for (std::int32_t y = 0; y < kH; ++y)
        std::memcpy(dib.GetScanLine(y), rows[static_cast<std::size_t>(y)].data(), kRow);
      orvi::TMemoryStream jpeg;
      orvi::WriteJpeg(jpeg, dib, 80);
      c.Plane = TBytes(jpeg.Memory(), jpeg.Memory() + jpeg.GetSize());
      root = "CompType=\"2\" CompLevel=\"80\"";
      break;
    }
    case cdBlocks:
      c.Plane = orvi::test::Zlib(orvi::test::BlocksBody(rows, kW, 24, 32, 32));
      root = "CompType=\"0\" BlockWidth=\"32\" BlockHeight=\"32\"";
      break;
  }
  TBytes planes;
  orvi::test::PutPlane(planes, c.Plane);
  orvi::test::PutPlane(planes, {});
  const std::string xml =
      orvi::test::XmlDeclaration() +
      orvi::test::XmlElement(
          "Frames", "Count=\"1\" " + root,
          orvi::test::XmlElement(
              "Frame", "",
              orvi::test::XmlElement("Layers",
                                     "Count=\"1\" Width=\"1280\" Height=\"720\" Bpp=\"24\"",
                                     orvi::test::XmlElement("Layer", ""))));
  c.File = orvi::test::TeskXmlFile(xml, planes);
  return c;
}

const TCase& Case(TCoding coding) {
  static std::map<TCoding, TCase> cases;
  auto found = cases.find(coding);
  if (found == cases.end()) found = cases.emplace(coding, MakeCase(coding)).first;
  return found->second;
}

// The picture as a 24-bit DIB (rows bottom-up, blue first).
const orvi::TDIB& PictureDib() {
  static orvi::TDIB dib;
  if (dib.GetWidth() == 0) {
    const orvi::test::TPlaneRows rows = Picture();
    dib.SetSize(kW, kH, 24);
    for (std::int32_t y = 0; y < kH; ++y)
      std::memcpy(dib.GetScanLine(y), rows[static_cast<std::size_t>(y)].data(), kRow);
  }
  return dib;
}

// The picture as a PNG file written by libpng at its default compression.
const TBytes& PngFile() {
  static const TBytes file = [] {
    const orvi::test::TPlaneRows rows = Picture();
    TBytes pixels;
    for (const TBytes& row : rows) pixels.insert(pixels.end(), row.begin(), row.end());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), kRow, nullptr);
    TBytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), kRow, nullptr);
    out.resize(size);
    return out;
  }();
  return file;
}

// The picture as a 24-bit Windows bitmap, written by the picture's own writer.
const TBytes& BmpFile() {
  static const TBytes file = [] {
    orvi::TMemoryStream s;
    PictureDib().SaveToStream(s);
    return TBytes(s.Memory(), s.Memory() + s.GetSize());
  }();
  return file;
}

void TeskLoad(benchmark::State& state, TCoding coding) {
  const TCase& c = Case(coding);
  orvi::TMemoryStream s;
  s.Write(c.File.data(), static_cast<std::int64_t>(c.File.size()));
  for (auto _ : state) {
    s.SetPosition(0);
    orvi::TTeskFrameList list;
    list.LoadFromStream(s, {});
    benchmark::DoNotOptimize(list.GetFrame(0).Composite.GetBits());
  }
  Finish(state, kPixelBytes);
}

void Inflate(benchmark::State& state, TCoding coding) {
  const TCase& c = Case(coding);
  TBytes out(static_cast<std::size_t>(kPixelBytes) + 65536 * 8);
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, c.Plane.data(), static_cast<uLong>(c.Plane.size())) != Z_OK) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state, kPixelBytes);
}

void BM_Memcpy(benchmark::State& state) {
  const TCase& c = Case(cdRaw);
  TBytes out(c.Plane.size());
  for (auto _ : state) {
    std::memcpy(out.data(), c.Plane.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state, kPixelBytes);
}

void BM_JpegDecode(benchmark::State& state) {
  const TCase& c = Case(cdJpeg);
  TBytes out(static_cast<std::size_t>(kPixelBytes));
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, c.Plane.data(), static_cast<unsigned long>(c.Plane.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out.data() + static_cast<std::size_t>(info.output_scanline) * kRow;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, kPixelBytes);
}

// A frame list from a picture file in memory, through one of its single-picture loaders.
template <void (orvi::TTeskFrameList::*Load)(orvi::TStream&)>
void LoadPicture(benchmark::State& state, const TBytes& file) {
  orvi::TMemoryStream s;
  s.Write(file.data(), static_cast<std::int64_t>(file.size()));
  for (auto _ : state) {
    s.SetPosition(0);
    orvi::TTeskFrameList list;
    (list.*Load)(s);
    benchmark::DoNotOptimize(list.GetFrame(0).Composite.GetBits());
  }
  Finish(state, kPixelBytes);
}

void BM_LoadPng(benchmark::State& state) {
  LoadPicture<&orvi::TTeskFrameList::LoadPng>(state, PngFile());
}

void BM_LoadBmp(benchmark::State& state) {
  LoadPicture<&orvi::TTeskFrameList::LoadBmp>(state, BmpFile());
}

// libpng's simplified reader into a 24-bit buffer, blue first as the picture is stored.
void BM_LibpngRead(benchmark::State& state) {
  const TBytes& file = PngFile();
  TBytes out(static_cast<std::size_t>(kPixelBytes));
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
      state.SkipWithError("libpng refused the picture");
      break;
    }
    image.format = PNG_FORMAT_BGR;
    if (png_image_finish_read(&image, nullptr, out.data(), kRow, nullptr) == 0) {
      state.SkipWithError("libpng refused the picture");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state, kPixelBytes);
}

void StbLoad(benchmark::State& state, const TBytes& file) {
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* data =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 3);
    if (data == nullptr) {
      state.SkipWithError("stb_image refused the picture");
      break;
    }
    benchmark::DoNotOptimize(data);
    stbi_image_free(data);
  }
  Finish(state, kPixelBytes);
}

void Picture24(benchmark::internal::Benchmark* b) {
  b->Args({kW, kH, 24})->Unit(benchmark::kMillisecond);
}

void RegisterAll() {
  using orvi::bench::RegisterCoded;
  using orvi::bench::RegisterPlain;
  RegisterPlain("BM_Memcpy", BM_Memcpy, Picture24);
  const std::pair<const char*, TCoding> loads[] = {{"BM_TeskLoadZlibRows", cdZlib},
                                                   {"BM_TeskLoadRawRows", cdRaw},
                                                   {"BM_TeskLoadJpeg", cdJpeg},
                                                   {"BM_TeskLoadZlibBlocks", cdBlocks}};
  for (const auto& [name, coding] : loads) {
    RegisterCoded(
        name, [coding = coding](benchmark::State& state) { TeskLoad(state, coding); }, Picture24);
  }
  RegisterPlain(
      "BM_InflateRows", [](benchmark::State& state) { Inflate(state, cdZlib); }, Picture24);
  RegisterPlain(
      "BM_InflateBlocks", [](benchmark::State& state) { Inflate(state, cdBlocks); }, Picture24);
  RegisterPlain("BM_JpegDecode", BM_JpegDecode, Picture24);
  RegisterCoded("BM_LoadPng", BM_LoadPng, Picture24);
  RegisterPlain("BM_LibpngRead", BM_LibpngRead, Picture24);
  RegisterPlain(
      "BM_StbPng", [](benchmark::State& state) { StbLoad(state, PngFile()); }, Picture24);
  RegisterCoded("BM_LoadBmp", BM_LoadBmp, Picture24);
  RegisterPlain(
      "BM_StbBmp", [](benchmark::State& state) { StbLoad(state, BmpFile()); }, Picture24);
}

// The raw rows have memcpy alone for their peer, the first column of every line.
constexpr orvi::bench::TRatioLine kTable[] = {
    {"BM_TeskLoadZlibRows", "BM_InflateRows"},
    {"BM_TeskLoadRawRows", nullptr},
    {"BM_TeskLoadJpeg", "BM_JpegDecode"},
    {"BM_TeskLoadZlibBlocks", "BM_InflateBlocks"},
    {"BM_LoadPng", "BM_LibpngRead"},
    {"BM_LoadPng", "BM_StbPng"},
    {"BM_LoadBmp", "BM_StbBmp"},
};

}  // namespace

int main(int argc, char** argv) {
  return orvi::bench::Main(argc, argv, RegisterAll, kTable);
}
