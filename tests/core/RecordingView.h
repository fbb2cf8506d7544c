// A view that records every call with the state it saw, and a fixture
// that starts each test from the state of a fresh program.
#pragma once

#include "Puzzle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace patamoko::testing {

struct ViewCall {
    std::string op;            // the operation's name
    int32_t pos = 0;           // PlaceWaku's argument
    std::string text, caption; // ShowNotice's arguments
    TPuzzleState state{};      // the state when the call was made
    int32_t wakuPos = 0;
};

// Records into the one recorder that is current; the core takes its view
// as a table of plain functions.
class RecordingView {
public:
    std::vector<ViewCall> calls;

    RecordingView() : previous_(current_) { current_ = this; }
    ~RecordingView() { current_ = previous_; }
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    static const GameView Table;

    std::vector<std::string> Ops() const {
        std::vector<std::string> ops;
        for (const ViewCall& c : calls)
            ops.push_back(c.op);
        return ops;
    }
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const ViewCall& c : calls)
            if (c.op == "ShowNotice")
                texts.push_back(c.text);
        return texts;
    }

private:
    ViewCall& Record(const char* op) {
        calls.push_back({op, 0, {}, {}, PuzzleState, WakuPos});
        return calls.back();
    }

    static inline RecordingView* current_ = nullptr;
    RecordingView* previous_;
};

inline const GameView RecordingView::Table = {
    [] { current_->Record("ShowStage"); },
    [] { current_->Record("ShowTe"); },
    [] { current_->Record("DrawBoard"); },
    [] { current_->Record("DrawGoal"); },
    [](int32_t pos) { current_->Record("PlaceWaku").pos = pos; },
    [](std::string_view text, std::string_view caption) {
        ViewCall& c = current_->Record("ShowNotice");
        c.text = text;
        c.caption = caption;
    },
};

class CoreTest : public ::testing::Test {
protected:
    RecordingView view;

    void SetUp() override {
        ResetPuzzle();
        SetGameView(&RecordingView::Table);
    }
    void TearDown() override { SetGameView(nullptr); }

    // Stage n loaded and the frame at pos, with the record cleared.
    void Begin(int n, int32_t pos) {
        StartGame();
        if (n != 0)
            LoadStage(n);
        WakuPos = pos;
        view.calls.clear();
    }
};

inline Cells ToCells(const StageBoard& b) {
    Cells c{};
    for (int i = 0; i < CellCount; ++i)
        c[i] = b[i];
    return c;
}

inline Cells FromString(const char* s) {
    Cells c{};
    for (int i = 0; i < CellCount; ++i)
        c[i] = s[i];
    return c;
}

} // namespace patamoko::testing
