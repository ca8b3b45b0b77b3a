// The scale of a bonus game's points: what its rounds give when a player
// works them out at a person's pace and when one plays them quickly, worked
// out from the pictures by the bonus game's own scoring (minigames/
// BonusControl.h): every correct move scores its reward, which grows by a
// step while moves follow each other within the series time and starts
// again at the base after a pause; a solved picture adds the round bonus;
// the end adds the hint bonus (no hint is used) and, for a won game, the
// time bonus of the seconds left. A game whose clock runs out keeps what it
// scored and the hint bonus.
//
// The data check holds a location's bonus trophy and its seeded high scores
// on this scale; the bonus game played by a scripted player at the same
// paces gives the same points (tests/data/minigames_play_test.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "nonogram/solver/NonogramSolver.h"

// How fast a player moves: the wait before the first move of a line (from
// the moment the board can be played, or from the line before's last move)
// and the wait between two moves of a line.
struct TBonusPace {
    const char* name;
    int32_t lineMs;
    int32_t moveMs;
};

// A person who works each line out before clicking its cells: 3 s to read
// a line, then a click each 0.6 s. The pause at each line ends the series.
inline constexpr TBonusPace kPersonPace{"a person's pace", 3000, 600};
// A quick player who knows the picture: three moves a second, no pause, so
// the series never ends.
inline constexpr TBonusPace kQuickPace{"a quick pace", 333, 333};

// A correct move: the arrow on a picture cell (full) or the hammer on an
// empty one.
struct TBonusMove {
    int32_t row;
    int32_t col;
    bool full;
};
// The moves of a picture by lines: each line a player settles, with the
// cells it settles (its picture cells first, then its empty ones).
using TBonusLines = std::vector<std::vector<TBonusMove>>;

// The order a person reasoning line by line settles a picture's cells: in
// passes over the rows, then the columns, each line worked out against the
// board as the pass found it; a line that settles nothing is passed over.
// Each cell comes once; a picture that cannot be worked out line by line
// leaves cells out.
TBonusLines LineByLineMoves(const TNonogramPicture& picture);

// The cells of a picture the lines settle.
int32_t MovesOf(const TBonusLines& lines);

// The total of a bonus game whose rounds are these pictures' lines, in this
// order, played at the pace against a clock of limitSeconds, with neither a
// hint nor an error.
int64_t BonusGamePoints(const std::vector<const TBonusLines*>& rounds, const TBonusPace& pace,
                        int32_t limitSeconds);

// What a bonus game gives over every draw of its rounds from its pool of
// pictures (each order of rounds different pictures, as likely as any
// other): at a person's pace, the median and the most; at a quick pace, the
// median and the least.
struct TBonusScale {
    int64_t personMedian = 0;
    int64_t personMost = 0;
    int64_t quickMedian = 0;
    int64_t quickLeast = 0;
};

// False when there is no draw (fewer pictures than rounds, no round) or a
// picture cannot be worked out line by line.
bool BonusScaleOf(const std::vector<TNonogramPicture>& pool, int32_t rounds, int32_t limitSeconds,
                  TBonusScale& scale);
