#include "pack/huffman_encoder.h"

#include <algorithm>

namespace {

// Plain Huffman tree depths. Two queues instead of a heap: the leaves
// sorted by weight, and the joined nodes, which are made in order of weight
// and so stay sorted. Ties go to the node made first (leaves in symbol
// order, then joined nodes in the order they were made), so the depths do
// not depend on the sort.
std::vector<int> huffmanDepths(const std::vector<uint64_t>& frequencies) {
  struct Node {
    uint64_t weight;
    int index;  // order of making: leaves first
  };
  std::vector<Node> leaves;
  std::vector<int> leafNode(frequencies.size(), -1);
  for (size_t s = 0; s < frequencies.size(); s++) {
    if (frequencies[s] == 0) continue;
    leafNode[s] = int(leaves.size());
    leaves.push_back({frequencies[s], int(leaves.size())});
  }
  auto before = [](const Node& a, const Node& b) {
    return a.weight != b.weight ? a.weight < b.weight : a.index < b.index;
  };
  std::sort(leaves.begin(), leaves.end(), before);
  std::vector<int> parent(leaves.size() * 2, -1);
  std::vector<Node> joined;
  joined.reserve(leaves.size());
  size_t nextLeaf = 0, nextJoined = 0;
  auto take = [&]() {
    bool leaf = nextJoined == joined.size() ||
                (nextLeaf < leaves.size() && before(leaves[nextLeaf], joined[nextJoined]));
    return leaf ? leaves[nextLeaf++] : joined[nextJoined++];
  };
  int made = int(leaves.size());
  while ((leaves.size() - nextLeaf) + (joined.size() - nextJoined) > 1) {
    Node a = take();
    Node b = take();
    parent[a.index] = made;
    parent[b.index] = made;
    joined.push_back({a.weight + b.weight, made});
    made++;
  }
  std::vector<int> depths(frequencies.size(), 0);
  // Depth of each node, parents made after children: walk down from the root.
  std::vector<int> nodeDepth(size_t(std::max(made, 1)), 0);
  for (int n = made - 2; n >= 0; n--) nodeDepth[n] = nodeDepth[parent[n]] + 1;
  for (size_t s = 0; s < frequencies.size(); s++) {
    if (leafNode[s] < 0) continue;
    depths[s] = std::max(nodeDepth[leafNode[s]], 1);
  }
  return depths;
}

}  // namespace

std::vector<uint8_t> codeLengthsFor(const std::vector<uint64_t>& frequencies, int maxLength) {
  std::vector<uint64_t> weights(frequencies);
  for (;;) {
    std::vector<int> depths = huffmanDepths(weights);
    if (*std::max_element(depths.begin(), depths.end()) <= maxLength) {
      return std::vector<uint8_t>(depths.begin(), depths.end());
    }
    // Flatten the distribution and try again; used symbols stay used.
    for (auto& w : weights) {
      if (w != 0) w = (w >> 1) | 1;
    }
  }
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
