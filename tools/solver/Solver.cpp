#include "Solver.h"

#include <algorithm>
#include <unordered_map>

namespace patamoko::solver {

namespace {

// A board packed two bits a cell: code - '0'.
using Packed = uint64_t;

Packed Pack(const Cells& cells) {
    Packed p = 0;
    for (int i = 0; i < CellCount; ++i)
        p |= Packed(cells[i] - CellEmpty) << (2 * i);
    return p;
}

Packed ApplyTurn(Packed b, int pos, int kind) {
    const int c = BlockTopLeft(pos);
    Packed r = b;
    for (const CellMove m : TurnMoves[kind]) {
        const int to = 2 * (c + m.to);
        const int from = 2 * (c + m.from);
        r = (r & ~(Packed(3) << to)) | (((b >> from) & 3) << to);
    }
    return r;
}

struct Link {
    Packed other; // the neighbour one turn nearer to this side's root
    int8_t pos;
    int8_t kind; // the turn that leads from start towards goal
};

using Visited = std::unordered_map<Packed, Link>;

struct Turn {
    int pos;
    int kind;
};

// Bidirectional breadth-first search. The turn set is closed under inverse
// (CW and CCW at one place), so the goal side searches with the same moves.
// Layers are expanded whole, so the first meeting gives a shortest path.
std::optional<std::vector<Turn>> ShortestTurns(Packed start, Packed goal, int maxTurns) {
    if (start == goal)
        return std::vector<Turn>{};
    Visited fwd{{start, {start, 0, 0}}};
    Visited bwd{{goal, {goal, 0, 0}}};
    std::vector<Packed> fFront{start}, bFront{goal};
    int depth = 0;
    while (depth < maxTurns && !fFront.empty() && !bFront.empty()) {
        const bool forward = fFront.size() <= bFront.size();
        auto& front = forward ? fFront : bFront;
        Visited& mine = forward ? fwd : bwd;
        const Visited& theirs = forward ? bwd : fwd;
        std::vector<Packed> next;
        std::optional<Packed> meet;
        for (const Packed b : front) {
            for (int pos = 1; pos <= 9 && !meet; ++pos) {
                for (int kind = TurnCW; kind <= TurnCCW; ++kind) {
                    const Packed n = ApplyTurn(b, pos, kind);
                    // Going backward, n reaches b by the inverse turn.
                    const auto linkKind = static_cast<int8_t>(forward ? kind : 1 - kind);
                    if (!mine.try_emplace(n, Link{b, static_cast<int8_t>(pos), linkKind}).second)
                        continue;
                    if (theirs.contains(n)) {
                        meet = n;
                        break;
                    }
                    next.push_back(n);
                }
            }
            if (meet)
                break;
        }
        ++depth;
        if (meet) {
            std::vector<Turn> turns;
            for (Packed p = *meet; p != start;) {
                const Link& l = fwd.at(p);
                turns.push_back({l.pos, l.kind});
                p = l.other;
            }
            std::reverse(turns.begin(), turns.end());
            for (Packed p = *meet; p != goal;) {
                const Link& l = bwd.at(p);
                turns.push_back({l.pos, l.kind});
                p = l.other;
            }
            return turns;
        }
        front = std::move(next);
    }
    return std::nullopt;
}

// Frame moves from `from` to `to`, sideways first.
void AppendFrameMoves(std::vector<Op>& ops, int32_t from, int32_t to) {
    const int dc = (to - 1) % 3 - (from - 1) % 3;
    const int dr = (to - 1) / 3 - (from - 1) / 3; // positive is upward
    for (int i = 0; i < std::abs(dc); ++i)
        ops.push_back({Op::Move, dc > 0 ? DirRight : DirLeft});
    for (int i = 0; i < std::abs(dr); ++i)
        ops.push_back({Op::Move, dr > 0 ? DirUp : DirDown});
}

} // namespace

std::optional<Solution> Solve(const Cells& start, const Cells& goal, int32_t wakuPos,
                              int maxTurns) {
    const auto turns = ShortestTurns(Pack(start), Pack(goal), maxTurns);
    if (!turns)
        return std::nullopt;
    Solution s;
    s.turns = static_cast<int>(turns->size());
    int32_t pos = wakuPos;
    for (const Turn t : *turns) {
        AppendFrameMoves(s.ops, pos, t.pos);
        s.ops.push_back({Op::Turn, t.kind});
        pos = t.pos;
    }
    s.endWakuPos = pos;
    return s;
}

std::vector<StageSolution> SolveAllStages() {
    std::vector<StageSolution> all;
    int32_t pos = StartWakuPos;
    for (int n = 0; n < StageCount; ++n) {
        Cells start{}, goal{};
        std::copy(StageStart[n].begin(), StageStart[n].end(), start.begin());
        std::copy(StageGoal[n].begin(), StageGoal[n].end(), goal.begin());
        auto s = Solve(start, goal, pos);
        if (!s)
            break; // the table guarantees a solution; a broken table stops here
        pos = s->endWakuPos;
        all.push_back({n + 1, StagePar[n], std::move(*s)});
    }
    return all;
}

char KeypadDigit(Op op) {
    const auto at = std::find(KeypadOps.begin(), KeypadOps.end(), op);
    return static_cast<char>('1' + (at - KeypadOps.begin()));
}

std::string KeypadDigits(const std::vector<Op>& ops) {
    std::string keys;
    for (const Op op : ops)
        keys += KeypadDigit(op);
    return keys;
}

void Play(const std::vector<Op>& ops) {
    for (const Op op : ops)
        Perform(op);
}

} // namespace patamoko::solver
