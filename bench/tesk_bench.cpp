// Decodes a 1280 x 720 24-bit layered image through the reader the picture cache uses, in four
// plane codings (zlib rows, raw rows, JPEG, zlib blocks of 32 x 32), beside the work nothing can
// skip: zlib's own inflate of the same plane for the zlib codings, memcpy of the plane for the
// raw one, and libjpeg decoding the same stream to a buffer for the JPEG one. After the table
// each load is printed as a multiple of its peer's time (the aim is 1.2 at most, and 15 ms).

#include <benchmark/benchmark.h>
#include <zlib.h>

// libjpeg's header needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/streams.h"
#include "graphics/jpeg_export.h"
#include "graphics/tesk/frame_list.h"
#include "rate_reporter.h"
#include "screen_bench.h"
#include "support/tesk_writer.h"

namespace {

using orvi::bench::Finish;
using orvi::test::TBytes;

// Builds one synthetic picture, stores it in four plane codings and times the layered image reader
// against a bare decode or copy of the same stored plane. MakeCase produces both the whole file
// and its plane, and Case keeps them so that the loader and its peer work on identical data. Each
// benchmark reports the same number of pixel bytes per iteration, whatever the compressed size, so
// a quotient of two rates is a quotient of times. The reporter pairs the runs by name, using the
// values of TCoding as arguments.
constexpr std::int32_t kW = 1280;
constexpr std::int32_t kH = 720;
// 1280 x 720 x 3 is 2,764,800 bytes.
constexpr std::int64_t kPixelBytes = std::int64_t{kW} * kH * 3;
constexpr std::int32_t kRow = kW * 3;

// A picture that compresses as game backgrounds do: smooth gradients with some grain.
orvi::test::TPlaneRows Picture() {
  orvi::test::TPlaneRows rows;
  // A fixed nonzero seed makes the picture the same in each run; a zero state would stay zero
  // under the shifts and xors below.
  std::uint32_t x = 2463534242u;
  for (std::int32_t y = 0; y < kH; ++y) {
    TBytes row(kRow);
    for (std::int32_t i = 0; i < kW; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      // The low three bits give a grain of -3 to 4, which can leave the byte range at the edges:
      // at i = 0 a grain of -3 is clamped to 0.
      const int grain = static_cast<int>(x & 7) - 3;
      row[3 * i] = static_cast<std::uint8_t>(std::clamp(i * 255 / kW + grain, 0, 255));
      row[3 * i + 1] = static_cast<std::uint8_t>(std::clamp(y * 255 / kH + grain, 0, 255));
      row[3 * i + 2] = static_cast<std::uint8_t>(std::clamp((i + y) * 255 / (kW + kH), 0, 255));
    }
    rows.push_back(row);
  }
  return rows;
}

// The values are the benchmark arguments and so part of the run names, and their order is that of
// kPeers and kNames in the reporter. Changing one means changing the others.
enum TCoding { cdZlib, cdRaw, cdJpeg, cdBlocks };

struct TCase {
  TBytes File;   // the layered image
  TBytes Plane;  // its pixel plane as stored
};

// The plane is kept before it is wrapped into the file, so a peer can work on the bare stream with
// no header or XML to skip.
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
      // Copied row by row through GetScanLine, so the layout of the rows inside the bitmap does
      // not matter here.
      for (std::int32_t y = 0; y < kH; ++y)
        std::memcpy(dib.GetScanLine(y), rows[static_cast<std::size_t>(y)].data(), kRow);
      orvi::TMemoryStream jpeg;
      orvi::WriteJpeg(jpeg, dib, 80);
      // The bytes are copied out because the stream ends with this block.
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

// Builds a case on first use, which the benchmarks do ahead of their timed loops. References into
// a std::map stay valid when other cases are added later.
const TCase& Case(TCoding coding) {
  static std::map<TCoding, TCase> cases;
  auto found = cases.find(coding);
  if (found == cases.end()) found = cases.emplace(coding, MakeCase(coding)).first;
  return found->second;
}

void BM_TeskLoad(benchmark::State& state) {
  const TCase& c = Case(static_cast<TCoding>(state.range(0)));
  orvi::TMemoryStream s;
  s.Write(c.File.data(), static_cast<std::int64_t>(c.File.size()));
  for (auto _ : state) {
    // The stream is filled once, so each load has to start again from its beginning.
    s.SetPosition(0);
    // A new list per iteration makes each load start from nothing; its construction and
    // destruction are part of the time.
    orvi::TTeskFrameList list;
    list.LoadFromStream(s, {});
    benchmark::DoNotOptimize(list.GetFrame(0).Composite.GetBits());
  }
  Finish(state, kPixelBytes);
}

void BM_Inflate(benchmark::State& state) {
  const TCase& c = Case(static_cast<TCoding>(state.range(0)));
  // The extra 524,288 bytes leave room for a body larger than the pixels, as uncompress fails when
  // the output does not fit.
  TBytes out(static_cast<std::size_t>(kPixelBytes) + 65536 * 8);
  for (auto _ : state) {
    // Set anew each time, because uncompress replaces the capacity with the length it wrote.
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
    // The error handler must be in place before the decompressor is created, since creation can
    // already report an error through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, c.Plane.data(), static_cast<unsigned long>(c.Plane.size()));
    jpeg_read_header(&info, TRUE);
    // Set after the header is read, which puts in a default, and before decompression starts,
    // which fixes the choice. BGR is the byte order of a 24-bit bitmap.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      // Reading a scanline advances output_scanline, which both places the next row, 3840 bytes
      // further on, and ends the loop.
      JSAMPROW row = out.data() + static_cast<std::size_t>(info.output_scanline) * kRow;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, kPixelBytes);
}

BENCHMARK(BM_TeskLoad)
    ->Arg(cdZlib)
    ->Arg(cdRaw)
    ->Arg(cdJpeg)
    ->Arg(cdBlocks)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->Arg(cdZlib)->Arg(cdBlocks)->Unit(benchmark::kMillisecond);
// Without an argument the run is named plain BM_Memcpy, as the reporter's table expects.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

class TRatioReporter : public orvi::bench::TRateReporter {
 public:
  TRatioReporter() : TRateReporter("bytes_per_second") {}

 protected:
  void PrintTable(std::ostream& out) override {
    static const std::pair<const char*, const char*> kPeers[] = {
        {"BM_TeskLoad/0", "BM_Inflate/0"},
        {"BM_TeskLoad/1", "BM_Memcpy"},
        {"BM_TeskLoad/2", "BM_JpegDecode"},
        {"BM_TeskLoad/3", "BM_Inflate/3"},
    };
    static const char* const kNames[] = {"zlib rows", "raw rows", "JPEG", "zlib blocks"};
    out << "\n1280 x 720 x 24 load: milliseconds, and time as a multiple of the peer's\n";
    for (std::size_t i = 0; i < std::size(kPeers); ++i) {
      const std::optional<double> mine = Rate(kPeers[i].first), theirs = Rate(kPeers[i].second);
      // A pair is left out when either run was filtered away.
      if (!mine || !theirs) continue;
      // At 276,480,000 bytes per second the load takes 10.00 ms; a peer at 331,776,000 makes the
      // multiple 1.20. The peer's name is shown without its BM_ prefix.
      out << std::left << std::setw(14) << kNames[i] << std::right << std::fixed
          << std::setprecision(2) << std::setw(8) << 1000.0 * kPixelBytes / *mine << " ms"
          << std::setw(8) << *theirs / *mine << " " << std::string(kPeers[i].second).substr(3)
          << "\n";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TRatioReporter reporter;
  return orvi::bench::RunBenchmarks(argc, argv, reporter);
}
