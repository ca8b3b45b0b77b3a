/*
 * Weighs what a bonus game's rounds can score, from the pictures alone. LineByLineMoves turns a
 * picture into the order in which a line-by-line solver settles its cells, grouped by line.
 * BonusGamePoints replays such groups against a clock at a given pace and adds up the rewards and
 * bonuses. BonusScaleOf first checks that every picture in the pool is fully settled this way. It
 * then scores every ordered draw at both paces and reduces the totals to medians and extremes.
 */
#include "tools/check/BonusScale.h"

#include <algorithm>
#include <functional>

#include "core/base/SafeConvert.h"
#include "minigames/BonusControl.h"
#include "nonogram/solver/LineSolver.h"

namespace {

// Draws beyond this many are not weighed (a pool far larger than any the
// game has).
constexpr size_t kMostDraws = 100000;

// Sorts a copy. An even count averages the two middle values with integer division, so {10, 15}
// gives 12.
int64_t Median(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

TBonusLines LineByLineMoves(const TNonogramPicture& picture) {
    const int32_t rows = picture.rows, cols = picture.cols;
    std::vector<TCell> board(static_cast<size_t>(rows) * cols, TCell::kUnknown);
    TBonusLines order;
    TLineSolver solver;
    TRuns runs;
    // Repeats passes until one settles nothing. Each pass reads board as it stood at the pass's
    // start and writes to next, so a row's findings reach the columns only after the swap.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<TCell> next = board;
        for (int32_t line = 0; line < rows + cols; ++line) {
            const bool isRow = line < rows;
            const int32_t index = isRow ? line : line - rows, length = isRow ? cols : rows;
            std::vector<uint8_t> filled;
            std::vector<TCell> cells;
            for (int32_t i = 0; i < length; ++i) {
                const int32_t r = isRow ? index : i, c = isRow ? i : index;
                filled.push_back(picture.Filled(r, c) ? 1 : 0);
                cells.push_back(board[static_cast<size_t>(r) * cols + c]);
            }
            LineRuns(filled, 1, runs);
            // A line for which the solver returns zero or less adds no moves.
            if (solver.Solve(runs, cells) <= 0) continue;
            std::vector<TBonusMove> settled;
            for (int32_t i = 0; i < length; ++i) {
                const int32_t r = isRow ? index : i, c = isRow ? i : index;
                TCell& cell = next[static_cast<size_t>(r) * cols + c];
                // Checking next, not board, keeps a cell that an earlier line of this pass settled
                // from being listed again, so each cell is added once.
                if (cell != TCell::kUnknown || cells[i] == TCell::kUnknown) continue;
                cell = cells[i];
                changed = true;
                settled.push_back({r, c, cell == TCell::kFilled});
            }
            // Moves the filled cells ahead of the empty ones, each keeping its left-to-right
            // order.
            std::stable_partition(settled.begin(), settled.end(),
                                  [](const TBonusMove& m) { return m.full; });
            if (!settled.empty()) order.push_back(std::move(settled));
        }
        board.swap(next);
    }
    return order;
}

int32_t MovesOf(const TBonusLines& lines) {
    int32_t moves = 0;
    for (const std::vector<TBonusMove>& line : lines) moves += static_cast<int32_t>(line.size());
    return moves;
}

int64_t BonusGamePoints(const std::vector<const TBonusLines*>& rounds, const TBonusPace& pace,
                        int32_t limitSeconds) {
    const int64_t limitMs = int64_t{limitSeconds} * 1000;
    int64_t points = 0, elapsed = 0, seriesLeft = 0;
    int32_t reward = kBonusBaseMoveReward;
    // The clock and the series time run only while a board can be played.
    const auto wait = [&](int32_t ms) {
        elapsed += ms;
        seriesLeft -= ms;
        return elapsed < limitMs;
    };
    for (const TBonusLines* lines : rounds) {
        for (const std::vector<TBonusMove>& line : *lines) {
            for (size_t i = 0; i < line.size(); ++i) {
                // The first move of a line waits lineMs and each later move waits moveMs. When the
                // clock runs out, the game ends with only the hint bonus added, and no round or
                // time bonus.
                if (!wait(i == 0 ? pace.lineMs : pace.moveMs)) return points + kBonusHintBonus;
                // seriesLeft starts at 0, so the first move earns the base. Each move within the
                // series time of the one before earns a step more.
                reward = seriesLeft > 0 ? reward + kBonusRewardStep : kBonusBaseMoveReward;
                seriesLeft = kBonusComboTimeMs;
                points += reward;
            }
        }
        points += kBonusRoundBonus;
    }
    // The milliseconds left are rounded to whole seconds, so 24,600 left counts as 25.
    const int64_t timeBonus =
        std::max<int64_t>(0, SaturatingRound<int64_t>(static_cast<double>(limitMs - elapsed) / 1000.0) *
                                 kBonusTimeBonusPerSecond);
    return points + kBonusHintBonus + timeBonus;
}

bool BonusScaleOf(const std::vector<TNonogramPicture>& pool, int32_t rounds, int32_t limitSeconds,
                  TBonusScale& scale) {
    if (rounds < 1 || static_cast<size_t>(rounds) > pool.size()) return false;
    // Counts ordered draws, pool!/(pool-rounds)!. A pool of 10 with 3 rounds gives 10·9·8 = 720.
    // Counting stops early past kMostDraws, which also keeps the product from overflowing.
    size_t draws = 1;
    for (int32_t k = 0; k < rounds; ++k) {
        draws *= pool.size() - k;
        if (draws > kMostDraws) return false;
    }
    std::vector<TBonusLines> lines;
    for (const TNonogramPicture& picture : pool) {
        lines.push_back(LineByLineMoves(picture));
        if (MovesOf(lines.back()) != picture.rows * picture.cols) return false;
    }
    std::vector<int64_t> person, quick;
    std::vector<const TBonusLines*> drawn;
    std::vector<bool> used(pool.size(), false);
    // Every ordered draw of different pictures.
    const std::function<void()> draw = [&] {
        if (drawn.size() == static_cast<size_t>(rounds)) {
            person.push_back(BonusGamePoints(drawn, kPersonPace, limitSeconds));
            quick.push_back(BonusGamePoints(drawn, kQuickPace, limitSeconds));
            return;
        }
        for (size_t i = 0; i < pool.size(); ++i) {
            if (used[i]) continue;
            used[i] = true;
            drawn.push_back(&lines[i]);
            draw();
            drawn.pop_back();
            used[i] = false;
        }
    };
    draw();
    scale.personMedian = Median(person);
    scale.personMost = *std::max_element(person.begin(), person.end());
    scale.quickMedian = Median(quick);
    scale.quickLeast = *std::min_element(quick.begin(), quick.end());
    return true;
}
