// Exact positions: every path kind against its position written out here
// from its definition, compared bit for bit, so that a quicker step cannot
// move a point by a rounding. The times include those before the start,
// after the end, on every segment boundary and far out; a composite's are
// visited back and forth, since it keeps its current segment between calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "functions/PathFunctionClasses.h"
#include "tests/functions/FunctionFixtures.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The cells hold floats: a double is narrowed, saturating past the float
// range.
float ToFloat(double value) {
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return float(value);
}

struct TPos {
    float x, y;
};

// "T" is a float cell; the path runs on the time it holds, cut toward zero.
int64_t HeldTime(int32_t t) {
    return int64_t(float(t));
}

// A looping path with a total time of at least 1 ms wraps the time (the
// remainder keeps the time's sign); otherwise the time runs on.
int64_t Wrapped(int64_t time, int32_t total, bool loop) {
    return loop && total >= 1 ? time % total : time;
}

double Fraction(int64_t time, float totalCell, bool loop) {
    const int32_t total = int32_t(totalCell);
    return double(Wrapped(time, total, loop)) / double(total);
}

struct TSegmentDef {
    float x1, y1, x2, y2, total;
};

TPos SegmentAt(const TSegmentDef& s, int64_t time, bool loop) {
    const double f = Fraction(time, s.total, loop);
    return {ToFloat(double(s.x1) + (double(s.x2) - double(s.x1)) * f),
            ToFloat(double(s.y1) + (double(s.y2) - double(s.y1)) * f)};
}

struct TArcDef {
    float x1, y1, x2, y2, total, cx, cy;
    int32_t clockwise;
};

TPos ArcAt(const TArcDef& a, int64_t time, bool loop) {
    // Prepared: radii and angles, kept in float cells.
    const double x1 = double(a.x1) - a.cx, y1 = double(a.y1) - a.cy;
    const double x2 = double(a.x2) - a.cx, y2 = double(a.y2) - a.cy;
    double begin = std::atan2(y1, x1), end = std::atan2(y2, x2);
    if (a.clockwise == 1 && begin > end) end += 2 * std::numbers::pi;
    if (a.clockwise == 0 && begin < end) begin += 2 * std::numbers::pi;
    const double r0 = ToFloat(std::hypot(x1, y1)), r1 = ToFloat(std::hypot(x2, y2));
    const double b = ToFloat(begin), e = ToFloat(end);
    const double f = Fraction(time, a.total, loop);
    const double r = r0 + (r1 - r0) * f;
    const double angle = b + (e - b) * f;
    return {ToFloat(a.cx + r * std::cos(angle)), ToFloat(a.cy + r * std::sin(angle))};
}

struct TBezierDef {
    float x[4], y[4];  // start, the two control points, end
    float total;
};

TPos BezierAt(const TBezierDef& b, int64_t time, bool loop) {
    const double f = Fraction(time, b.total, loop);
    const double g = 1 - f;
    const double w0 = g * g * g, w1 = 3 * g * g * f, w2 = 3 * g * f * f, w3 = f * f * f;
    return {ToFloat(b.x[0] * w0 + b.x[1] * w1 + b.x[2] * w2 + b.x[3] * w3),
            ToFloat(b.y[0] * w0 + b.y[1] * w1 + b.y[2] * w2 + b.y[3] * w3)};
}

struct TCompositeDef {
    std::vector<TSegmentDef> segments;
    bool ownEnd;  // with its own (X2, Y2) cells
    float endX, endY;
};

// The segments in turn, each from where the ones before it end (a segment's
// end time belongs to the next one); past the last one, the end point.
TPos CompositeAt(const TCompositeDef& c, int32_t t, bool loop) {
    int32_t total = 0;
    for (const TSegmentDef& s : c.segments) total += int32_t(s.total);
    const TSegmentDef* last = c.segments.empty() ? nullptr : &c.segments.back();
    const TPos end = c.ownEnd ? TPos{c.endX, c.endY} : last ? TPos{last->x2, last->y2} : TPos{0, 0};
    // Without its own cells the composite has no total time to wrap by.
    const int64_t time = Wrapped(HeldTime(t), c.ownEnd ? total : 0, loop);
    int64_t start = 0;
    for (size_t i = 0; i < c.segments.size(); ++i) {
        const int32_t length = int32_t(c.segments[i].total);
        if (i + 1 < c.segments.size() && time >= start + length) {
            start += length;
            continue;
        }
        const int64_t local = time - start;
        if (local >= length) return end;
        // The segment's own "T" cell takes the local time; it never loops.
        const int64_t at = std::max<int64_t>(local, kMin);
        return SegmentAt(c.segments[i], HeldTime(int32_t(at)), false);
    }
    return end;
}

// ---------------------------------------------------------------------------
// The paths under test, from XML like the data's.

std::string Number(float value) {
    // Shortest text that reads back as the same float.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string Cell(const char* name, int32_t column, int32_t row, float value) {
    return std::string(R"(<paramdef name=")") + name + R"(" col=")" + std::to_string(column) +
           R"(" row=")" + std::to_string(row) + R"(" static="yes" value=")" + Number(value) +
           R"("/>)";
}

constexpr const char* kOutputs = R"(<paramdef name="X" col="0" row="0" static="yes"/>
    <paramdef name="Y" col="0" row="1" static="yes"/>
    <paramdef name="T" col="1" row="0" static="yes"/>)";

std::string PathXml(const char* type, bool loop, const std::string& cells,
                    const std::string& subs = "") {
    return std::string(R"(<function type=")") + type + R"(")" + (loop ? R"( loop="yes")" : "") +
           "><paramspace><paramdefs>" + kOutputs + cells + "</paramdefs></paramspace>" +
           (subs.empty() ? "" : "<functions>" + subs + "</functions>") + "</function>";
}

std::string Ends(float x1, float y1, float x2, float y2, float total) {
    return Cell("X1", 2, 0, x1) + Cell("Y1", 2, 1, y1) + Cell("X2", 2, 2, x2) +
           Cell("Y2", 2, 3, y2) + Cell("TotalTime", 2, 4, total) + Cell("Length", 2, 5, 0);
}

std::string SegmentXml(const TSegmentDef& s, bool loop) {
    return PathXml("path_segment", loop, Ends(s.x1, s.y1, s.x2, s.y2, s.total));
}

std::string ArcXml(const TArcDef& a, bool loop) {
    return PathXml("path_arc", loop,
                   Ends(a.x1, a.y1, a.x2, a.y2, a.total) + Cell("centerX", 2, 6, a.cx) +
                       Cell("centerY", 2, 7, a.cy) + Cell("start_radius", 3, 0, 0) +
                       Cell("end_radius", 3, 1, 0) + Cell("beginAngle", 3, 2, 0) +
                       Cell("endAngle", 3, 3, 0) + Cell("clockwise", 4, 0, float(a.clockwise)));
}

std::string BezierXml(const TBezierDef& b, bool loop) {
    return PathXml("path_bezier", loop,
                   Ends(b.x[0], b.y[0], b.x[3], b.y[3], b.total) + Cell("c1x", 2, 6, b.x[1]) +
                       Cell("c1y", 2, 7, b.y[1]) + Cell("c2x", 2, 8, b.x[2]) +
                       Cell("c2y", 2, 9, b.y[2]));
}

std::string CompositeXml(const TCompositeDef& c, bool loop) {
    std::string subs;
    for (const TSegmentDef& s : c.segments) subs += SegmentXml(s, false);
    const std::string own = c.ownEnd ? Ends(0, 0, c.endX, c.endY, 0) : "";
    return PathXml("path_composite", loop, own, subs);
}

Ref<IPathFunction> Load(const std::string& xml) {
    Ref<IPathFunction> path = Query<IPathFunction>(LoadFunction(xml));
    if (path) {
        path->SetOwner(nullptr);
        path->Prepare();
    }
    return path;
}

// Equal to the bit, any NaN matching any other (a zero total time makes
// some).
bool Same(double actual, float expected) {
    if (std::isnan(actual) && std::isnan(expected)) return true;
    return std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(double(expected));
}

// Both ways of asking, each on a path of its own (a composite's current
// segment depends on the calls before): CalculateAt then GetX and GetY, and
// PositionAt, whose answer is also what GetX and GetY read afterwards.
template <class At>
void ExpectExact(const std::string& xml, const std::vector<int32_t>& times, At at) {
    Ref<IPathFunction> threeCalls = Load(xml);
    Ref<IPathFunction> oneCall = Load(xml);
    ASSERT_TRUE(threeCalls && oneCall) << xml;
    for (int32_t t : times) {
        const TPos want = at(t);
        threeCalls->CalculateAt(t);
        const double x = threeCalls->GetX(), y = threeCalls->GetY();
        EXPECT_TRUE(Same(x, want.x) && Same(y, want.y))
            << "CalculateAt(" << t << "): (" << x << ", " << y << "), expected (" << want.x << ", "
            << want.y << ")";
        const TPathPoint point = oneCall->PositionAt(t);
        EXPECT_TRUE(Same(point.x, want.x) && Same(point.y, want.y))
            << "PositionAt(" << t << "): (" << point.x << ", " << point.y << "), expected ("
            << want.x << ", " << want.y << ")";
        EXPECT_TRUE(Same(oneCall->GetX(), float(point.x)) && Same(oneCall->GetY(), float(point.y)))
            << "t = " << t;
    }
}

// Before the start, both ends, in between, one cycle on, and far out.
std::vector<int32_t> TimesAround(int32_t total) {
    std::vector<int32_t> times = {
        -4501,          -1,       0,        1,         total / 2, total - 1, total, total + 1,
        7 * total + 13, 16777216, 16777217, -16777217, kMax,      kMin,      0,     total / 3};
    return times;
}

TEST(PathPositions, SegmentsToTheBit) {
    const TSegmentDef cases[] = {
        {10, 20, 630.5f, 460.25f, 3000},
        {-3.75f, 1e6f, 12.125f, -0.5f, 777},
        // No length, no time, a time below a millisecond, a negative time.
        {50, 50, 50, 50, 1000},
        {0, 0, 100, 0, 0},
        {0, 0, 100, 40, 0.75f},
        {5, 5, 105, 55, -300},
        {7, 8, 9, 10, 2.75f},
    };
    for (const TSegmentDef& s : cases) {
        for (bool loop : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "segment (" << s.x1 << ", " << s.y1 << ") to (" << s.x2 << ", " << s.y2
                         << ") in " << s.total << (loop ? ", looping" : ""));
            ExpectExact(SegmentXml(s, loop), TimesAround(std::max(int32_t(s.total), 3)),
                        [&](int32_t t) { return SegmentAt(s, HeldTime(t), loop); });
        }
    }
}

TEST(PathPositions, ArcsToTheBit) {
    const TArcDef cases[] = {
        {420, 240, 320, 340, 3000, 320, 240, 1},
        {420, 240, 320, 340, 3000, 320, 240, 0},
        // A spiral, and one whose ends lie on the centre.
        {-60.5f, 10, 30, 95.25f, 1234, 0, 0, 1},
        {5, 5, 5, 5, 800, 5, 5, 1},
    };
    for (const TArcDef& a : cases) {
        for (bool loop : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "arc from (" << a.x1 << ", " << a.y1 << "), "
                                              << (a.clockwise ? "clockwise" : "anticlockwise")
                                              << (loop ? ", looping" : ""));
            ExpectExact(ArcXml(a, loop), TimesAround(int32_t(a.total)),
                        [&](int32_t t) { return ArcAt(a, HeldTime(t), loop); });
        }
    }
}

TEST(PathPositions, BezierCurvesToTheBit) {
    const TBezierDef cases[] = {
        {{0, 160, 480, 640}, {400, 100, 100, 400}, 3000},
        {{-50, 150, -100, 50}, {20, -30, 70, 20}, 999},
        {{1, 1, 1, 1}, {2, 2, 2, 2}, 500},
    };
    for (const TBezierDef& b : cases) {
        for (bool loop : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "curve from (" << b.x[0] << ", " << b.y[0] << ")"
                                              << (loop ? ", looping" : ""));
            ExpectExact(BezierXml(b, loop), TimesAround(int32_t(b.total)),
                        [&](int32_t t) { return BezierAt(b, HeldTime(t), loop); });
        }
    }
}

// GCC 12 takes the vectors nested in the table of cases below for
// uninitialised once the test is inlined (a false report, gone in GCC 13).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST(PathPositions, CompositesToTheBit) {
    const TSegmentDef rectangle[] = {{100, 100, 540, 100, 750},
                                     {540, 100, 540, 380, 750},
                                     {540, 380, 100, 380, 750},
                                     {100, 380, 100, 100, 750}};
    struct Case {
        const char* what;
        TCompositeDef path;
        std::vector<int32_t> boundaries;  // each segment's start, and the end
    };
    const Case cases[] = {
        {"one segment", {{{10, 20, 630.5f, 460.25f, 3000}}, true, -1, -2}, {0, 3000}},
        {"four segments around a rectangle",
         {{rectangle[0], rectangle[1], rectangle[2], rectangle[3]}, true, 100, 100},
         {0, 750, 1500, 2250, 3000}},
        // A segment of no time is skipped; one of no length stands still.
        {"segments of no time and of no length",
         {{{0, 0, 100, 0, 500}, {100, 0, 300, 0, 0}, {100, 0, 100, 0, 300}, {100, 0, 100, 70, 700}},
          true,
          -5,
          -6},
         {0, 500, 800, 1500}},
        {"no end point of its own",
         {{{0, 0, 100, 0, 1000}, {100, 0, 100, 50, 1000}}, false, 0, 0},
         {0, 1000, 2000}},
        {"no segments", {{}, true, 7, 8}, {0}},
    };
    for (const Case& c : cases) {
        // Forward through every boundary and the milliseconds beside it,
        // then back, then jumps both ways and far out.
        std::vector<int32_t> times;
        for (int32_t b : c.boundaries) {
            for (int32_t t : {b - 1, b, b + 1}) times.push_back(t);
        }
        for (auto it = c.boundaries.rbegin(); it != c.boundaries.rend(); ++it) {
            for (int32_t t : {*it + 1, *it, *it - 1}) times.push_back(t);
        }
        const int32_t end = c.boundaries.back();
        for (int32_t t : {end / 2, -100, end * 3 + 1, end + 2, 1, 16777217, kMax, kMin, end / 3}) {
            times.push_back(t);
        }
        for (bool loop : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (loop ? ", looping" : ""));
            ExpectExact(CompositeXml(c.path, loop), times,
                        [&](int32_t t) { return CompositeAt(c.path, t, loop); });
        }
    }
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

// Output cells that are missing or shared: a missing "Y" reads 0 whatever is
// computed, and a segment whose "X" and "Y" are linked to one cell of its
// composite holds y in both, which the composite then takes as its point.
TEST(PathPositions, MissingOrSharedOutputCells) {
    const TSegmentDef s{10, 20, 630.5f, 460.25f, 3000};
    const std::vector<int32_t> times = TimesAround(3000);
    const std::string noY = std::string(R"(<function type="path_segment"><paramspace><paramdefs>
        <paramdef name="X" col="0" row="0" static="yes"/>
        <paramdef name="T" col="1" row="0" static="yes"/>)") +
                            Ends(s.x1, s.y1, s.x2, s.y2, s.total) +
                            "</paramdefs></paramspace></function>";
    ExpectExact(noY, times, [&](int32_t t) { return TPos{SegmentAt(s, HeldTime(t), false).x, 0}; });

    const std::string shared = std::string(R"(<function type="path_segment"><paramspace><paramdefs>
        <paramdef name="X" col="0" row="0" outname="S"/>
        <paramdef name="Y" col="0" row="1" outname="S"/>
        <paramdef name="T" col="1" row="0" static="yes"/>)") +
                               Ends(s.x1, s.y1, s.x2, s.y2, s.total) +
                               "</paramdefs></paramspace></function>";
    ExpectExact(
        PathXml("path_composite", false, Ends(0, 0, -1, -2, 0) + Cell("S", 5, 0, 0), shared), times,
        [&](int32_t t) {
            const int64_t time = HeldTime(t);
            if (time >= 3000) return TPos{-1, -2};
            const float y = SegmentAt(s, HeldTime(int32_t(time)), false).y;
            return TPos{y, y};
        });
}

}  // namespace
