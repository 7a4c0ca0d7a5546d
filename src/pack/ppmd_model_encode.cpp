// The encoding direction of the model: the same steps as decodeSymbol, with
// the symbol searched for instead of read from the code. It lives with the
// packer, so the stub never carries it.
#include "unpack/ppmd_model.h"
#include "unpack/ppmd_model_steps.h"

void PpmModel::encodeSymbol(PpmEncodeCoder& coder, int symbol) {
  PpmContext* c = minContext_;
  if (c->numStats != 1) {
    PpmState* s = states(c);
    int n = c->numStats;
    uint32_t low = 0;
    for (int i = 0; i < n; i++, s++) {
      if (s->symbol == symbol) {
        coder.encodeInterval(low, s->freq, c->summFreq);
        firstHit(s);
        return;
      }
      low += s->freq;
    }
    coder.encodeInterval(low, c->summFreq - low, c->summFreq);
    firstEscape();
  } else {
    uint16_t* probability = binaryProbability(c);
    if (c->oneState()->symbol == symbol) {
      coder.encodeBinary(*probability, false);
      binaryHit(probability);
      return;
    }
    coder.encodeBinary(*probability, true);
    binaryEscape(probability);
  }

  // The root holds every symbol, so the walk ends there at the latest.
  for (;;) {
    nextMaskedContext();
    PpmContext* m = minContext_;
    uint32_t escapeFreq;
    PpmSee* see = escapeEstimate(m->numStats - numMasked_, &escapeFreq);
    PpmState* s = states(m);
    PpmState* target = nullptr;
    uint32_t low = 0;
    uint32_t sum = 0;
    for (PpmState* end = s + m->numStats; s != end; s++) {
      if (isMasked(s->symbol)) continue;
      if (s->symbol == symbol) {
        target = s;
        low = sum;
      }
      sum += s->freq;
    }
    uint32_t total = sum + escapeFreq;
    if (target != nullptr) {
      coder.encodeInterval(low, target->freq, total);
      maskedHit(target, see);
      return;
    }
    coder.encodeInterval(sum, escapeFreq, total);
    maskedEscape(see, total);
  }
}
