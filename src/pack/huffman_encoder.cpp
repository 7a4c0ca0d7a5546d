#include "pack/huffman_encoder.h"

#include <algorithm>

namespace {

struct Leaf {
  uint64_t weight;
  uint32_t symbol;
};

bool lighter(const Leaf& a, const Leaf& b) { return a.weight != b.weight ? a.weight < b.weight : a.symbol < b.symbol; }

// Depths of a plain Huffman tree over `leaves`, sorted by weight and then
// symbol, into `depths` (by symbol); returns the greatest. Two queues
// instead of a heap: the leaves, and the joined nodes, which are made in
// order of weight and so stay sorted. Ties go to the leaf, so equal weights
// keep a fixed shape. `parent` has room for twice the leaves.
int huffmanDepths(const std::vector<Leaf>& leaves, std::vector<uint64_t>& joined, std::vector<uint32_t>& parent,
                  std::vector<uint8_t>& depths) {
  const size_t count = leaves.size();
  if (count == 1) {
    depths[leaves[0].symbol] = 1;
    return 1;
  }
  // Nodes are numbered leaves first (in sorted order), then joined nodes in
  // the order they are made; joined[k] is the weight of node count + k.
  joined.clear();
  size_t nextLeaf = 0, nextJoined = 0;
  auto take = [&]() -> uint32_t {
    bool leaf = nextJoined == joined.size() ||
                (nextLeaf < count && leaves[nextLeaf].weight <= joined[nextJoined]);
    if (leaf) return uint32_t(nextLeaf++);
    return uint32_t(count + nextJoined++);
  };
  auto weightOf = [&](uint32_t node) { return node < count ? leaves[node].weight : joined[node - count]; };
  for (size_t made = count; made < 2 * count - 1; made++) {
    uint32_t a = take();
    uint32_t b = take();
    parent[a] = uint32_t(made);
    parent[b] = uint32_t(made);
    joined.push_back(weightOf(a) + weightOf(b));
  }
  // Parents are made after their children: walk down from the root,
  // keeping each joined node's depth in its parent slot's place.
  const size_t root = 2 * count - 2;
  parent[root] = 0;  // the root's depth
  for (size_t n = root; n-- > count;) parent[n] = parent[parent[n]] + 1;
  int deepest = 0;
  for (size_t n = 0; n < count; n++) {
    uint32_t depth = parent[parent[n]] + 1;
    depths[leaves[n].symbol] = uint8_t(std::min<uint32_t>(depth, 255));
    deepest = std::max(deepest, int(depth));
  }
  return deepest;
}

}  // namespace

std::vector<uint8_t> codeLengthsFor(const std::vector<uint64_t>& frequencies, int maxLength) {
  std::vector<uint8_t> lengths(frequencies.size(), 0);
  std::vector<Leaf> leaves;
  uint64_t heaviest = 0;
  for (size_t s = 0; s < frequencies.size(); s++) {
    if (frequencies[s] == 0) continue;
    leaves.push_back({frequencies[s], uint32_t(s)});
    heaviest = std::max(heaviest, frequencies[s]);
  }
  if (leaves.empty()) return lengths;
  // Weight and symbol in one number sort several times faster than pairs;
  // counts of real blocks always leave room for the symbol.
  int symbolBits = 0;
  while ((size_t(1) << symbolBits) < frequencies.size()) symbolBits++;
  if (symbolBits == 0 || (symbolBits < 64 && (heaviest >> (64 - symbolBits)) == 0)) {
    std::vector<uint64_t> keys(leaves.size());
    for (size_t i = 0; i < leaves.size(); i++) keys[i] = leaves[i].weight << symbolBits | leaves[i].symbol;
    std::sort(keys.begin(), keys.end());
    const uint64_t symbolMask = (uint64_t(1) << symbolBits) - 1;
    for (size_t i = 0; i < leaves.size(); i++) leaves[i] = {keys[i] >> symbolBits, uint32_t(keys[i] & symbolMask)};
  } else {
    std::sort(leaves.begin(), leaves.end(), lighter);
  }
  std::vector<uint64_t> joined;
  joined.reserve(leaves.size());
  std::vector<uint32_t> parent(2 * leaves.size());
  while (huffmanDepths(leaves, joined, parent, lengths) > maxLength) {
    // Flatten the distribution and try again; used symbols stay used. The
    // order by weight survives, only new ties need their symbols in order.
    for (Leaf& leaf : leaves) leaf.weight = (leaf.weight >> 1) | 1;
    for (size_t i = 1; i < leaves.size(); i++) {
      Leaf moving = leaves[i];
      size_t j = i;
      for (; j > 0 && lighter(moving, leaves[j - 1]); j--) leaves[j] = leaves[j - 1];
      leaves[j] = moving;
    }
  }
  return lengths;
}

CanonicalCode canonicalCode(const std::vector<uint8_t>& lengths) {
  CanonicalCode result;
  result.lengths = lengths;
  result.codes.assign(lengths.size(), 0);
  uint32_t counts[17] = {};
  for (uint8_t l : lengths) counts[l & 15]++;
  counts[0] = 0;
  uint32_t next[17] = {};
  uint32_t code = 0;
  for (int l = 1; l <= 15; l++) {
    code = (code + counts[l - 1]) << 1;
    next[l] = code;
  }
  for (size_t s = 0; s < lengths.size(); s++) {
    int l = lengths[s] & 15;
    if (l != 0) result.codes[s] = next[l]++;
  }
  return result;
}

std::vector<uint8_t> flatCodeLengths(int count) {
  int bits = 0;
  while ((1 << bits) < count) bits++;
  // `longer` symbols of `bits` bits, the rest one bit shorter.
  int shorter = (1 << bits) - count;
  std::vector<uint8_t> lengths(count, uint8_t(bits));
  for (int i = 0; i < shorter; i++) lengths[i] = uint8_t(bits - 1);
  if (count == 1) lengths[0] = 1;
  return lengths;
}
