/*
 * Places a point along a straight segment, an accelerating segment, a circular or spiral arc, a
 * cubic Bezier curve, or a chain of sub-paths, reading all geometry from numbered cells (column,
 * row) of a parameter space. Each kind works out its length, its bounding box and the position for
 * a given time, and writes the position back through SetPosition or SetCells. TakeCells caches
 * pointers to those cells, so Place reads them without a lookup. The arc's Prepare derives radii
 * and angles into column 3, which its Place, CalculateLength and GetBounds then read, so Prepare
 * must run before them. The composite keeps a list of sub-paths, built in SetOwner, and a cursor
 * that Place moves forward through them.
 */
#include "functions/PathFunctionClasses.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/base/SafeConvert.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Grows rect to the union of both boxes. Rect's own edges take part, so a caller wanting a pure
// union seeds rect with a real box first, as the composite's GetBounds does.
void Extend(TRect& rect, const TRect& other) {
    rect.left = std::min(rect.left, other.left);
    rect.top = std::min(rect.top, other.top);
    rect.right = std::max(rect.right, other.right);
    rect.bottom = std::max(rect.bottom, other.bottom);
}

// Length of one cubic piece, found by halving the piece until it is flat to within a pixel and
// then summing chord lengths. Recursion stops at kMaxBezierDepth, which bounds the tree to
// 2^kMaxBezierDepth leaves.
double PieceLength(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                   double y3, int32_t depth) {
    const double dx = x3 - x0;
    const double dy = y3 - y0;
    // The squared chord is rounded to a whole number, so a chord from (0,0) to (0.4,0.3) gives
    // 0.25, which rounds to d2 = 0.
    const double d2 = RoundHalfEven(dx * dx + dy * dy);
    // The control points' distances from the chord, times the chord's length.
    const double a = y3 - y0;
    const double b = x0 - x3;
    const double c = y0 * (x3 - x0) - x0 * (y3 - y0);
    const double e1 = a * x1 + b * y1 + c;
    const double e2 = a * x2 + b * y2 + c;
    // e / sqrt(d2) is a control point's distance from the chord line, so e^2 < d2 means that
    // distance is under one pixel. For a chord (0,0)-(3,4): d2 = 25, a = 4, b = -3, c = 0; a
    // control point at (1,1) gives e1 = 1, and 1 < 25, so the piece is flat.
    if (e1 * e1 < d2 && e2 * e2 < d2) return std::sqrt(d2);
    // A piece whose points all lie within a pixel of its start is never
    // flat by the test above (its rounded chord is 0): it counts as a point.
    if (d2 == 0) {
        const double n1 = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
        const double n2 = (x2 - x0) * (x2 - x0) + (y2 - y0) * (y2 - y0);
        if (n1 < 1 && n2 < 1) return 0;
    }
    // At the depth cap the chord is taken as the length, however curved the piece still is.
    if (depth >= kMaxBezierDepth) return std::sqrt(d2);
    // De Casteljau's halving.
    const double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2;
    const double bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
    const double cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
    const double abx = (ax + bx) / 2, aby = (ay + by) / 2;
    const double bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
    // (mx, my) is the curve's point at t = 1/2. The left half keeps controls a and ab; the right
    // half keeps bc and c.
    const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
    return PieceLength(x0, y0, ax, ay, abx, aby, mx, my, depth + 1) +
           PieceLength(mx, my, bcx, bcy, cx, cy, x3, y3, depth + 1);
}

}  // namespace

// Any non-finite coordinate gives 0. A NaN fails every comparison in PieceLength, so each piece
// would otherwise run on to the depth cap.
double BezierLength(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3) {
    for (double v : {x0, y0, x1, y1, x2, y2, x3, y3}) {
        if (!std::isfinite(v)) return 0;
    }
    return PieceLength(x0, y0, x1, y1, x2, y2, x3, y3, 0);
}

// ---------------------------------------------------------------------------
// TAbstractPathFunction

const TPropertyTable& TAbstractPathFunction::Table() {
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<TAbstractPathFunction>(TFunction::Table())
            .Field("loop", &TAbstractPathFunction::loop_, false)
            .Build();
    // clang-format on
    return table;
}

// A cell the space lacks reads through a shared zero, and writes to it land in sink_ and are
// dropped. ownPosition is true only when X and Y both resolve to real, distinct cells, because a
// missing cell reads from &kZero but writes to &sink_.
const TAbstractPathFunction::TPathCells& TAbstractPathFunction::TakeCells() {
    static const TFloatType kZero = 0;
    const auto read = [this](int32_t column, int32_t row) -> const TFloatType* {
        const PFloatType cell = CellPtr(column, row);
        return cell ? cell : &kZero;
    };
    const auto write = [this](int32_t column, int32_t row) {
        const PFloatType cell = CellPtr(column, row);
        return cell ? cell : &sink_;
    };
    cells_.t = read(1, 0);
    cells_.x = read(0, 0);
    cells_.y = read(0, 1);
    // Column 2 rows 0 to 5 hold X1, Y1, X2, Y2, TotalTime and Length. Rows 6 to 9 are the arc
    // centre, the accelerating segment's speed and acceleration, or the Bezier control points.
    // Column 3 holds the arc's radii and angles.
    for (int32_t row = 0; row < 10; ++row) cells_.column2[row] = read(2, row);
    for (int32_t row = 0; row < 4; ++row) cells_.column3[row] = read(3, row);
    cells_.writeT = write(1, 0);
    cells_.writeX = write(0, 0);
    cells_.writeY = write(0, 1);
    cells_.ownPosition =
        cells_.x == cells_.writeX && cells_.y == cells_.writeY && cells_.x != cells_.y;
    // Records the space's generation at the moment these pointers were taken.
    cellsGeneration_ = Space().Generation();
    return cells_;
}

void TAbstractPathFunction::CalculateStatics() {
    // Stores the length in the Length cell (2,5).
    SetCell(2, 5, CalculateLength());
}

// ---------------------------------------------------------------------------
// Segments

TAbstractPathFunction::TCellPoint TSegmentPathFunction::Place(const TPathCells& c, int64_t time) {
    // Linear interpolation between (X1,Y1) and (X2,Y2): with f = 0.25 from (0,0) to (8,4), the
    // point is (2,1).
    const double f = Fraction(c, time);
    const double x1 = *c.column2[0], y1 = *c.column2[1], x2 = *c.column2[2], y2 = *c.column2[3];
    return SetPosition(c, x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
}

double TSegmentPathFunction::CalculateLength() {
    const double dx = Cell(2, 2) - Cell(2, 0);
    const double dy = Cell(2, 3) - Cell(2, 1);
    // Squares are rounded as in PieceLength: dx = 3, dy = 4 gives 5.
    return std::sqrt(RoundHalfEven(dx * dx + dy * dy));
}

void TSegmentPathFunction::GetBounds(TRect& rect) {
    const double x1 = Cell(2, 0), y1 = Cell(2, 1), x2 = Cell(2, 2), y2 = Cell(2, 3);
    // The end points are rounded to the nearest whole pixel, not floored and ceiled outward as the
    // arc and Bezier boxes are.
    rect.left = SaturatingRound<int32_t>(std::min(x1, x2));
    rect.top = SaturatingRound<int32_t>(std::min(y1, y2));
    rect.right = SaturatingRound<int32_t>(std::max(x1, x2));
    rect.bottom = SaturatingRound<int32_t>(std::max(y1, y2));
}

TAbstractPathFunction::TCellPoint TAccelerateSegmentPathFunction::Place(const TPathCells& c,
                                                                        int64_t time) {
    // Distance covered is s = v t + a t^2 / 2, with v in row 6 and a in row 7. The fraction s /
    // length then places the point on the segment: v = 2, a = 4, t = 3 give s = 24, which is
    // halfway along a segment of length 48.
    const double t = double(PathTime(time, TotalTime(c)));
    const double s = *c.column2[6] * t + *c.column2[7] * t * t / 2;
    const double length = *c.column2[5];
    const double x1 = *c.column2[0], y1 = *c.column2[1], x2 = *c.column2[2], y2 = *c.column2[3];
    return SetPosition(c, x1 + (x2 - x1) * s / length, y1 + (y2 - y1) * s / length);
}

// ---------------------------------------------------------------------------
// TArcPathFunction

void TArcPathFunction::Prepare() {
    // Base preparation runs first. The derived cells below are then written so that Place and
    // GetBounds can read them without trigonometry on the end points.
    TAbstractPathFunction::Prepare();
    const double cx = Cell(2, 6), cy = Cell(2, 7);
    const double x1 = Cell(2, 0) - cx, y1 = Cell(2, 1) - cy;
    const double x2 = Cell(2, 2) - cx, y2 = Cell(2, 3) - cy;
    double begin = std::atan2(y1, x1);
    double end = std::atan2(y2, x2);
    const double clockwise = Cell(4, 0);
    // clockwise = 1 makes the angle rise from begin to end, and 0 makes it fall. For a start at
    // (0,1) and an end at (1,0) from the centre, begin = pi/2 and end = 0, so with clockwise = 1
    // end becomes 2*pi. Any other flag value leaves the raw atan2 angles.
    if (clockwise == 1 && begin > end) end += 2 * kPi;
    if (clockwise == 0 && begin < end) begin += 2 * kPi;
    // The start and end radii come from the two end points and may differ, which turns the arc
    // into a spiral.
    SetCell(3, 0, std::hypot(x1, y1));
    SetCell(3, 1, std::hypot(x2, y2));
    SetCell(3, 2, begin);
    SetCell(3, 3, end);
    // Recomputed here because CalculateLength reads the column 3 cells written just above.
    SetCell(2, 5, CalculateLength());
}

TAbstractPathFunction::TCellPoint TArcPathFunction::Place(const TPathCells& c, int64_t time) {
    const double f = Fraction(c, time);
    const double startRadius = *c.column3[0], endRadius = *c.column3[1];
    const double begin = *c.column3[2], end = *c.column3[3];
    // Radius and angle both move linearly in f, so unequal radii trace a spiral.
    const double r = startRadius + (endRadius - startRadius) * f;
    const double angle = begin + (end - begin) * f;
    return SetPosition(c, *c.column2[6] + r * std::cos(angle), *c.column2[7] + r * std::sin(angle));
}

double TArcPathFunction::CalculateLength() {
    // Start radius times swept angle: r = 10 over a quarter turn gives about 15.71.
    return Cell(3, 0) * std::fabs(Cell(3, 2) - Cell(3, 3));
}

namespace {

// The lowest and highest value r * c takes for r between r0 and r1 and c
// between c0 and c1 (in either order): a product is extreme at the corners.
std::pair<double, double> ProductRange(double r0, double r1, double c0, double c1) {
    const double p[] = {r0 * c0, r0 * c1, r1 * c0, r1 * c1};
    return {std::min({p[0], p[1], p[2], p[3]}), std::max({p[0], p[1], p[2], p[3]})};
}

}  // namespace

void TArcPathFunction::GetBounds(TRect& rect) {
    const double x1 = Cell(2, 0), y1 = Cell(2, 1), x2 = Cell(2, 2), y2 = Cell(2, 3);
    const double cx = Cell(2, 6), cy = Cell(2, 7);
    const double r0 = Cell(3, 0), r1 = Cell(3, 1);
    const double begin = Cell(3, 2), end = Cell(3, 3);
    // Starts from the box of the two end points, floored and ceiled outward.
    rect.left = SaturatingTrunc<int32_t>(std::floor(std::min(x1, x2)));
    rect.top = SaturatingTrunc<int32_t>(std::floor(std::min(y1, y2)));
    rect.right = SaturatingTrunc<int32_t>(std::ceil(std::max(x1, x2)));
    rect.bottom = SaturatingTrunc<int32_t>(std::ceil(std::max(y1, y2)));
    // The angles are single-precision cells, so a point meant to lie on a
    // whole coordinate (the end of a quarter circle at x = 0) lands a few
    // millionths of a pixel beside it; such a miss does not widen the box.
    const double slack = 1e-6 * std::max({1.0, std::fabs(r0), std::fabs(r1)});
    // Offsets from the centre: x from xlo to xhi, y from ylo to yhi.
    auto extendBy = [&](double xlo, double xhi, double ylo, double yhi) {
        // Each edge is moved inward by slack before flooring or ceiling.
        Extend(rect, {SaturatingTrunc<int32_t>(std::floor(cx + xlo + slack)),
                      SaturatingTrunc<int32_t>(std::floor(cy + ylo + slack)),
                      SaturatingTrunc<int32_t>(std::ceil(cx + xhi - slack)),
                      SaturatingTrunc<int32_t>(std::ceil(cy + yhi - slack))});
    };
    // A piece from angle a (radius ra) to angle b (radius rb) that crosses no
    // quarter angle: there cos and sin are monotone and the radius is linear,
    // so the piece lies within the products of their end values.
    auto extendByPiece = [&](double a, double b, double ra, double rb) {
        const auto [xlo, xhi] = ProductRange(ra, rb, std::cos(a), std::cos(b));
        const auto [ylo, yhi] = ProductRange(ra, rb, std::sin(a), std::sin(b));
        extendBy(xlo, xhi, ylo, yhi);
    };
    // With a non-finite angle or radius the box stays at the end points alone.
    for (double v : {begin, end, r0, r1}) {
        if (!std::isfinite(v)) return;
    }
    const double lo = std::min(begin, end), hi = std::max(begin, end);
    const double span = hi - lo;
    if (span == 0) {
        // The radius still moves: a straight stretch along one ray.
        extendByPiece(begin, begin, r0, r1);
        return;
    }
    // Every quarter angle inside the span adds a piece below, so this limit also bounds the loop's
    // length.
    if (span > kMaxArcBoundsTurns * 2 * kPi || std::max(std::fabs(lo), std::fabs(hi)) > 1e6) {
        // Angles set by hand, very wide or very far out: the circle of the
        // largest radius holds every point.
        const double r = std::max(std::fabs(r0), std::fabs(r1));
        extendBy(-r, r, -r, r);
        return;
    }
    // Pieces short enough that the radius changes by at most a quarter pixel
    // along each, so the box is within a pixel of the spiral's own (and exact
    // for a circle); they also end at every quarter angle.
    const double wanted = std::ceil(std::fabs(r1 - r0) * 4);
    // r0 = 10 and r1 = 12 give 8 pieces; a circle (r0 == r1) gives 0, which is clamped to 1.
    const int64_t steps = int64_t(std::clamp(wanted, 1.0, double(kMaxArcBoundsPieces)));
    auto radiusAt = [&](double angle) {
        // Linear in the angle. end - begin is nonzero here because span > 0.
        return r0 + (r1 - r0) * ((angle - begin) / (end - begin));
    };
    const double quarter = kPi / 2;
    // The first multiple of pi/2 strictly above lo: lo = 0 gives pi/2, and lo = pi/2 gives pi.
    double quarterAngle = (std::floor(lo / quarter) + 1) * quarter;
    double a = lo, ra = radiusAt(lo);
    // When a quarter angle falls before the next stop, the piece ends there and i stays, so the
    // same stop is tried again. For lo = 0, hi = pi and one step, the pieces are 0 to pi/2, then
    // pi/2 to pi.
    for (int64_t i = 1; i <= steps;) {
        const double stop = i == steps ? hi : lo + span * double(i) / double(steps);
        double b = stop;
        if (quarterAngle < stop) {
            b = quarterAngle;
            quarterAngle += quarter;
        } else {
            ++i;
        }
        const double rb = radiusAt(b);
        extendByPiece(a, b, ra, rb);
        a = b;
        ra = rb;
    }
}

// ---------------------------------------------------------------------------
// TBezierPathFunction

TAbstractPathFunction::TCellPoint TBezierPathFunction::Place(const TPathCells& c, int64_t time) {
    const double f = Fraction(c, time);
    const double g = 1 - f;
    // Bernstein weights for t = f. The start point is in rows 0-1, the controls in rows 6-7 and
    // 8-9, and the end point in rows 2-3.
    const double w0 = g * g * g, w1 = 3 * g * g * f, w2 = 3 * g * f * f, w3 = f * f * f;
    const TFloatType* const* p = c.column2;
    return SetPosition(c, *p[0] * w0 + *p[6] * w1 + *p[8] * w2 + *p[2] * w3,
                       *p[1] * w0 + *p[7] * w1 + *p[9] * w2 + *p[3] * w3);
}

namespace {

// The lowest and highest value one coordinate of a cubic Bezier curve takes
// for t in [0, 1]: the end values, and the values where its derivative
// a t^2 + b t + c vanishes inside the interval.
std::pair<double, double> BezierExtent(double p0, double p1, double p2, double p3) {
    double lo = std::min(p0, p3), hi = std::max(p0, p3);
    auto take = [&](double t) {
        // The negated test also turns away a NaN root.
        if (!(t > 0 && t < 1)) return;
        const double g = 1 - t;
        const double v = g * g * g * p0 + 3 * g * g * t * p1 + 3 * g * t * t * p2 + t * t * t * p3;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    // The derivative divided by 3, with the factor dropped because it does not move the roots. For
    // p = 0, 1, 1, 0: a = 0, b = -2, c = 1, so t = 1/2 and the value there is 0.75, which raises
    // hi.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    // A near-zero a leaves a linear derivative. If b is near zero too, there is no interior root
    // to take.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) >= 1e-12) take(-c / b);
    } else {
        const double d = b * b - 4 * a * c;
        if (d >= 0) {
            const double root = std::sqrt(d);
            take((-b + root) / (2 * a));
            take((-b - root) / (2 * a));
        }
    }
    return {lo, hi};
}

}  // namespace

void TBezierPathFunction::GetBounds(TRect& rect) {
    // x comes from rows 0, 6, 8 and 2, and y from rows 1, 7, 9 and 3, in the same order as Place.
    const auto [left, right] = BezierExtent(Cell(2, 0), Cell(2, 6), Cell(2, 8), Cell(2, 2));
    const auto [top, bottom] = BezierExtent(Cell(2, 1), Cell(2, 7), Cell(2, 9), Cell(2, 3));
    rect.left = SaturatingTrunc<int32_t>(std::floor(left));
    rect.top = SaturatingTrunc<int32_t>(std::floor(top));
    rect.right = SaturatingTrunc<int32_t>(std::ceil(right));
    rect.bottom = SaturatingTrunc<int32_t>(std::ceil(bottom));
}

double TBezierPathFunction::CalculateLength() {
    return BezierLength(Cell(2, 0), Cell(2, 1), Cell(2, 6), Cell(2, 7), Cell(2, 8), Cell(2, 9),
                        Cell(2, 2), Cell(2, 3));
}

// ---------------------------------------------------------------------------
// TComplexPathFunction

TComplexPathFunction::~TComplexPathFunction() {
    subs_.Release(this);
}

void TComplexPathFunction::SetOwner(IFunctionOwner* owner) {
    // The base records the owner before the sub-functions are bound.
    TAbstractPathFunction::SetOwner(owner);
    subs_.Bind(this);
}

void TComplexPathFunction::ReleaseOwner() {
    // Unbinds the sub-functions before the base lets go of the owner, in the reverse order of
    // SetOwner.
    subs_.Release(nullptr);
    TAbstractPathFunction::ReleaseOwner();
}

void TComplexPathFunction::PrepareBefore() {
    TAbstractPathFunction::PrepareBefore();
    // Sub-functions are prepared after this function's own preparation.
    subs_.Prepare();
}

Ref<IFunctionCollection> TComplexPathFunction::GetFunctions() {
    return subs_.Collection();
}

void TComplexPathFunction::LoadFrom(const Ref<IHierStorage>& storage) {
    TAbstractPathFunction::LoadFrom(storage);
    subs_.Load(storage);
}

void TComplexPathFunction::SaveTo(const Ref<IHierStorage>& storage) {
    TAbstractPathFunction::SaveTo(storage);
    subs_.Save(storage);
}

// ---------------------------------------------------------------------------
// TCompositePathFunction

void TCompositePathFunction::SetOwner(IFunctionOwner* owner) {
    TComplexPathFunction::SetOwner(owner);
    segments_.clear();
    // Only sub-functions that are IPathFunction become segments. own stays null for those that are
    // not TAbstractPathFunction, and Seek drives them through PositionAt instead.
    for (IFunction* function : Subs().List()) {
        if (auto* path = dynamic_cast<IPathFunction*>(function)) {
            segments_.push_back(
                {Ref<IPathFunction>(path), dynamic_cast<TAbstractPathFunction*>(path)});
        }
    }
    // A new list invalidates the cursor. current_ = -1 sends the next Place to Seek.
    startTime_ = 0;
    current_ = -1;
}

void TCompositePathFunction::ReleaseOwner() {
    current_ = -1;
    segments_.clear();
    TComplexPathFunction::ReleaseOwner();
}

void TCompositePathFunction::PrepareBefore() {
    TComplexPathFunction::PrepareBefore();
    int64_t total = 0;
    // Runs after subs_.Prepare in the base, so each sub-path is prepared when its time is summed.
    // Segments of 500 and 300 give a TotalTime of 800.
    for (const TSegment& segment : segments_) total += segment.TotalTime();
    SetCell(2, 4, double(total));
}

double TCompositePathFunction::CalculateLength() {
    double length = 0;
    for (const TSegment& segment : segments_) length += segment.path->GetLength();
    return length;
}

void TCompositePathFunction::GetBounds(TRect& rect) {
    // An empty list yields a zero box. The first segment's box seeds rect so that Extend does not
    // pull in the origin.
    rect = {};
    for (size_t i = 0; i < segments_.size(); ++i) {
        TRect bounds;
        segments_[i].path->GetBounds(bounds);
        if (i == 0) {
            rect = bounds;
        } else {
            Extend(rect, bounds);
        }
    }
}

TAbstractPathFunction::TCellPoint TCompositePathFunction::FinalPoint() {
    // This function's own X2/Y2 come first. Failing those, the last sub-path's end cells are used,
    // and 0 stands in when that sub-path has no space.
    if (CellPtr(2, 2) && CellPtr(2, 3)) {
        return SetPosition(Cell(2, 2), Cell(2, 3));
    }
    if (!segments_.empty()) {
        // No end point of its own: the last sub-path's.
        const Ref<IParamSpace> space = segments_.back().path->GetParamSpace();
        return SetPosition(space ? space->GetValueAt(2, 2) : 0.0,
                           space ? space->GetValueAt(2, 3) : 0.0);
    }
    return SetPosition(0, 0);
}

TAbstractPathFunction::TCellPoint TCompositePathFunction::Place(const TPathCells& c, int64_t time) {
    const int64_t t = PathTime(time, TotalTime(c));
    // Most calls stay within the current segment: it is played without a walk.
    const size_t index = size_t(current_);
    if (index < segments_.size() && t >= startTime_) {
        if (TAbstractPathFunction* own = segments_[index].own) [[likely]] {
            const TPathCells& cells = CellsOf(*own);
            const int64_t local = t - startTime_;
            // Time beyond the current segment, or a segment without own, goes through Seek.
            if (local < TotalTime(cells)) return Play(c, *own, cells, int32_t(local));
        }
    }
    return Seek(c, t);
}

TAbstractPathFunction::TCellPoint TCompositePathFunction::Play(const TPathCells& c,
                                                               TAbstractPathFunction& path,
                                                               const TPathCells& cells, int32_t t) {
    // PositionAt in one call; the position is floats already: no narrowing.
    const TCellPoint point = PlaceOf(path, cells, SetTime(cells, t));
    return SetCells(c, point.x, point.y);
}

TAbstractPathFunction::TCellPoint TCompositePathFunction::Seek(const TPathCells& c, int64_t t) {
    const int32_t count = int32_t(segments_.size());
    if (count == 0) return FinalPoint();
    // The walk only moves forward, so an invalid cursor or a time before the current segment
    // restarts from the first segment.
    if (current_ < 0 || current_ >= count || t < startTime_) {
        current_ = 0;
        startTime_ = 0;
    }
    int32_t total = segments_[size_t(current_)].TotalTime();
    // With segments of 500 and 300 and t = 650, the walk passes the first segment and stops at
    // index 1 with startTime_ = 500, so local = 150. The walk never moves past the last segment.
    while (current_ < count - 1 && t >= startTime_ + total) {
        startTime_ += total;
        ++current_;
        total = segments_[size_t(current_)].TotalTime();
    }
    const TSegment& segment = segments_[size_t(current_)];
    const int64_t local = t - startTime_;
    // A time past the last segment's end gives the final point.
    if (local >= total) return FinalPoint();
    // local < total, an int32, already bounds it from above. The max bounds it from below, for a
    // negative t.
    const int32_t at = int32_t(std::max<int64_t>(local, std::numeric_limits<int32_t>::min()));
    if (segment.own) return Play(c, *segment.own, CellsOf(*segment.own), at);
    const TPathPoint point = segment.path->PositionAt(at);
    return SetPosition(point.x, point.y);
}

// ---------------------------------------------------------------------------
// Builders and registration

namespace {

// The two numbers after each name are the column and row that Cell and CellPtr use here. Length
// starts at 0 and is filled in by CalculateStatics; X and Y in column 0 receive the placed point.
void AddLayout(IParamSpace& space, float x1, float y1, float x2, float y2, int32_t totalTime) {
    space.AddParamDef("T", 1, 0, true, "", 0);
    space.AddParamDef("X1", 2, 0, true, "", x1);
    space.AddParamDef("Y1", 2, 1, true, "", y1);
    space.AddParamDef("X2", 2, 2, true, "", x2);
    space.AddParamDef("Y2", 2, 3, true, "", y2);
    space.AddParamDef("TotalTime", 2, 4, true, "", TFloatType(totalTime));
    space.AddParamDef("Length", 2, 5, true, "", 0);
    space.AddParamDef("X", 0, 0, true, "", 0);
    space.AddParamDef("Y", 0, 1, true, "", 0);
}

}  // namespace

Ref<IPathFunction> CreateSegmentPath(float x1, float y1, float x2, float y2, int32_t totalTime) {
    Ref<TSegmentPathFunction> path = CreateObject<TSegmentPathFunction>();
    AddLayout(path->Space(), x1, y1, x2, y2, totalTime);
    return path;
}

Ref<IPathFunction> CreateArcPath(float x1, float y1, float x2, float y2, float centerX,
                                 float centerY, int32_t clockwise, int32_t totalTime) {
    Ref<TArcPathFunction> path = CreateObject<TArcPathFunction>();
    TParamSpace& space = path->Space();
    AddLayout(space, x1, y1, x2, y2, totalTime);
    space.AddParamDef("centerX", 2, 6, true, "", centerX);
    space.AddParamDef("centerY", 2, 7, true, "", centerY);
    space.AddParamDef("clockwise", 4, 0, true, "", TFloatType(clockwise));
    // Column 3 starts at zero and is filled in by Prepare from the end points and centre.
    space.AddParamDef("start_radius", 3, 0, true, "", 0);
    space.AddParamDef("end_radius", 3, 1, true, "", 0);
    space.AddParamDef("beginAngle", 3, 2, true, "", 0);
    space.AddParamDef("endAngle", 3, 3, true, "", 0);
    return path;
}

void AddPathParamDefs(const Ref<IFunction>& path) {
    if (!path) return;
    const Ref<IParamSpace> space = path->GetParamSpace();
    // Does nothing without a function or a space. Otherwise it adds the standard cells with every
    // value at 0.
    if (space) AddLayout(*space, 0, 0, 0, 0, 0);
}

void RegisterPathFunctionClasses() {
    // Each class is registered under the name shown here.
    RegisterObjectClass(ClassOf<TBezierPathFunction>(), "path_bezier");
    RegisterObjectClass(ClassOf<TSegmentPathFunction>(), "path_segment");
    RegisterObjectClass(ClassOf<TArcPathFunction>(), "path_arc");
    RegisterObjectClass(ClassOf<TAccelerateSegmentPathFunction>(), "path_segment_accelerate");
    RegisterObjectClass(ClassOf<TCompositePathFunction>(), "path_composite");
    RegisterObjectClass(ClassOf<TArbitraryPathFunction>(), "path_arbitrary");
}
