// The function particle system: bursts, carried emission, the fixed step,
// removal after emission, drawing in both modes, commands, the "surface"
// handle and its reference, and function outputs that are not finite.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "effects/ParticlesFunction.h"
#include "functions/FunctionClasses.h"
#include "tests/effects/ParticlesTestSupport.h"
#include "tests/support/WidgetHarness.h"

namespace particletest {
namespace {

// Each particle starts at (index, total_index) and falls 1 px per 10 ms; it
// is dead once its age passes "life".
constexpr const char* kFalling =
    "dead := if(u_age > life, 1, 0)\n"
    "x := u_sx\n"
    "y := u_sy + u_age / 10\n"
    "pic := 0\nr := 255\ng := 255\nb := 255\na := 255";

// The system's template: column 0 the drawing state, column 1 age and start.
std::string Template() {
    // Column 0 rows 0 to 7 hold dead, x, y, pic, r, g, b and a; column 1 rows 0 to 2 hold age, sx
    // and sy. The tests read particles by this layout with ReadCell(values, column, row), so
    // ReadCell(v, 1, 0) is the age and ReadCell(v, 0, 1) is x.
    return "<paramspace><paramdefs>" + Defs({"dead", "x", "y", "pic", "r", "g", "b", "a"}, 0) +
           Defs({"age", "sx", "sy"}, 1) + "</paramdefs></paramspace>";
}

// Builds a function_complex whose outer parameters are systime, rate, life and surface. Create's
// count and made and Update's life name them through outname, and SetProperty with these names
// changes them, as the rate and surface tests check. std::to_string writes six decimals, so a rate
// of 25 appears as "25.000000".
std::string Function(double rate, double life, const std::string& update) {
    // Create starts every particle at age 0 with sx = index and sy = total_index; a burst of 20
    // gives sx 0 to 19 and sy 20 for each.
    return R"(<function name="fn" type="function_complex"><paramspace><paramdefs>
          <paramdef name="systime" col="1" row="0" static="yes"/>
          <paramdef name="rate" col="2" row="0" static="yes" value=")" +
           std::to_string(rate) + R"("/>
          <paramdef name="life" col="2" row="1" static="yes" value=")" +
           std::to_string(life) + R"("/>
          <paramdef name="surface" col="2" row="2" static="yes"/>
        </paramdefs></paramspace>
        <functions>
          <function name="Create" type="function_eval"><paramspace><paramdefs>)" +
           Defs({"c_age", "c_sx", "c_sy"}, 0) + R"(
            <paramdef name="count" col="2" row="0" outname="rate"/>
            <paramdef name="index" col="2" row="1" static="yes"/>
            <paramdef name="total_index" col="2" row="2" static="yes"/>
            <paramdef name="made" col="2" row="3" outname="systime"/>
            </paramdefs></paramspace>
            <expression>c_age := 0
c_sx := index
c_sy := total_index</expression>
          </function>
          <function name="Update" type="function_eval"><paramspace><paramdefs>)" +
           Defs({"dead", "x", "y", "pic", "r", "g", "b", "a"}, 0) +
           Defs({"u_age", "u_sx", "u_sy"}, 1) + R"(
            <paramdef name="life" col="2" row="0" outname="life"/>
            </paramdefs></paramspace>
            <expression>)" +
           update + R"(</expression>
          </function>
        </functions></function>)";
}

// The default life of 1e6 ms keeps kFalling's dead flag at 0 for the length of every test, and the
// single 4 by 4 sprite is picture 0. The keys go in as raw attributes, so an empty string sets
// none.
std::string SystemXml(const std::string& keys, double rate, double life = 1e6,
                      const std::string& update = kFalling,
                      const std::string& sprites = Sprite(4, 4)) {
    return R"(<widget type="function_particle_system" name="fps" visible="yes" )" + keys +
           "><widgets>" + sprites + "</widgets>" + Template() + Function(rate, life, update) +
           "</widget>";
}

// Loads the system inside a group named root on a 64 by 64 harness and finds it by the name "fps";
// a failed cast leaves system null and fails the test.
struct TFunctionFixture {
    explicit TFunctionFixture(const std::string& xml) {
        // Runs before Load, whose XML contains the Sprite children.
        RegisterSprite();
        root = screen.Load(R"(<widget type="group_widget" name="root"><widgets>)" + xml +
                           "</widgets></widget>");
        system = As<TFunctionParticleSystem>(screen.Find("fps"));
        EXPECT_TRUE(system);
    }
    // Particle i's values in the order the system keeps its particles, laid out as in Template.
    const TFloatMatrix& Values(size_t i) const { return system->Particles()[i]->values; }

    TWidgetHarness screen{64, 64};
    Ref<IWidget> root;
    TFunctionParticleSystem* system = nullptr;
};

// The time starts at -500 ms, so four 100-ms updates only reach -100 and the burst of 20 waits.
// The fifth reaches 0 and emits all of them.
TEST(FunctionParticles, ABurstWaitsForTheAgeToReachZero) {
    TFunctionFixture f(SystemXml(R"(init_creation_count="20" currenttime="-500")", 0));
    for (int i = 0; i < 4; ++i) f.system->Update(100);
    EXPECT_EQ(f.system->GetParticleCount(), 0);
    f.system->Update(100);
    ASSERT_EQ(f.system->GetParticleCount(), 20);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(ReadCell(f.Values(i), 1, 1), double(i));  // index
        EXPECT_EQ(ReadCell(f.Values(i), 1, 2), 20.0);       // total_index
        // Advanced by 0 ms once, then with the others in the same frame.
        EXPECT_EQ(ReadCell(f.Values(i), 1, 0), 100.0);
    }
    // After firing, the burst count reads 0 and the attribute is left out of the saved text, so a
    // reload does not fire it again.
    EXPECT_EQ(f.system->GetInitCreationCount(), 0);
    EXPECT_EQ(SavedText(f.screen.Find("fps")).find("init_creation_count=\"20\""),
              std::string::npos);
}

// Fractions carry: 25 per second at 10-ms frames is one every fourth frame.
TEST(FunctionParticles, EmissionCarriesFractionsAndFollowsTheFixedStep) {
    // Each case builds a new system from keys and rate, runs frames updates of frameMs each and
    // checks the live count.
    struct Case {
        const char* keys;
        double rate;
        int frames;
        int32_t frameMs;
        int32_t expected;
    };
    // At 25 per second a 10-ms frame owes 0.25 particles: 3 frames carry 0.75 and emit none, the
    // fourth reaches 1 and eight reach 2. With delta_step 40, three 10-ms frames gather 30 ms and
    // emit nothing; the fourth completes one 40-ms step, which at 100 per second emits 4. A
    // delta_step of -1 leaves Update emitting nothing, and so does a negative rate.
    const Case cases[] = {
        {"", 25, 3, 10, 0},
        {"", 25, 4, 10, 1},
        {"", 25, 8, 10, 2},
        {"", 50, 2, 10, 1},
        {R"(delta_step="-1")", 1000, 10, 10, 0},
        {R"(delta_step="40")", 100, 3, 10, 0},
        {R"(delta_step="40")", 100, 4, 10, 4},
        {"", -100, 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.keys << " rate " << c.rate << ", " << c.frames << " frames");
        TFunctionFixture f(SystemXml(c.keys, c.rate));
        for (int i = 0; i < c.frames; ++i) f.system->Update(c.frameMs);
        EXPECT_EQ(f.system->GetParticleCount(), c.expected);
    }
}

// Rate 1000 over 10 ms gives 10 particles. A text that is not a number and an empty Variant both
// leave the rate at 1000, so the next 10 ms add another 10, for 20.
TEST(FunctionParticles, TheRateIsAParameterOfTheFunctionSetByName) {
    TFunctionFixture f(SystemXml("", 0));
    f.system->SetProperty("rate", 1000);
    f.system->Update(10);
    EXPECT_EQ(f.system->GetParticleCount(), 10);
    f.system->SetProperty("rate", "no number");
    f.system->SetProperty("rate", Variant());
    f.system->Update(10);
    EXPECT_EQ(f.system->GetParticleCount(), 20);
}

// A dead flag of 0.5 removes the particle in the update that sets it, after
// that update's emission.
TEST(FunctionParticles, DeadParticlesGoInTheSameUpdateAfterEmission) {
    // Rate 100 emits one particle per 10-ms update, and life is 25 ms. A dead value above 0, here
    // 0.5, counts as dead.
    TFunctionFixture f(SystemXml("", 100, 25, "dead := if(u_age > life, 0.5, 0)\nx := u_sx\npic := 0"));
    f.system->Update(10);  // one emitted
    EXPECT_EQ(f.system->GetParticleCount(), 1);
    f.system->Update(10);
    f.system->Update(10);
    EXPECT_EQ(f.system->GetParticleCount(), 3);
    f.system->Update(10);  // the first is 30 ms old: out, a new one in
    EXPECT_EQ(f.system->GetParticleCount(), 3);
    // Index 0 now holds the particle emitted in the second update, 20 ms old.
    EXPECT_EQ(ReadCell(f.Values(0), 1, 0), 20.0);
}

TEST(FunctionParticles, CommandsAddWithParametersAndClear) {
    // With delta_step -1 the stepped frame emits nothing, so only the commands add particles.
    TFunctionFixture f(SystemXml(R"(delta_step="-1" anchor_left="10" anchor_top="10")", 1000));
    f.screen.Step(1, 10);
    EXPECT_EQ(f.system->GetParticleCount(), 0);
    // Command 1 adds one particle and applies the named values: sx 7 and sy 3 land in column 1.
    // The unknown name and the value that is not a number change nothing the test reads.
    f.system->ExecuteCommand(1, ParamCollectionFromString("\\sx=7\\sy=3\\nothing=5\\age=bad"));
    ASSERT_EQ(f.system->GetParticleCount(), 1);
    EXPECT_EQ(ReadCell(f.Values(0), 1, 1), 7.0);
    EXPECT_EQ(ReadCell(f.Values(0), 1, 2), 3.0);
    EXPECT_EQ(ReadCell(f.Values(0), 0, 1), 7.0);  // already advanced by 0 ms
    // Without parameters, command 1 still adds a particle, with the Create defaults.
    f.system->ExecuteCommand(1, nullptr);
    EXPECT_EQ(f.system->GetParticleCount(), 2);
    // This step draws, after which GetBounds holds the area the particles covered.
    f.screen.Step(1, 10);
    const TRect before = f.system->GetBounds();
    EXPECT_FALSE(before.IsEmpty());

    // The command reports the area the particles last covered at once.
    f.system->ExecuteCommand(2, nullptr);
    // Command 2 removes every particle.
    EXPECT_EQ(f.system->GetParticleCount(), 0);
    bool repainted = false;
    // Scans the harness's repainted rectangles for the exact area held before the clear.
    for (const TRect& rect : f.screen.FrameRects()) repainted = repainted || rect == before;
    EXPECT_TRUE(repainted);
}

// Drawn particles do not catch the pointer: the centre of the covered area is not contained,
// whichever value the last argument has.
TEST(FunctionParticles, AHitTestPassesThroughTheSparks) {
    TFunctionFixture f(SystemXml(R"(delta_step="-1" anchor_left="10" anchor_top="10")", 1000));
    f.screen.Step(1, 10);
    f.system->ExecuteCommand(1, ParamCollectionFromString("\\sx=7\\sy=3"));
    f.screen.Step(1, 10);
    const TRect covered = f.system->GetBounds();
    ASSERT_FALSE(covered.IsEmpty());
    // The middle of the covered rectangle; for instance {18,18,22,22} gives (20, 20).
    const int32_t x = (covered.left + covered.right) / 2, y = (covered.top + covered.bottom) / 2;
    EXPECT_FALSE(f.system->ContainsPoint(x, y, false));
    EXPECT_FALSE(f.system->ContainsPoint(x, y, true));
}

// Copyrect draws at (opacity * level) div 256; fillcolor paints the rounded,
// clamped channels through the picture's alpha.
TEST(FunctionParticles, DrawingInBothModes) {
    // Each case sets drawmode and an Update text and names the pixel expected inside the picture.
    struct Case {
        const char* drawmode;
        const char* update;
        uint32_t expected;
    };
    // The sprite's picture drawn at level 254 onto black.
    uint32_t at254 = 0;
    {
        // Draws picture 0 onto black at levels 254 and 255. The ASSERT_NE makes sure the two
        // differ, so the copyrect case can tell 254 from 255. Copyrect at opacity 255 and level
        // 255 gives 65025 div 256 = 254.
        TFunctionFixture f(SystemXml("", 0));
        ASSERT_FALSE(f.system->GetImages().empty());
        Ref<TSurface> black = MakeRef<TSurface>();
        black->SetSize(1, 1);
        black->SetPixel(0, 0, 0xFF000000);
        black->Draw(f.system->GetImages()[0].get(), {0, 0, 1, 1}, {0, 0, 1, 1}, 254, bm_Normal);
        at254 = PixelOf(black, 0, 0);
        Ref<TSurface> full = MakeRef<TSurface>();
        full->SetSize(1, 1);
        full->SetPixel(0, 0, 0xFF000000);
        full->Draw(f.system->GetImages()[0].get(), {0, 0, 1, 1}, {0, 0, 1, 1}, 255, bm_Normal);
        ASSERT_NE(at254, PixelOf(full, 0, 0));
    }
    // In fillcolor, r 300 and g -5 clamp to 255 and 0, giving 0xFFFF00FF. r 127.5 and g 128.5 both
    // give 0x80, so halves round to the even neighbour. pic 0.4 still selects picture 0, while pic
    // 1 (no second child) and pic -1 draw nothing and leave black.
    const Case cases[] = {
        {"copyrect", "x := 20\ny := 20\npic := 0\na := 255", at254},
        {"fillcolor", "x := 20\ny := 20\npic := 0\nr := 300\ng := -5\nb := 255\na := 255",
         0xFFFF00FF},
        {"fillcolor", "x := 20\ny := 20\npic := 0.4\nr := 127.5\ng := 128.5\nb := 0\na := 255",
         0xFF808000},
        {"fillcolor", "x := 20\ny := 20\npic := 1\nr := 255\na := 255", 0xFF000000},
        {"fillcolor", "x := 20\ny := 20\npic := -1\nr := 255\na := 255", 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        // Rate 100 over one 10-ms step emits exactly one particle, drawn at (20, 20).
        TFunctionFixture f(SystemXml(std::string("drawmode=\"") + c.drawmode + "\"", 100, 1e6, c.update));
        f.screen.Step(1, 10);
        ASSERT_EQ(f.system->GetParticleCount(), 1);
        const Ref<ISurface> picture = f.screen.RenderTree(0xFF000000);
        // A 4 by 4 picture centred on (20, 20).
        EXPECT_EQ(PixelOf(picture, 18, 18), c.expected);
        EXPECT_EQ(PixelOf(picture, 21, 21), c.expected);
        EXPECT_EQ(PixelOf(picture, 22, 22), 0xFF000000u);
        // A picture index with no child does not widen the bounds.
        if (c.expected == 0xFF000000u) {
            // Nothing drawn leaves the bounds at {-1,-1,-1,-1}; a drawn picture gives
            // {18,18,22,22}, with right and bottom one past the last pixel.
            EXPECT_EQ(f.system->GetBounds(), (TRect{-1, -1, -1, -1}));
        } else {
            EXPECT_EQ(f.system->GetBounds(), (TRect{18, 18, 22, 22}));
        }
    }
}

// Two sprite children give two static pictures. Turning static_images off empties the list, a
// Render leaves it empty, and turning it back on restores both.
TEST(FunctionParticles, PicturesAreStaticOrTakenForEachDraw) {
    TFunctionFixture f(SystemXml(R"(delta_step="-1")", 0, 1e6, kFalling, Sprite(4, 4) + Sprite(2, 2)));
    EXPECT_EQ(f.system->GetImages().size(), 2u);
    f.system->SetProperty("static_images", false);
    EXPECT_TRUE(f.system->GetImages().empty());
    EXPECT_FALSE(f.system->GetProperty("static_images").ToBool());
    Ref<TSurface> surface = MakeRef<TSurface>();
    surface->SetSize(4, 4);
    f.system->Render(*surface, 0, 0);
    EXPECT_TRUE(f.system->GetImages().empty());  // taken and dropped by the draw
    f.system->SetProperty("static_images", true);
    EXPECT_EQ(f.system->GetImages().size(), 2u);
    // Attaching hid the templates; drawing leaves them hidden.
    EXPECT_FALSE(f.system->GetChildren()->GetWidgetByIndex(1)->GetVisible());
}

// The function's "surface" parameter carries a handle; the system holds one
// reference to the surface until it is replaced or the system goes.
TEST(FunctionParticles, TheSurfaceHandleHoldsOneReference) {
    Ref<TSurface> surface = MakeRef<TSurface>();
    surface->SetSize(3, 3);
    // Taken after the test's own Ref, so each later comparison measures only the system's
    // references.
    const int32_t baseline = surface->RefCount();
    {
        TFunctionFixture f(SystemXml("", 0));
        const Ref<IFunction> function = f.system->GetFunction();
        f.system->SetProperty("surface", Variant(Ref<ISurface>(surface)));
        EXPECT_EQ(surface->RefCount(), baseline + 1);
        // The function holds the surface as a double handle; SurfaceFromHandle turns it back into
        // the same object.
        const double handle = function->GetValue("surface");
        EXPECT_NE(handle, 0.0);
        EXPECT_EQ(SurfaceFromHandle(handle).get(), surface.get());

        // Clearing releases the one reference and sets the parameter to 0, and the old handle no
        // longer resolves.
        f.system->SetProperty("surface", Variant());
        EXPECT_EQ(surface->RefCount(), baseline);
        EXPECT_EQ(function->GetValue("surface"), 0.0);
        EXPECT_FALSE(SurfaceFromHandle(handle));

        // A widget gives its snapshot.
        f.system->SetProperty("widget", Variant(f.root));
        // Setting "widget" puts a handle to that widget's snapshot into the parameter.
        const Ref<ISurface> snapshot = SurfaceFromHandle(function->GetValue("surface"));
        ASSERT_TRUE(snapshot);

        // Setting the surface again replaces the snapshot and takes one reference.
        f.system->SetProperty("surface", Variant(Ref<ISurface>(surface)));
        EXPECT_EQ(surface->RefCount(), baseline + 1);
    }
    // Destroying the fixture releases the last reference.
    EXPECT_EQ(surface->RefCount(), baseline);
}

// Outputs that are infinite or NaN: no crash, nothing undefined (the
// sanitizer build checks), nothing drawn where nothing can be.
TEST(FunctionParticles, OutputsThatAreNotFiniteAreSafe) {
    // Each text puts infinities or NaN into different outputs: position and colour, the picture
    // index, a huge y with an infinite picture, and the dead flag.
    const char* updates[] = {
        "x := 1 / 0\ny := 0 / 0\npic := 0\nr := 1 / 0\ng := -1 / 0\nb := 0 / 0\na := 1 / 0",
        "x := 3\ny := 3\npic := 0 / 0\na := 255",
        "x := -1 / 0\ny := 100000000000\npic := 1 / 0\na := 0 / 0",
        "dead := 0 / 0\nx := 3\ny := 3\npic := 0\na := 255",
    };
    for (const char* update : updates) {
        SCOPED_TRACE(update);
        // 1000 per second over three 10-ms steps gives 30.
        TFunctionFixture f(SystemXml("", 1000, 1e6, update));
        f.screen.Step(3, 10);
        EXPECT_EQ(f.system->GetParticleCount(), 30);  // NaN is not above 0: alive
        // Rendering and GetBounds only have to run; their results are not checked.
        f.screen.RenderTree(0xFF000000);
        (void)f.system->GetBounds();
    }
    // A rate that is not finite emits nothing.
    for (const double rate :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(rate);
        TFunctionFixture f(SystemXml("", 0));
        // The rate set after load replaces the 0 from the XML, and one 10-ms update must still
        // emit nothing.
        f.system->SetProperty("rate", rate);
        f.system->Update(10);
        EXPECT_EQ(f.system->GetParticleCount(), 0);
    }
}

TEST(FunctionParticles, AHugeRateOrBurstIsCapped) {
    // A rate of 1e30, a burst of 2000000000 and a life of 1e9 each ask for far more than
    // kMaxLiveParticles. The count stops at the cap, stays there on the next update, and command 1
    // adds nothing past it.
    TFunctionFixture f(SystemXml(R"(init_creation_count="2000000000")", 1e30, 1e9, "x := u_sx"));
    f.system->Update(10);
    EXPECT_EQ(f.system->GetParticleCount(), kMaxLiveParticles);
    f.system->Update(10);
    EXPECT_EQ(f.system->GetParticleCount(), kMaxLiveParticles);
    f.system->ExecuteCommand(1, nullptr);
    EXPECT_EQ(f.system->GetParticleCount(), kMaxLiveParticles);
}

TEST(FunctionParticles, AFunctionChildThatMakesNoFunctionIsLoggedAndEmitsNothing) {
    // An unknown function type yields no function object, and the log records it under WIDGET with
    // the type name.
    TFunctionFixture f(R"(<widget type="function_particle_system" name="fps" visible="yes"
                  init_creation_count="5"><function type="no_such_function"/></widget>)");
    EXPECT_FALSE(f.system->GetFunction());
    EXPECT_TRUE(f.screen.Log().Has({"WIDGET", "no_such_function", "makes no function object"}));
    // The update emits none of the burst of 5.
    f.system->Update(100);
    f.system->ExecuteCommand(1, nullptr);  // a particle of the template alone
    EXPECT_EQ(f.system->GetParticleCount(), 1);
}

TEST(FunctionParticles, SaveAndLoadKeepTheSystem) {
    // Saving writes the keys, the template paramspace and the nested function. Loading that text
    // and saving again must give the identical string, and the loaded widget keeps its width and
    // delta_step.
    TFunctionFixture f(SystemXml(
        R"(width="30" height="20" delta_step="25" static_images="no" drawmode="copyrect"
           blendingmode="screen")",
        12));
    const std::string saved = SavedText(f.screen.Find("fps"));
    for (const char* piece : {R"(width="30")", R"(delta_step="25")", R"(static_images="no")",
                              R"(drawmode="copyrect")", R"(blendingmode="screen")", "<paramspace>",
                              R"(name="Create")", R"(type="function_complex")"}) {
        EXPECT_NE(saved.find(piece), std::string::npos) << piece;
    }
    Ref<IWidget> again = WidgetFromXMLText(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(SavedText(again), saved);
    EXPECT_EQ(again->GetWidth(), 30);
    EXPECT_EQ(again->GetProperty("delta_step").ToInt(), 25);
}

}  // namespace
}  // namespace particletest
