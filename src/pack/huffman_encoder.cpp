#include "pack/huffman_encoder.h"

#include <algorithm>
#include <queue>

namespace {

// Plain Huffman tree depths.
std::vector<int> huffmanDepths(const std::vector<uint64_t>& frequencies) {
  struct Node {
    uint64_t weight;
    int index;
  };
  std::vector<int> parent;
  std::vector<int> leafNode(frequencies.size(), -1);
  auto cmp = [](const Node& a, const Node& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.index > b.index;
  };
  std::priority_queue<Node, std::vector<Node>, decltype(cmp)> queue(cmp);
  for (size_t s = 0; s < frequencies.size(); s++) {
    if (frequencies[s] == 0) continue;
    leafNode[s] = int(parent.size());
    queue.push({frequencies[s], int(parent.size())});
    parent.push_back(-1);
  }
  while (queue.size() > 1) {
    Node a = queue.top();
    queue.pop();
    Node b = queue.top();
    queue.pop();
    int node = int(parent.size());
    parent.push_back(-1);
    parent[a.index] = node;
    parent[b.index] = node;
    queue.push({a.weight + b.weight, node});
  }
  std::vector<int> depths(frequencies.size(), 0);
  for (size_t s = 0; s < frequencies.size(); s++) {
    if (leafNode[s] < 0) continue;
    int depth = 0;
    for (int n = leafNode[s]; parent[n] >= 0; n = parent[n]) depth++;
    depths[s] = std::max(depth, 1);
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
