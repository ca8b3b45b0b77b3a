// Function objects and motion paths per frame, each beside the same
// arithmetic written by hand:
// - 500 particles, each doing SetInput x4, Prepare, Calculate and GetOutput x4
//   on a four-part update function (eval, sum, multiply, interval);
// - 1,000 objects on a segment, an arc, a Bezier curve and a four-segment
//   composite (PositionAt; time advancing, loops wrapping);
// - Prepare of a 640-px Bezier curve (its length by halving).
//
// Run interleaved for side-by-side medians:
//   functions_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//                   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/CoreUnits.h"
#include "core/base/Units.h"
#include "core/storage/XMLStorage.h"
#include "functions/FunctionUnits.h"
#include "functions/PathFunctionClasses.h"

namespace {

constexpr int kParticles = 500;
constexpr int kObjects = 1000;

// x, y from the velocities and the age; size from the phase; opacity by age.
constexpr const char* kUpdate = R"(
<function name="Update" type="function_complex">
  <paramspace><paramdefs>
    <paramdef name="age" col="1" row="0" static="yes"/>
    <paramdef name="vx" col="1" row="1" static="yes"/>
    <paramdef name="vy" col="1" row="2" static="yes"/>
    <paramdef name="phase" col="1" row="3" static="yes"/>
    <paramdef name="x" col="0" row="0" static="yes"/>
    <paramdef name="y" col="0" row="1" static="yes"/>
    <paramdef name="size" col="0" row="2" static="yes"/>
    <paramdef name="alpha" col="0" row="3" static="yes"/>
    <paramdef name="base" col="2" row="0" static="yes"/>
  </paramdefs></paramspace>
  <functions>
    <function name="move" type="function_eval">
      <paramspace><paramdefs>
        <paramdef name="age" col="1"/><paramdef name="vx" col="1"/><paramdef name="vy" col="1"/>
        <paramdef name="x" col="0"/><paramdef name="y" col="0"/>
      </paramdefs></paramspace>
      <expression>x := vx * age * 0.001 + 10
y := vy * age * 0.001 + 20</expression>
    </function>
    <function name="grow" type="function_sum">
      <paramspace><paramdefs>
        <paramdef name="out" col="0" outname="base"/>
        <paramdef name="in" col="1" outname="phase"/>
        <paramdef name="two" col="1" static="yes" value="2"/>
      </paramdefs></paramspace>
    </function>
    <function name="scale" type="function_multiply">
      <paramspace><paramdefs>
        <paramdef name="out" col="0" outname="size"/>
        <paramdef name="in" col="1" outname="base"/>
        <paramdef name="k" col="1" static="yes" value="1.5"/>
      </paramdefs></paramspace>
    </function>
    <function name="fade" type="function_interval">
      <paramspace><paramdefs>
        <paramdef name="out" col="0" outname="alpha"/>
        <paramdef name="in" col="1" outname="age"/>
        <paramdef name="t0" col="2" static="yes" value="500"/>
        <paramdef name="t1" col="2" static="yes" value="1000"/>
        <paramdef name="t2" col="2" static="yes" value="2000"/>
        <paramdef name="v0" col="3" static="yes" value="255"/>
        <paramdef name="v1" col="3" static="yes" value="200"/>
        <paramdef name="v2" col="3" static="yes" value="0"/>
      </paramdefs></paramspace>
    </function>
  </functions>
</function>)";

// The first four fields are inputs set by Particles(). The last four are outputs that each
// benchmark overwrites per particle.
struct TParticle {
    float age, vx, vy, phase;
    float x = 0, y = 0, size = 0, alpha = 0;
};

// For i below 500, i*5 stays under 2500, so ages run 0 to 2495 in steps of 5. vx runs -8 to 8, vy
// runs -6 to 6 and phase runs 0 to 6. For example, i=3 gives age 15, vx -5, vy -3 and phase 3.
std::vector<TParticle> Particles() {
    std::vector<TParticle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        particles[size_t(i)] = {float(i * 5 % 2500), float(i % 17) - 8, float(i % 13) - 6,
                                float(i % 7)};
    }
    return particles;
}

void BM_ParticlesFunction(benchmark::State& state) {
    // Each iteration pushes all 500 particles through the loaded function in a fixed order: inputs
    // 0 to 3 (age, vx, vy, phase), then Prepare, then Calculate, then outputs 0 to 3 read back as
    // x, y, size and alpha. SetOwner(nullptr) at the start is paired with ReleaseOwner once timing
    // ends.
    Ref<IFunction> update = Query<IFunction>(CreateObjectFromStorage(LoadStorageFromXML(kUpdate)));
    update->SetOwner(nullptr);
    std::vector<TParticle> particles = Particles();
    for (auto _ : state) {
        for (TParticle& p : particles) {
            update->SetInput(0, p.age);
            update->SetInput(1, p.vx);
            update->SetInput(2, p.vy);
            update->SetInput(3, p.phase);
            update->Prepare();
            update->Calculate();
            p.x = float(update->GetOutput(0));
            p.y = float(update->GetOutput(1));
            p.size = float(update->GetOutput(2));
            p.alpha = float(update->GetOutput(3));
            // Age climbs by 10 per frame and resets once it reaches 2500. For example, 2495
            // becomes 2505, and on the next frame it goes back to 0. Both versions therefore keep
            // cycling through the same ages.
            p.age = p.age >= 2500 ? 0 : p.age + 10;
        }
        // Marks the particle array as used and its stores as visible, so the per-particle writes
        // cannot be dropped as dead.
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    update->ReleaseOwner();
}

// Hand-written version of the update. With phase 3, size is (3+2)*1.5 = 7.5. Age 700 gives alpha
// 200, and age 1200 gives 0.
void BM_ParticlesByHand(benchmark::State& state) {
    std::vector<TParticle> particles = Particles();
    for (auto _ : state) {
        for (TParticle& p : particles) {
            p.x = p.vx * p.age * 0.001f + 10;
            p.y = p.vy * p.age * 0.001f + 20;
            p.size = (p.phase + 2) * 1.5f;
            p.alpha = p.age <= 500 ? 255.0f : p.age <= 1000 ? 200.0f : 0.0f;
            p.age = p.age >= 2500 ? 0 : p.age + 10;
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
}

// The objects' times in one frame: spread over the path, wrapping.
int32_t TimeOf(int frame, int object) {
    // Objects sit 37 ms apart and move on 10 ms per frame. For example, frame 2 and object 3 give
    // 20 + 111 = 131.
    return frame * 10 + object * 37;
}

// One iteration is one frame: every object is stepped at its own time, the results are summed, and
// the frame advances. The sum is kept alive only after the loop, so it is never read inside the
// timed loop.
template <class Step>
void RunObjects(benchmark::State& state, Step step) {
    int frame = 0;
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) sum += step(TimeOf(frame, i));
        ++frame;
    }
    benchmark::DoNotOptimize(sum);
}

// The lambda holds a plain reference to the path, so the caller's Ref must outlive the run.
// Returning x + y makes both coordinates count.
void RunPath(benchmark::State& state, const Ref<IPathFunction>& path) {
    IPathFunction& p = *path;
    RunObjects(state, [&p](int32_t t) {
        const TPathPoint point = p.PositionAt(t);
        return point.x + point.y;
    });
}

// Detaches the path from any owner and prepares it once, before any PositionAt call.
Ref<IPathFunction> Prepared(Ref<IPathFunction> path) {
    path->SetOwner(nullptr);
    path->Prepare();
    return path;
}

// The standard layout, looping, over 3,000 ms.
std::string PathXml(const char* type, const std::string& cells) {
    // Declares X, Y and T as static cells, appends the caller's cells, and closes the outer
    // function last. BM_CompositePath relies on that closing tag being last.
    return std::string(R"(<function type=")") + type + R"(" loop="yes"><paramspace><paramdefs>
      <paramdef name="X" col="0" row="0" static="yes"/>
      <paramdef name="Y" col="0" row="1" static="yes"/>
      <paramdef name="T" col="1" row="0" static="yes"/>)" +
           cells + "</paramdefs></paramspace></function>";
}

// Writes one static cell per value down column 2, named c0, c1 and so on by row. std::to_string
// prints six decimals, so 3000 becomes "3000.000000".
std::string Column2(const std::vector<float>& values) {
    std::string text;
    for (size_t r = 0; r < values.size(); ++r) {
        text += R"(<paramdef name="c)" + std::to_string(r) + R"(" col="2" row=")" +
                std::to_string(r) + R"(" static="yes" value=")" + std::to_string(values[r]) +
                R"("/>)";
    }
    return text;
}

Ref<IPathFunction> LoadPath(const std::string& xml) {
    return Prepared(Query<IPathFunction>(CreateObjectFromStorage(LoadStorageFromXML(xml))));
}

void BM_SegmentPath(benchmark::State& state) {
    RunPath(state, LoadPath(PathXml("path_segment", Column2({10, 20, 630, 460, 3000, 0}))));
}

// The hand-written motions read their points and times from memory the
// compiler cannot see into, as code driven by data would.
struct TSegment {
    // Both endpoints plus the segment's duration in ms.
    double x1, y1, x2, y2;
    int32_t total;
};

// Feeds the same figures as the segment path. At t=1500, f is 0.5, giving x 320 and y 240, so the
// step returns 560.
void BM_SegmentByHand(benchmark::State& state) {
    TSegment s{10, 20, 630, 460, 3000};
    benchmark::DoNotOptimize(s);
    RunObjects(state, [&s](int32_t t) {
        // t is never negative, so the modulo wraps looping time into 0 to total-1.
        const double f = double(t % s.total) / s.total;
        return (s.x1 + (s.x2 - s.x1) * f) + (s.y1 + (s.y2 - s.y1) * f);
    });
}

void BM_ArcPath(benchmark::State& state) {
    // A quarter circle around (320, 240), clockwise.
    const std::string cells = Column2({420, 240, 320, 340, 3000, 0, 320, 240}) +
                              R"(<paramdef name="start_radius" col="3" row="0" static="yes"/>
                                 <paramdef name="end_radius" col="3" row="1" static="yes"/>
                                 <paramdef name="beginAngle" col="3" row="2" static="yes"/>
                                 <paramdef name="endAngle" col="3" row="3" static="yes"/>
                                 <paramdef name="clockwise" col="4" row="0" static="yes" value="1"/>)";
    RunPath(state, LoadPath(PathXml("path_arc", cells)));
}

// At t=1500 the angle is pi/4. That puts both x and y about 70.71 beyond the centre, so the step
// returns about 781.42.
void BM_ArcByHand(benchmark::State& state) {
    struct {
        double cx, cy, radius, begin, end;
        int32_t total;
    } a{320, 240, 100, 0, std::numbers::pi / 2, 3000};
    benchmark::DoNotOptimize(a);
    RunObjects(state, [&a](int32_t t) {
        const double f = double(t % a.total) / a.total;
        const double angle = a.begin + (a.end - a.begin) * f;
        return (a.cx + a.radius * std::cos(angle)) + (a.cy + a.radius * std::sin(angle));
    });
}

// Shared by the Bezier path and its Prepare benchmark. The hand-written curve reads the same
// figures.
constexpr float kArch[] = {0, 400, 640, 400, 3000, 0, 160, 100, 480, 100};

void BM_BezierPath(benchmark::State& state) {
    RunPath(state, LoadPath(PathXml("path_bezier", Column2({std::begin(kArch), std::end(kArch)}))));
}

void BM_BezierByHand(benchmark::State& state) {
    struct {
        double x[4], y[4];
        int32_t total;
    } b{{0, 160, 480, 640}, {400, 100, 100, 400}, 3000};
    benchmark::DoNotOptimize(b);
    RunObjects(state, [&b](int32_t t) {
        const double f = double(t % b.total) / b.total;
        const double g = 1 - f;
        // These are the cubic Bernstein weights. At f=0.5 they are 0.125, 0.375, 0.375 and 0.125,
        // giving x 320, y 175 and a return of 495.
        const double w0 = g * g * g, w1 = 3 * g * g * f, w2 = 3 * g * f * f, w3 = f * f * f;
        return (b.x[0] * w0 + b.x[1] * w1 + b.x[2] * w2 + b.x[3] * w3) +
               (b.y[0] * w0 + b.y[1] * w1 + b.y[2] * w2 + b.y[3] * w3);
    });
}

// Four 750-ms segments around a rectangle.
constexpr float kCorners[5][2] = {{100, 100}, {540, 100}, {540, 380}, {100, 380}, {100, 100}};

// Builds four looping-free segment children of 750 ms each, one between each pair of consecutive
// corners. These are nested inside a composite path.
void BM_CompositePath(benchmark::State& state) {
    std::string segments;
    for (int i = 0; i < 4; ++i) {
        segments += R"(<function type="path_segment"><paramspace><paramdefs>
          <paramdef name="X" col="0" row="0" static="yes"/>
          <paramdef name="Y" col="0" row="1" static="yes"/>
          <paramdef name="T" col="1" row="0" static="yes"/>)" +
                    Column2({kCorners[i][0], kCorners[i][1], kCorners[i + 1][0], kCorners[i + 1][1],
                             750, 0}) +
                    "</paramdefs></paramspace></function>";
    }
    std::string xml = PathXml("path_composite", Column2({100, 100, 100, 100, 0, 0}));
    // rfind finds the outer closing tag that PathXml writes last, so the segments become children
    // of the composite rather than of a cell.
    xml.insert(xml.rfind("</function>"), "<functions>" + segments + "</functions>");
    RunPath(state, LoadPath(xml));
}

// At t=1600 the loop subtracts 750 twice, leaving 100 in segment 2, which runs from (540,380) to
// (100,380). With f about 0.133, x is about 481.3 and y is 380. The i<3 guard keeps the index
// inside the four segments.
void BM_CompositeByHand(benchmark::State& state) {
    TSegment segments[4];
    for (int i = 0; i < 4; ++i) {
        segments[i] = {kCorners[i][0], kCorners[i][1], kCorners[i + 1][0], kCorners[i + 1][1], 750};
    }
    // Equals 4 × 750, so wrapping matches the sum of the segment durations.
    int32_t total = 3000;
    benchmark::DoNotOptimize(segments);
    benchmark::DoNotOptimize(total);
    RunObjects(state, [&](int32_t t) {
        int32_t local = t % total;
        int i = 0;
        while (i < 3 && local >= segments[i].total) local -= segments[i++].total;
        const TSegment& s = segments[i];
        const double f = double(local) / s.total;
        return (s.x1 + (s.x2 - s.x1) * f) + (s.y1 + (s.y2 - s.y1) * f);
    });
}

// Re-prepares one already loaded path on every iteration. GetLength is consumed so that the work
// cannot be skipped.
void BM_BezierPrepare(benchmark::State& state) {
    Ref<IPathFunction> path =
        LoadPath(PathXml("path_bezier", Column2({std::begin(kArch), std::end(kArch)})));
    for (auto _ : state) {
        path->Prepare();
        benchmark::DoNotOptimize(path->GetLength());
    }
}

}  // namespace

// Object benchmarks report per frame in microseconds; the single Prepare reports in nanoseconds.
BENCHMARK(BM_ParticlesFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticlesByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArcPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArcByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierPrepare)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    // Held as a local so it spans registration, the benchmark run and shutdown.
    TUnitRunner units({CoreUnits(), FunctionUnits()});
    benchmark::Initialize(&argc, argv);
    // Exits with status 1 when the command line has flags the benchmark library does not
    // recognise.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
