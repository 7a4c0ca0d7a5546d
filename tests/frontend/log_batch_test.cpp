#include "frontend/log_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Line {
  const char* text;
  bool error;
};

// The pane as text with one format letter per character: 'n' normal, 'E'
// bold dark red.
struct Pane {
  std::string text;
  std::string formats;
  void insert(const std::string& part, char format) {
    text += part;
    formats += std::string(part.size(), format);
  }
};

// What the window showed when it took every line on its own: the line in
// its format, then the line end in the normal format.
Pane lineByLine(const std::vector<Line>& lines) {
  Pane pane;
  for (const Line& line : lines) {
    pane.insert(line.text != nullptr ? line.text : "", line.error ? 'E' : 'n');
    pane.insert("\r\n", 'n');
  }
  return pane;
}

// What the window does with a batch's runs.
void takeRuns(LogBatch& batch, Pane& pane) {
  for (int i = 0; i < batch.runCount(); i++) {
    if (batch.runIsError(i)) {
      pane.insert(batch.runText(i), 'E');
      pane.insert("\r\n", 'n');
    } else {
      pane.insert(batch.runText(i), 'n');
    }
  }
}

TEST(LogBatch, RunsGiveThePaneOfLineByLine) {
  const std::vector<std::vector<Line>> cases = {
      {{"Extracting a", false}},
      {{"Extracting a", false}, {"Extracting b", false}, {"Extracting c", false}},
      {{"CRC failed in b", true}},
      {{"Extracting a", false}, {"CRC failed in a", true}, {"Extracting b", false}},
      // Two error lines in a row stay two runs, each with its own line end.
      {{"first error", true}, {"second error", true}, {"Extracting c", false}},
      {{"", false}, {nullptr, false}, {"", true}, {"text with\r\nits own line end", false}},
  };
  for (const std::vector<Line>& lines : cases) {
    LogBatch batch;
    for (const Line& line : lines) batch.addLine(line.text, line.error);
    Pane pane;
    takeRuns(batch, pane);
    const Pane expected = lineByLine(lines);
    EXPECT_EQ(pane.text, expected.text);
    EXPECT_EQ(pane.formats, expected.formats) << pane.text;
  }
}

TEST(LogBatch, ManyBatchesOfAGrowingLogKeepEveryLine) {
  LogBatch batch;
  std::vector<Line> lines;
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; i++) texts.push_back("Extracting folder\\file" + std::to_string(i) + ".txt");
  Pane pane;
  uint32_t now = 1000;
  int batches = 0;
  for (int i = 0; i < 5000; i++) {
    const bool error = i % 997 == 0;
    lines.push_back({texts[i].c_str(), error});
    batch.addLine(texts[i].c_str(), error);
    now += 1;
    if (batch.due(now)) {
      takeRuns(batch, pane);
      batch.handedOver(now, now);
      batches++;
    }
  }
  takeRuns(batch, pane);
  batch.handedOver(now, now);
  const Pane expected = lineByLine(lines);
  EXPECT_EQ(pane.text, expected.text);
  EXPECT_EQ(pane.formats, expected.formats);
  // The first line at once, then one batch per 50 ms of the 5 s.
  EXPECT_EQ(batches, 1 + 4999 / 50);
  EXPECT_EQ(batch.runCount(), 0);
}

TEST(LogBatch, DueAtOnceThenAfterTheIntervalOrFourTimesTheCost) {
  struct Step {
    uint32_t batchStart, batchEnd;  // the batch handed over before
    uint32_t now;
    bool due;
  };
  const Step cases[] = {
      {100, 100, 149, false},  // a cheap batch: 50 ms apart
      {100, 100, 150, true},
      {100, 110, 159, false},  // 10 ms of work: still 50 ms
      {100, 110, 160, true},
      {100, 130, 249, false},  // 30 ms of work: 120 ms of pause
      {100, 130, 250, true},
      {0xFFFFFFF0u, 0xFFFFFFF0u, 0x21, false},  // the tick count wraps
      {0xFFFFFFF0u, 0xFFFFFFF0u, 0x22, true},
      {5000, 100, 5000 + 50, false},  // a clock that went back: the longest pause
      {5000, 100, 100 + 10000, true},
      {0, 4000, 4000 + 9999, false},  // a batch of 4 s: the pause stops at 10 s
      {0, 4000, 4000 + 10000, true},
  };
  for (const Step& step : cases) {
    LogBatch batch;
    batch.addLine("before", false);
    batch.handedOver(step.batchStart, step.batchEnd);
    EXPECT_FALSE(batch.due(step.now)) << "nothing waits";
    batch.addLine("line", false);
    EXPECT_EQ(batch.due(step.now), step.due) << step.batchStart << " " << step.batchEnd << " " << step.now;
  }
}

TEST(LogBatch, TheFirstBatchIsDueAtOnce) {
  LogBatch batch;
  EXPECT_FALSE(batch.pending());
  EXPECT_FALSE(batch.due(0));
  batch.addLine("first", false);
  EXPECT_TRUE(batch.due(0));
  batch.reset();
  EXPECT_FALSE(batch.pending());
  batch.setProgress(3);
  EXPECT_TRUE(batch.due(12345));
}

TEST(LogBatch, TheBarTakesOnlyTheLastPositionAndOnlyWhenItMoved) {
  LogBatch batch;
  batch.setProgress(0);
  EXPECT_FALSE(batch.pending()) << "the bar starts at 0";
  batch.setProgress(10);
  batch.setProgress(20);
  ASSERT_TRUE(batch.progressChanged());
  EXPECT_EQ(batch.progress(), 20);
  batch.handedOver(0, 0);
  EXPECT_FALSE(batch.progressChanged());
  batch.setProgress(20);
  EXPECT_FALSE(batch.pending());
  batch.setProgress(100);
  EXPECT_TRUE(batch.pending());
  EXPECT_EQ(batch.runCount(), 0);
}

}  // namespace
