#include "unpack/ppmd_model.h"

#include "common/memory.h"
#include "unpack/ppmd_model_steps.h"
#include "unpack/ppmd_range_decoder.h"


PpmModel::PpmModel()
    : maxOrder_(0),
      minContext_(nullptr),
      foundState_(nullptr),
      maxContext_(nullptr),
      orderFall_(0),
      runLength_(0),
      initRL_(0),
      prevSuccess_(0),
      initEsc_(0),
      hiBitsFlag_(0),
      numMasked_(0),
      exhaustionRestarts_(0) {
  unmaskAll();
  // SEE rows by the number of unmasked symbols: 1, 2 and 3 get rows of
  // their own, then row m covers m - 2 counts.
  ns2Indx_[0] = 0;
  ns2Indx_[1] = 0;
  ns2Indx_[2] = 1;
  ns2Indx_[3] = 2;
  int row = 3;
  int left = 1;
  for (int i = 4; i <= 256; i++) {
    ns2Indx_[i] = static_cast<uint8_t>(row);
    if (--left == 0) left = ++row - 2;
  }
  ns2BSIndx_[0] = 0;
  ns2BSIndx_[1] = 0;
  ns2BSIndx_[2] = 2;
  for (int i = 3; i <= 256; i++) ns2BSIndx_[i] = i < 12 ? 4 : 6;
  for (int i = 0; i < 256; i++) hb2Flag_[i] = i < 0x40 ? 0 : 8;
  dummySee_.summ = 0;
  dummySee_.shift = kPeriodBits;
  dummySee_.count = 64;
}

void PpmModel::start(int order, uint32_t arenaSize) {
  arena_.resize(arenaSize);
  maxOrder_ = order;
  exhaustionRestarts_ = 0;
  restartModel();
}

void PpmModel::releaseMemory() {
  arena_.releaseMemory();
  minContext_ = maxContext_ = nullptr;
  foundState_ = nullptr;
}

void PpmModel::restartModel() {
  arena_.init();
  initRL_ = -(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
  runLength_ = initRL_;
  orderFall_ = maxOrder_;
  prevSuccess_ = 0;

  // Both allocations take the first units of an empty arena: the root is
  // the top unit, its 256 states the lowest 128 units.
  PpmContext* root = context(arena_.allocContext());
  root->numStats = 256;
  root->summFreq = 257;
  root->setSuffix(0);
  uint32_t rootStates = arena_.allocUnits(PpmArena::kIndexCount - 1);
  root->setStats(rootStates);
  PpmState* s = states(root);
  for (int i = 0; i < 256; i++) {
    s[i].symbol = static_cast<uint8_t>(i);
    s[i].freq = 1;
    s[i].setSuccessor(0);
  }
  minContext_ = maxContext_ = root;
  foundState_ = s;

  for (int i = 0; i < 128; i++) {
    for (int k = 0; k < 8; k++) {
      uint16_t value = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
      for (int m = 0; m < 64; m += 8) binSumm_[i][k + m] = value;
    }
  }
  for (int i = 0; i < 25; i++) {
    for (int k = 0; k < 16; k++) {
      see2_[i][k].shift = kPeriodBits - 4;
      see2_[i][k].summ = static_cast<uint16_t>((5 * i + 10) << (kPeriodBits - 4));
      see2_[i][k].count = 4;
    }
  }
}

void PpmModel::restartAfterExhaustion() {
  restartModel();
  exhaustionRestarts_++;
}

// ---- The steps of one symbol ----

void PpmModel::binaryEscape(uint16_t* probability) {
  hiBitsFlag_ = hb2Flag_[foundState_->symbol];
  uint32_t bs = *probability;
  *probability = static_cast<uint16_t>(bs - getMean(bs));
  initEsc_ = kExpEscape[*probability >> 10];
  unmaskAll();
  symbolOpen()[minContext_->oneState()->symbol] = 0;
  numMasked_ = 1;
  prevSuccess_ = 0;
}

// Masks the symbols of `n` states, two at a time: an escape from a low
// order masks dozens.
static inline void maskSymbols(uint8_t* open, const PpmState* s, int n) {
  const PpmState* const end = s + n;
  if (n & 1) open[(s++)->symbol] = 0;
  for (; s != end; s += 2) {
    open[s[0].symbol] = 0;
    open[s[1].symbol] = 0;
  }
}

void PpmModel::firstEscape() {
  hiBitsFlag_ = hb2Flag_[foundState_->symbol];
  PpmState* s = states(minContext_);
  int n = minContext_->numStats;
  unmaskAll();
  maskSymbols(symbolOpen(), s, n);
  numMasked_ = n;
  prevSuccess_ = 0;
}

void PpmModel::maskedHit(PpmState* s, PpmSee* see) {
  prefetchSuccessor(s);
  if (see->shift < kPeriodBits && --see->count == 0) {
    see->summ = static_cast<uint16_t>(see->summ << 1);
    see->count = static_cast<uint8_t>(3 << see->shift++);
  }
  foundState_ = s;
  update2();
}

void PpmModel::maskedEscape(PpmSee* see, uint32_t total) {
  see->summ = static_cast<uint16_t>(see->summ + total);
  PpmState* s = states(minContext_);
  int n = minContext_->numStats;
  maskSymbols(symbolOpen(), s, n);
  numMasked_ = n;
}

bool PpmModel::contextInUnits() const {
  const PpmContext* c = minContext_;
  if (c == nullptr) return true;
  if (!inUnits(offsetOf(c), PpmArena::kUnitSize)) return false;
  return c->numStats == 1 || (c->numStats <= 256 && inUnits(c->stats(), c->numStats * sizeof(PpmState)));
}

int PpmModel::failDecode() {
  // The model may be half-way through a symbol (masks set, contexts left);
  // it cannot go on from there.
  minContext_ = maxContext_ = nullptr;
  return -1;
}

namespace {

// The model's calls on a coder behind the interface, which normalises as it
// takes an interval.
struct PpmInterfaceCalls {
  PpmDecodeCoder& coder;

  uint32_t getCount(uint32_t total) { return coder.getCount(total); }
  void takeInterval(uint32_t low, uint32_t high) { coder.removeInterval(low, high); }
  void removeInterval(uint32_t low, uint32_t high) { coder.removeInterval(low, high); }
  bool takeBinary(uint32_t probability) { return coder.decodeBinary(probability); }
  void normalise() {}
};

}  // namespace

int PpmModel::decodeSymbol(PpmDecodeCoder& coder) {
  if (minContext_ == nullptr) return -1;
  PpmInterfaceCalls calls{coder};
  int symbol = decodeFirst(calls);
  return symbol == kEscaped ? decodeMasked(calls) : symbol;
}

int PpmModel::decodeSymbol(PpmRangeDecoder& coder) {
  if (minContext_ == nullptr) return -1;
  int symbol = decodeFirst(coder);
  if (symbol == kEscaped) return decodeMasked(coder);
  // Not after damaged data: the range may be 0 there, which never settles.
  if (symbol >= 0) coder.normalise();
  return symbol;
}

// Out of the literal loop, which then holds no call to refill.
static __attribute__((noinline)) void normaliseWithRefill(PpmRangeDecoder& coder) { coder.normalise(); }

int PpmModel::decodeLiterals(PpmRangeDecoder& coder, PpmLiteralRun& run) {
  if (coder.reader() == nullptr) return decodeLiteralsFromSource(coder, run);
  if (minContext_ == nullptr) return -1;
  uint8_t* const window = run.window;
  uint8_t* out = window + run.position;
  // The run also ends at the end of the window, where the position wraps:
  // one pointer is then enough, and the LZ decoder asks for the next run.
  const uint32_t room = run.mask + 1 - run.position;
  uint8_t* const end = out + (run.budget < room ? run.budget : room);
  const int escape = run.escape;
  PpmLocalRangeDecoder local(coder);
  int symbol;
  for (;;) {
    symbol = decodeFirst(local);
    // One test for both rare outcomes: an escape (kEscaped) and damaged
    // data (-1).
    if (static_cast<uint32_t>(symbol) > 255) {
      if (symbol < 0) break;
      // The escape path works on the decoder object itself.
      symbol = decodeMasked(local.writeBack());
      local.reload();
      if (symbol < 0) break;
    } else if (!local.normaliseInBuffer()) {
      normaliseWithRefill(local.writeBack());
      local.reload();
    }
    if (symbol == escape) break;
    *out++ = static_cast<uint8_t>(symbol);
    if (out == end || local.pastBorder()) {
      symbol = 256;
      break;
    }
  }
  local.writeBack();
  run.position = static_cast<uint32_t>(out - window) & run.mask;
  return symbol;
}

// The same loop for a decoder that reads a byte source (tests and tools).
int PpmModel::decodeLiteralsFromSource(PpmRangeDecoder& coder, PpmLiteralRun& run) {
  const BitReader* const input = run.input;
  uint32_t budget = run.budget;
  int symbol;
  for (;;) {
    symbol = decodeSymbol(coder);
    if (symbol < 0 || symbol == run.escape) break;
    run.window[run.position] = static_cast<uint8_t>(symbol);
    run.position = (run.position + 1) & run.mask;
    if (--budget == 0 || input->bytePos > input->readBorder) {
      symbol = 256;
      break;
    }
  }
  return symbol;
}

// The first context's search past its first state `s` (of `n`, at least 2):
// the state whose running total passes `count`, with `high` (the first
// state's frequency on entry) then the total through it; null for the
// escape, with `high` the total of all. Two states a step.
static inline __attribute__((always_inline)) PpmState* searchPastFirst(PpmState* s, uint32_t n, uint32_t count,
                                                                       uint32_t& high) {
  uint32_t left = n - 1;
  if (left & 1) {
    s++;
    high += s->freq;
    if (high > count) return s;
  }
  for (left >>= 1; left != 0; left--) {
    high += s[1].freq;
    if (high > count) return s + 1;
    s += 2;
    high += s->freq;
    if (high > count) return s;
  }
  return nullptr;
}

template <typename Coder>
inline __attribute__((always_inline)) int PpmModel::decodeFirst(Coder& coder) {
  // No bounds checks here: the current context is the root, a successor
  // that points above the text, or one that the model update has just
  // made, and its states are where the model put them (contextInUnits).
  // Those records come from the model's own code, whatever the input.
  PpmContext* c = minContext_;
  int symbol;
  if (c->numStats != 1) {
    PpmState* s = states(c);
    // The two likeliest symbols' next contexts, fetched while the range
    // decoder divides; the hit is known only after that.
    prefetchSuccessor(s);
    prefetchSuccessor(s + 1);
    uint32_t total = c->summFreq;
    uint32_t count = coder.getCount(total);
    if (count >= total) return failDecode();
    uint32_t high = s->freq;
    if (count < high) {
      coder.takeInterval(0, high);
      symbol = s->symbol;
      firstHitOnFirst(s);
    } else {
      s = searchPastFirst(s, c->numStats, count, high);
      if (s != nullptr) {
        coder.takeInterval(high - s->freq, high);
        symbol = s->symbol;
        firstHitPastFirst(s);
      } else {
        if (foundState_ == nullptr) return failDecode();
        coder.takeInterval(high, total);
        firstEscape();
        symbol = kEscaped;
      }
    }
  } else {
    uint16_t* probability = binaryProbability(c);
    if (coder.takeBinary(*probability)) {
      symbol = c->oneState()->symbol;
      binaryHit(probability);
    } else {
      binaryEscape(probability);
      symbol = kEscaped;
    }
  }
  return symbol;
}

// The escape path: shorter contexts with the symbols seen so far masked.
// Kept out of the hot path above, whose frame stays small.
template <typename Coder>
__attribute__((noinline)) int PpmModel::decodeMasked(Coder& coder) {
  // The first context took its escape without normalising.
  coder.normalise();
  const uint8_t* const open = symbolOpen();
  for (;;) {
    if (!nextMaskedContext()) return failDecode();
    PpmContext* m = minContext_;
    uint32_t escapeFreq;
    PpmSee* see = escapeEstimate(m->numStats - numMasked_, &escapeFreq);
    // Masked states count 0, without a branch: which states are masked
    // follows no pattern the processor could learn. The running total
    // after every pair of states lets a hit be found by bisection.
    PpmState* const first = states(m);
    const int n = m->numStats;
    // pairTotals[k + 1]: the total up to the end of pair k.
    uint32_t pairTotals[129];
    pairTotals[0] = 0;
    int pairs = n >> 1;
    uint32_t sum = 0;
    PpmState* s = first;
    // Low orders reached by escapes hold dozens of states: unrolled, the
    // loop's own upkeep is shared by several pairs.
#pragma GCC unroll 2
    for (int k = 1; k <= pairs; k++, s += 2) {
      sum += (s[0].freq & open[s[0].symbol]) + (s[1].freq & open[s[1].symbol]);
      pairTotals[k] = sum;
    }
    if (n & 1) {
      sum += s->freq & open[s->symbol];
      pairTotals[++pairs] = sum;
    }
    uint32_t total = sum + escapeFreq;
    uint32_t count = coder.getCount(total);
    if (count >= total) return failDecode();
    if (count < sum) {
      // The first pair whose running total passes the count (the last one
      // does), then the state in it; masked states add nothing, so the
      // one found is unmasked.
      const uint32_t* pair = pairTotals + 1;
      for (int left = pairs; left > 1;) {
        int half = left >> 1;
        // Arithmetic, not a branch: the comparison is a coin toss.
        pair += half & -static_cast<int>(pair[half - 1] <= count);
        left -= half;
      }
      uint32_t low = pair[-1];
      s = first + 2 * (pair - pairTotals - 1);
      uint32_t freq = s->freq & open[s->symbol];
      if (low + freq <= count) {
        low += freq;
        s++;
      }
      coder.removeInterval(low, low + s->freq);
      int symbol = s->symbol;
      maskedHit(s, see);
      return symbol;
    }
    coder.removeInterval(sum, total);
    maskedEscape(see, total);
  }
}

// ---- Frequency updates ----

void PpmModel::update2() {
  PpmState* s = foundState_;
  minContext_->summFreq = static_cast<uint16_t>(minContext_->summFreq + 4);
  s->freq = static_cast<uint8_t>(s->freq + 4);
  if (s->freq > kMaxFreq) rescale();
  runLength_ = initRL_;
  updateModel();
}

void PpmModel::rescale() {
  PpmContext* c = minContext_;
  PpmState* stats = states(c);
  int n = c->numStats;

  // The found state goes first.
  PpmState found = *foundState_;
  for (PpmState* p = foundState_; p != stats; p--) p[0] = p[-1];
  stats[0] = found;

  int escapeFreq = c->summFreq - stats[0].freq;
  int adder = orderFall_ != 0;
  stats[0].freq = static_cast<uint8_t>((stats[0].freq + 4 + adder) >> 1);
  int sumFreq = stats[0].freq;
  for (int j = 1; j < n; j++) {
    escapeFreq -= stats[j].freq;
    stats[j].freq = static_cast<uint8_t>((stats[j].freq + adder) >> 1);
    sumFreq += stats[j].freq;
    if (stats[j].freq > stats[j - 1].freq) {
      // Keep the array sorted by frequency, equal ones in their order.
      PpmState moved = stats[j];
      int m = j;
      do {
        stats[m] = stats[m - 1];
        m--;
      } while (m > 0 && moved.freq > stats[m - 1].freq);
      stats[m] = moved;
    }
  }

  if (stats[n - 1].freq == 0) {
    // Only at the highest order (adder 0) can a frequency drop to 0; those
    // symbols are forgotten.
    int zeros = 0;
    while (stats[n - 1 - zeros].freq == 0) zeros++;
    escapeFreq += zeros;
    int remaining = n - zeros;
    c->numStats = static_cast<uint16_t>(remaining);
    if (remaining == 1) {
      PpmState only = stats[0];
      do {
        only.freq = static_cast<uint8_t>(only.freq - (only.freq >> 1));
        escapeFreq >>= 1;
      } while (escapeFreq > 1);
      arena_.freeUnits(offsetOf(stats), (n + 1) / 2);
      *c->oneState() = only;
      foundState_ = c->oneState();
      return;
    }
    int oldUnits = (n + 1) / 2;
    int newUnits = (remaining + 1) / 2;
    if (oldUnits != newUnits) c->setStats(arena_.shrinkUnits(offsetOf(stats), oldUnits, newUnits));
  }
  c->summFreq = static_cast<uint16_t>(sumFreq + escapeFreq - (escapeFreq >> 1));
  foundState_ = states(c);
}

// ---- Model update ----

// The state of `symbol` from `s` on, where the model knows it is: a shorter
// context holds every symbol of the longer ones. Two states a step, which
// halves the loop's own work on the long searches of low orders.
static inline PpmState* findState(PpmState* s, uint8_t symbol) {
  for (;; s += 2) {
    if (s[0].symbol == symbol) return s;
    if (s[1].symbol == symbol) return s + 1;
  }
}

PpmContext* PpmModel::createSuccessors(bool skip) {
  PpmContext* c = minContext_;
  uint32_t upBranch = foundState_->successor();
  uint8_t symbol = foundState_->symbol;
  // The states whose successor becomes one of the new contexts: at most
  // one per order.
  PpmState* pending[kMaxOrder + 1];
  int count = 0;
  if (!skip) pending[count++] = foundState_;
  while (c->suffix() != 0) {
    c = context(c->suffix());
    PpmState* s;
    if (c->numStats != 1) {
      s = findState(states(c), symbol);
    } else {
      s = c->oneState();
    }
    if (s->successor() != upBranch) {
      c = context(s->successor());
      if (count == 0) return c;
      break;
    }
    pending[count++] = s;
  }

  // Every new context predicts the text byte that followed last time.
  uint8_t newSymbol = arena_.base()[upBranch];
  uint32_t newSuccessor = upBranch + 1;
  uint32_t newFreq;
  if (c->numStats == 1) {
    newFreq = c->oneState()->freq;
  } else {
    PpmState* s = findState(states(c), newSymbol);
    uint32_t cf = s->freq - 1;
    uint32_t s0 = c->summFreq - c->numStats - cf;
    newFreq = 1 + ((2 * cf <= s0) ? (5 * cf > s0) : (2 * cf + 3 * s0 - 1) / (2 * s0));
  }

  while (count > 0) {
    uint32_t offset = arena_.allocContext();
    if (offset == 0) return nullptr;
    PpmContext* fresh = context(offset);
    fresh->numStats = 1;
    PpmState* one = fresh->oneState();
    one->symbol = newSymbol;
    one->freq = static_cast<uint8_t>(newFreq);
    one->setSuccessor(newSuccessor);
    fresh->setSuffix(offsetOf(c));
    pending[--count]->setSuccessor(offset);
    c = fresh;
  }
  return c;
}

void PpmModel::updateModel() {
  PpmState* fs = foundState_;
  uint8_t symbol = fs->symbol;
  uint32_t freq = fs->freq;
  uint32_t foundSuccessor = fs->successor();
  PpmContext* mc = minContext_;

  // A little more weight for the symbol in the next shorter context.
  if (freq < kMaxFreq / 4 && mc->suffix() != 0) {
    PpmContext* c = context(mc->suffix());
    if (c->numStats == 1) {
      PpmState* s = c->oneState();
      if (s->freq < 32) s->freq++;
    } else {
      PpmState* s = states(c);
      if (s->symbol != symbol) {
        s = findState(s + 1, symbol);
        if (s[0].freq >= s[-1].freq) {
          swapStates(&s[0], &s[-1]);
          s--;
        }
      }
      if (s->freq < kMaxFreq - 9) {
        s->freq = static_cast<uint8_t>(s->freq + 2);
        c->summFreq = static_cast<uint16_t>(c->summFreq + 2);
      }
    }
  }

  if (orderFall_ == 0) {
    PpmContext* c = createSuccessors(true);
    if (c == nullptr) {
      restartAfterExhaustion();
      return;
    }
    minContext_ = maxContext_ = c;
    fs->setSuccessor(offsetOf(c));
    return;
  }

  uint8_t* base = arena_.base();
  base[arena_.pText++] = symbol;
  uint32_t successor = arena_.pText;
  if (arena_.pText >= arena_.unitsStart) {
    restartAfterExhaustion();
    return;
  }

  if (foundSuccessor != 0) {
    if (foundSuccessor <= successor) {
      // A raw text position: build the contexts it stands for.
      PpmContext* c = createSuccessors(false);
      if (c == nullptr) {
        restartAfterExhaustion();
        return;
      }
      foundSuccessor = offsetOf(c);
    }
    if (--orderFall_ == 0) {
      successor = foundSuccessor;
      if (maxContext_ != minContext_) arena_.pText--;
    }
  } else {
    fs->setSuccessor(successor);
    foundSuccessor = offsetOf(minContext_);
  }

  // Add the symbol to every context it escaped from.
  uint32_t ns = mc->numStats;
  uint32_t s0 = mc->summFreq - ns - (freq - 1);
  for (PpmContext* c = maxContext_; c != mc; c = context(c->suffix())) {
    uint32_t ns1 = c->numStats;
    if (ns1 != 1) {
      if ((ns1 & 1) == 0) {
        uint32_t grown = arena_.expandUnits(c->stats(), ns1 >> 1);
        if (grown == 0) {
          restartAfterExhaustion();
          return;
        }
        c->setStats(grown);
      }
      uint32_t summ = c->summFreq;
      summ += (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (summ <= 8 * ns1));
      c->summFreq = static_cast<uint16_t>(summ);
    } else {
      uint32_t offset = arena_.allocUnits(0);
      if (offset == 0) {
        restartAfterExhaustion();
        return;
      }
      PpmState* s = reinterpret_cast<PpmState*>(base + offset);
      *s = *c->oneState();
      c->setStats(offset);
      uint32_t f = s->freq;
      s->freq = static_cast<uint8_t>(f < kMaxFreq / 4 - 1 ? 2 * f : kMaxFreq - 4);
      c->summFreq = static_cast<uint16_t>(s->freq + initEsc_ + (ns > 3));
    }
    uint32_t cf = 2 * freq * (c->summFreq + 6);
    uint32_t sf = s0 + c->summFreq;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      c->summFreq = static_cast<uint16_t>(c->summFreq + 3);
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      c->summFreq = static_cast<uint16_t>(c->summFreq + cf);
    }
    PpmState* added = states(c) + ns1;
    added->symbol = symbol;
    added->freq = static_cast<uint8_t>(cf);
    added->setSuccessor(successor);
    c->numStats = static_cast<uint16_t>(ns1 + 1);
  }
  maxContext_ = minContext_ = context(foundSuccessor);
}
