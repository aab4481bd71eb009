// Encoder speed: the bit stream, one Reed-Solomon block and whole symbols.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qr/bit_stream.h"
#include "qr/encode_symbol.h"
#include "qr/masking.h"
#include "qr/masking_internal.h"
#include "qr/matrix_layout.h"
#include "qr/reed_solomon.h"
#include "qr/tables.h"

namespace tarvo {
namespace {

// Mixed text: runs of digits, capitals, lower case and Shift_JIS kanji pairs.
std::vector<uint8_t> MixedSource(size_t length) {
  const std::string pieces[] = {"0123456789012", "HELLO WORLD ", "mail body text, ", "\x93\x5F\xE4\xAA\x8A\xBF"};
  std::vector<uint8_t> source;
  for (size_t i = 0; source.size() < length; ++i) {
    const std::string& piece = pieces[i % 4];
    source.insert(source.end(), piece.begin(), piece.end());
  }
  source.resize(length);
  if (length >= 2 && source[length - 1] >= 0x81) source[length - 1] = 'x';  // no lead byte cut in half
  return source;
}

// Lower-case letters and spaces, like bench/compare's encode case: every space
// opens a segment and the byte merge pass joins them all again.
std::vector<uint8_t> LettersAndSpaces(size_t length) {
  const char chars[] = "abcdefghijklmnopqrstuvwxyz      ";
  std::vector<uint8_t> source;
  uint32_t s = 2000;
  while (source.size() < length) {
    s = (s * 1103515245u + 12345u) % 2147483648u;
    source.push_back(static_cast<uint8_t>(chars[(s / 65536) % 32]));
  }
  return source;
}

void BM_BuildBitStream(benchmark::State& state, std::vector<uint8_t> (*makeSource)(size_t)) {
  auto enc = std::make_unique<QrEncoder>();
  const std::vector<uint8_t> source = makeSource(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildBitStream(*enc, source.data(), static_cast<int16_t>(source.size()), 2));
  }
}
BENCHMARK_CAPTURE(BM_BuildBitStream, mixed, MixedSource)->Arg(20)->Arg(2956);
BENCHMARK_CAPTURE(BM_BuildBitStream, letters_and_spaces, LettersAndSpaces)->Arg(2000);

void BM_ComputeEccCodewordsLargestBlock(benchmark::State& state) {
  uint8_t work[EccWorkBytes] = {};
  for (auto _ : state) {
    for (int i = 0; i < 123; ++i) work[i] = static_cast<uint8_t>(i * 31 + 7);
    for (int i = 123; i < EccWorkBytes; ++i) work[i] = 0;
    ComputeEccCodewords(work, 123, 30);
    benchmark::DoNotOptimize(work[0]);
  }
}
BENCHMARK(BM_ComputeEccCodewordsLargestBlock);

// A byte text that needs exactly the version at level M.
std::vector<uint8_t> SourceForVersion(int16_t version) {
  const int16_t group = VersionGroup(version);
  const int32_t headerBits = 4 + CharCountBits[Byte][group];
  const int32_t bytes = (VersionTable[version].nDataCodewords[EccLevel::M] * 8 - headerBits) / 8;
  return std::vector<uint8_t>(static_cast<size_t>(bytes), 'a');
}

void BM_EncodeSymbol(benchmark::State& state) {
  const int16_t version = static_cast<int16_t>(state.range(0));
  const int16_t mask = static_cast<int16_t>(state.range(1));
  auto enc = std::make_unique<QrEncoder>();
  const std::vector<uint8_t> source = SourceForVersion(version);
  for (auto _ : state) {
    const int16_t ok = EncodeSymbol(*enc, EccLevel::M, 0, 1, mask, source.data(), static_cast<int16_t>(source.size()));
    if (!ok || enc->m_nSymbolVersion != version) state.SkipWithError("wrong version");
    benchmark::DoNotOptimize(enc->m_byModuleData[0][0]);
  }
}
BENCHMARK(BM_EncodeSymbol)
    ->ArgNames({"version", "mask"})
    ->ArgsProduct({{1, 10, 25, 38}, {-1, 3}})
    ->Unit(benchmark::kMicrosecond);

// One trial's score of a finished matrix, as the tests and the debug tools
// take it (the search itself scores all eight masks from one reading).
void BM_ScoreMask(benchmark::State& state) {
  const int16_t version = static_cast<int16_t>(state.range(0));
  auto enc = std::make_unique<QrEncoder>();
  const std::vector<uint8_t> source = SourceForVersion(version);
  EncodeSymbol(*enc, EccLevel::M, 0, 1, 0, source.data(), static_cast<int16_t>(source.size()));
  for (auto _ : state) benchmark::DoNotOptimize(ScoreMask(*enc));
}
BENCHMARK(BM_ScoreMask)->ArgName("version")->Arg(1)->Arg(10)->Arg(25)->Arg(33)->Arg(38)->Unit(benchmark::kMicrosecond);

// The eight trials of the mask search on a laid-out matrix: on bit planes
// (the Linux build's) and in place (the DOS build's, whose instruction count
// under -m32 -march=i386 stands in for the DOS machine's time).
std::unique_ptr<QrEncoder> LaidOutSymbol(int16_t version) {
  auto enc = std::make_unique<QrEncoder>();
  const std::vector<uint8_t> source = SourceForVersion(version);
  EncodeSymbol(*enc, EccLevel::M, 0, 1, 0, source.data(), static_cast<int16_t>(source.size()));
  std::memset(enc->m_byModuleData, 0, sizeof enc->m_byModuleData);
  LayoutFunctionPatterns(*enc);
  PlaceCodewords(*enc);
  return enc;
}

void BM_MaskSearchOnPlanes(benchmark::State& state) {
  const auto enc = LaidOutSymbol(static_cast<int16_t>(state.range(0)));
  int32_t scores[8];
  for (auto _ : state) {
    ScoreAllMasks(*enc, scores);
    benchmark::DoNotOptimize(scores);
  }
}
BENCHMARK(BM_MaskSearchOnPlanes)->ArgName("version")->Arg(1)->Arg(10)->Arg(38)->Unit(benchmark::kMicrosecond);

void BM_MaskSearchInPlace(benchmark::State& state) {
  const auto enc = LaidOutSymbol(static_cast<int16_t>(state.range(0)));
  int32_t scores[8];
  for (auto _ : state) {
    ScoreMasksInPlace(*enc, scores);
    benchmark::DoNotOptimize(scores);
  }
}
BENCHMARK(BM_MaskSearchInPlace)->ArgName("version")->Arg(1)->Arg(10)->Arg(38)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvo
