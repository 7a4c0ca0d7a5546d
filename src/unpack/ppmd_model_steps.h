// The steps of coding one symbol that run for nearly every symbol, shared
// by the decoding (ppmd_model.cpp) and encoding (pack/ppmd_model_encode.cpp)
// directions. They are inline so that the common cases of a symbol - a hit
// in a binary context or in the first context tried - stay in one function.
#pragma once

#include "common/memory.h"
#include "unpack/ppmd_model.h"

#define VOK_PPM_STEP inline __attribute__((always_inline))

const int kIntBits = 7;
const int kPeriodBits = 7;
const int kTotBits = kIntBits + kPeriodBits;
const uint32_t kInterval = 1 << kIntBits;
const uint32_t kBinScale = 1 << kTotBits;
const int kMaxFreq = 124;

const uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
const uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

inline uint32_t getMean(uint32_t summ) { return (summ + (1 << (kPeriodBits - 2))) >> kPeriodBits; }

inline void swapStates(PpmState* a, PpmState* b) {
  PpmState t = *a;
  *a = *b;
  *b = t;
}

VOK_PPM_STEP uint16_t* PpmModel::binaryProbability(PpmContext* c) {
  PpmState* s = c->oneState();
  // The last term is the sign bit of RunLength moved to bit 5. The flag of
  // the previous symbol's high bits is stored for SEE by binaryEscape only,
  // the one step after this that reads it.
  // Pointer-sized arithmetic, so that nothing needs widening and the row's
  // - 1 joins the address.
  size_t column = static_cast<uint32_t>(prevSuccess_) + ns2BSIndx_[context(c->suffix())->numStats] +
                  hb2Flag_[foundState_->symbol] + 2 * hb2Flag_[s->symbol] +
                  ((static_cast<uint32_t>(runLength_) >> 26) & 32);
  return &binSumm_[0][0] + (static_cast<size_t>(s->freq) * 64 + column - 64);
}

// The context after a symbol is most often its state's successor; asking
// for it as soon as the symbol is known lets the fetch overlap the update
// and the range decoder's work instead of stalling the next symbol.
VOK_PPM_STEP void PpmModel::prefetchSuccessor(const PpmState* s) const { prefetchAt(s->successor()); }
VOK_PPM_STEP void PpmModel::prefetchAt(uint32_t offset) const { __builtin_prefetch(arena_.base() + offset); }

// The hits read the found state's successor once, for the fetch and for
// the next context: the update moves states but keeps their successors.
VOK_PPM_STEP void PpmModel::binaryHit(uint16_t* probability) {
  PpmState* s = minContext_->oneState();
  uint32_t successor = s->successor();
  prefetchAt(successor);
  uint32_t bs = *probability;
  *probability = static_cast<uint16_t>(bs + kInterval - getMean(bs));
  foundState_ = s;
  updateBin(successor);
}

VOK_PPM_STEP void PpmModel::firstHit(PpmState* s) {
  if (s == states(minContext_)) {
    prefetchSuccessor(s);
    firstHitOnFirst(s);
  } else {
    firstHitPastFirst(s);
  }
}

// The decoder knows which of the two it has: the first state's successor
// was fetched before the search.
VOK_PPM_STEP void PpmModel::firstHitOnFirst(PpmState* s) {
  foundState_ = s;
  update1_0(s->successor());
}

VOK_PPM_STEP void PpmModel::firstHitPastFirst(PpmState* s) {
  uint32_t successor = s->successor();
  prefetchAt(successor);
  foundState_ = s;
  prevSuccess_ = 0;
  update1(successor);
}

VOK_PPM_STEP void PpmModel::unmaskAll() {
  for (int i = 0; i < 32; i++) symbolOpenWords_[i] = ~uint64_t(0);
}

VOK_PPM_STEP void PpmModel::update1_0(uint32_t successor) {
  PpmState* s = foundState_;
  prevSuccess_ = 2 * s->freq > minContext_->summFreq;
  runLength_ += prevSuccess_;
  minContext_->summFreq = static_cast<uint16_t>(minContext_->summFreq + 4);
  s->freq = static_cast<uint8_t>(s->freq + 4);
  if (s->freq > kMaxFreq) rescale();
  nextContext(successor);
}

VOK_PPM_STEP void PpmModel::update1(uint32_t successor) {
  PpmState* s = foundState_;
  s->freq = static_cast<uint8_t>(s->freq + 4);
  minContext_->summFreq = static_cast<uint16_t>(minContext_->summFreq + 4);
  if (s[0].freq > s[-1].freq) {
    swapStates(&s[0], &s[-1]);
    foundState_ = --s;
    if (s->freq > kMaxFreq) rescale();
  }
  nextContext(successor);
}

VOK_PPM_STEP void PpmModel::updateBin(uint32_t successor) {
  PpmState* s = foundState_;
  if (s->freq < 128) s->freq++;
  prevSuccess_ = 1;
  runLength_++;
  nextContext(successor);
}

VOK_PPM_STEP void PpmModel::nextContext(uint32_t successor) {
  if (orderFall_ == 0 && successor > arena_.pText) {
    minContext_ = maxContext_ = context(successor);
  } else {
    updateModel();
  }
}

// The escape path: both run once per shorter context tried.
VOK_PPM_STEP bool PpmModel::nextMaskedContext() {
  PpmContext* c = minContext_;
  int fall = orderFall_;
  do {
    fall++;
    uint32_t suffix = c->suffix();
    if (!inUnits(suffix, PpmArena::kUnitSize)) return false;
    c = context(suffix);
  } while (c->numStats == numMasked_);
  orderFall_ = fall;
  minContext_ = c;
  // A shorter context holds every symbol of the longer ones; anything else
  // is not a model this code built.
  return c->numStats > numMasked_ && c->numStats <= 256 && inUnits(c->stats(), c->numStats * sizeof(PpmState));
}

VOK_PPM_STEP PpmSee* PpmModel::escapeEstimate(int unmasked, uint32_t* escapeFreq) {
  PpmContext* c = minContext_;
  int n = c->numStats;
  if (n == 256) {
    *escapeFreq = 1;
    return &dummySee_;
  }
  size_t column = (unmasked < context(c->suffix())->numStats - n) + 2 * (c->summFreq < 11 * n) +
                  4 * (numMasked_ > unmasked) + static_cast<uint32_t>(hiBitsFlag_);
  PpmSee* see = &see2_[0][0] + (ns2Indx_[unmasked] * size_t(16) + column);
  uint32_t r = see->summ >> see->shift;
  see->summ = static_cast<uint16_t>(see->summ - r);
  *escapeFreq = r + (r == 0);
  return see;
}
