#include "output/deflate_huffman.h"

#include <algorithm>

namespace tarvo {
namespace {

constexpr int MaxSymbols = 286;

struct Leaf {
  uint32_t weight;
  uint16_t symbol;
};

// Depths in a Huffman tree of n >= 2 leaves sorted by weight, built from two
// queues (the leaves, and the inner nodes, which arise in order of weight);
// returns the greatest depth.
int HuffmanDepths(const Leaf* leaves, int n, uint8_t* depth) {
  uint32_t nodeWeight[MaxSymbols];
  int16_t parent[2 * MaxSymbols] = {};
  uint8_t nodeDepth[2 * MaxSymbols];
  int nextLeaf = 0;
  int nextNode = 0;
  int nodes = 0;
  auto weight = [&](int i) { return i < n ? leaves[i].weight : nodeWeight[i - n]; };
  auto takeLightest = [&]() {
    if (nextLeaf < n && (nextNode >= nodes || leaves[nextLeaf].weight <= nodeWeight[nextNode])) return nextLeaf++;
    return n + nextNode++;
  };
  for (int k = 0; k < n - 1; ++k) {
    const int a = takeLightest();
    const int b = takeLightest();
    nodeWeight[nodes] = weight(a) + weight(b);
    parent[a] = static_cast<int16_t>(n + nodes);
    parent[b] = static_cast<int16_t>(n + nodes);
    ++nodes;
  }
  // A parent always comes after its children.
  const int root = n + nodes - 1;
  nodeDepth[root] = 0;
  int deepest = 0;
  for (int i = root - 1; i >= 0; --i) {
    nodeDepth[i] = static_cast<uint8_t>(nodeDepth[parent[i]] + 1);
    if (i < n) {
      depth[i] = nodeDepth[i];
      deepest = std::max(deepest, int{nodeDepth[i]});
    }
  }
  return deepest;
}

// The low `bits` bits of value in the opposite order: all 16 reversed by
// swapping halves of ever smaller pieces, then shifted down.
uint16_t ReversedBits(unsigned value, int bits) {
  value = ((value & 0x5555u) << 1) | ((value >> 1) & 0x5555u);
  value = ((value & 0x3333u) << 2) | ((value >> 2) & 0x3333u);
  value = ((value & 0x0F0Fu) << 4) | ((value >> 4) & 0x0F0Fu);
  value = ((value & 0x00FFu) << 8) | ((value >> 8) & 0x00FFu);
  return static_cast<uint16_t>(value >> (16 - bits));
}

}  // namespace

void BuildCodeLengths(const uint32_t* frequency, int count, int maxBits, uint8_t* lengths) {
  Leaf leaves[MaxSymbols];
  int n = 0;
  for (int s = 0; s < count; ++s) {
    lengths[s] = 0;
    if (frequency[s] != 0) leaves[n++] = {frequency[s], static_cast<uint16_t>(s)};
  }
  for (int s = 0; s < count && n < 2; ++s) {
    if (frequency[s] == 0) leaves[n++] = {1, static_cast<uint16_t>(s)};
  }
  std::sort(leaves, leaves + n, [](const Leaf& a, const Leaf& b) {
    return a.weight != b.weight ? a.weight < b.weight : a.symbol < b.symbol;
  });
  uint8_t depth[MaxSymbols];
  // Halving every weight (rounding up keeps them above 0 and in order)
  // flattens the tree until its deepest leaf fits.
  while (HuffmanDepths(leaves, n, depth) > maxBits) {
    for (int i = 0; i < n; ++i) leaves[i].weight = (leaves[i].weight + 1) / 2;
  }
  for (int i = 0; i < n; ++i) lengths[leaves[i].symbol] = depth[i];
}

void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  uint16_t lengthCount[DeflateMaxCodeBits + 1] = {};
  for (int s = 0; s < count; ++s) ++lengthCount[lengths[s]];
  lengthCount[0] = 0;
  uint16_t next[DeflateMaxCodeBits + 1] = {};
  unsigned code = 0;
  for (int bits = 1; bits <= DeflateMaxCodeBits; ++bits) {
    code = (code + lengthCount[bits - 1]) << 1;
    next[bits] = static_cast<uint16_t>(code);
  }
  for (int s = 0; s < count; ++s) {
    const int bits = lengths[s];
    codes[s] = 0;
    if (bits == 0) continue;
    codes[s] = ReversedBits(next[bits]++, bits);
  }
}

}  // namespace tarvo
