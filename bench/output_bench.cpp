// Output speed: the BMP, PNG and SVG files of a finished symbol, by version and module size.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "output/bmp_writer.h"
#include "output/bmp_writer_internal.h"
#include "output/png_writer.h"
#include "output/svg_writer.h"
#include "output/raster.h"
#include "qr/encode_symbol.h"
#include "qr/tables.h"

namespace tarvo {
namespace {

// Lower-case letters and spaces that need exactly the version at level L.
std::vector<uint8_t> LettersForVersion(int16_t version) {
  const int32_t headerBits = 4 + CharCountBits[Byte][VersionGroup(version)];
  const int32_t bytes = (VersionTable[version].nDataCodewords[EccLevel::L] * 8 - headerBits) / 8;
  std::vector<uint8_t> text(static_cast<size_t>(bytes));
  for (size_t i = 0; i < text.size(); ++i) text[i] = i % 6 == 5 ? ' ' : static_cast<uint8_t>('a' + i * 7 % 26);
  return text;
}

// The symbol of the letters that need exactly the version at level L, or null.
std::unique_ptr<QrEncoder> SymbolOfVersion(int16_t version) {
  auto enc = std::make_unique<QrEncoder>();
  const std::vector<uint8_t> text = LettersForVersion(version);
  if (!EncodeSymbol(*enc, EccLevel::L, 0, 1, -1, text.data(), static_cast<int16_t>(text.size())) ||
      enc->m_nSymbolVersion != version) {
    return nullptr;
  }
  return enc;
}

// The file goes to /dev/null: what is measured is the pixel rows and the
// buffer, not the disk.
void BM_WriteBmpFile(benchmark::State& state) {
  const int16_t version = static_cast<int16_t>(state.range(0));
  const int16_t moduleSize = static_cast<int16_t>(state.range(1));
  const auto enc = SymbolOfVersion(version);
  auto buffer = std::make_unique<FileWriteBuffer>();
  OutputFile file;
  if (!enc) {
    state.SkipWithError("wrong version");
    return;
  }
  const int16_t side = ImageSidePixels(*enc, moduleSize);
  for (auto _ : state) {
    if (!WriteBmpFile(*buffer, file, *enc, moduleSize, "/dev/null", side, 0)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(BmpHeaderBytes + BmpRowStride(side) * static_cast<uint32_t>(side)));
}
BENCHMARK(BM_WriteBmpFile)
    ->ArgNames({"version", "size"})
    ->ArgsProduct({{1, 10, 25, 33, 38}, {1, 4, 20}})
    ->Unit(benchmark::kMicrosecond);

// The PNG file, to /dev/null: each module row's first row searched, its repeats
// matches one row back.
void BM_WritePngFile(benchmark::State& state) {
  const int16_t version = static_cast<int16_t>(state.range(0));
  const int16_t moduleSize = static_cast<int16_t>(state.range(1));
  const auto enc = SymbolOfVersion(version);
  auto buffer = std::make_unique<FileWriteBuffer>();
  auto png = std::make_unique<PngWriterState>();
  OutputFile file;
  if (!enc) {
    state.SkipWithError("wrong version");
    return;
  }
  const int16_t side = ImageSidePixels(*enc, moduleSize);
  for (auto _ : state) {
    if (!WritePngFile(*png, *buffer, file, *enc, moduleSize, "/dev/null", side, 0)) {
      state.SkipWithError("write failed");
    }
  }
}
BENCHMARK(BM_WritePngFile)
    ->ArgNames({"version", "size"})
    ->ArgsProduct({{1, 33}, {1, 4, 20}})
    ->Unit(benchmark::kMicrosecond);

// The SVG file, to /dev/null: one stroke per run of dark modules.
void BM_WriteSvgFile(benchmark::State& state) {
  const int16_t version = static_cast<int16_t>(state.range(0));
  const auto enc = SymbolOfVersion(version);
  auto buffer = std::make_unique<FileWriteBuffer>();
  OutputFile file;
  if (!enc) {
    state.SkipWithError("wrong version");
    return;
  }
  const int16_t side = ImageSidePixels(*enc, 20);
  for (auto _ : state) {
    if (!WriteSvgFile(*buffer, file, *enc, "/dev/null", side, 0)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteSvgFile)->ArgName("version")->Arg(1)->Arg(33)->Arg(38)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvo
