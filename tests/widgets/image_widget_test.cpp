// Image widgets: every blend mode and both draw modes compared pixel by
// pixel with the blend formulas, the hit test by the picture's alpha, the
// source rectangle and the properties that mark the widget changed, and the
// stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/WidgetHarness.h"
#include "tests/widgets/LeafFixtures.h"
#include "tests/widgets/WidgetTestClasses.h"
#include "widgets/ImageWidgets.h"
#include "widgets/WidgetUtils.h"

namespace leaftest {
namespace {

// Opaque, so every reference call below sees a destination alpha of 255; red 100 sends the overlay
// formula down its first branch, green 150 and blue 200 down its second.
constexpr uint32_t kBackground = 0xFF6496C8;  // red below 128, green and blue above

// 12 by 10, every alpha from 0 to 255 along a row, colours changing with the
// place.
uint32_t Picture(int x, int y) {
    // One alpha per column, so x must stay within 0..11; y only shifts the colours, and the
    // fixture uses rows 0..9.
    static const uint32_t alphas[12] = {0, 1, 2, 64, 127, 128, 129, 200, 254, 255, 255, 17};
    // Red rises with y (40 at row 0, 220 at row 9), green falls with x (230 to 43), blue is masked
    // to a byte; Picture(2, 1) is alpha 2, red 60, green 196, blue 129.
    return alphas[x] << 24 | uint32_t(40 + 20 * y) << 16 | uint32_t(230 - 17 * x) << 8 |
           uint32_t((90 + 13 * (x + y)) & 255);
}

// ---------------------------------------------------------------- reference

int Ch(uint32_t p, int shift) {
    // Shift 0 is blue, 8 green, 16 red, 24 alpha.
    return int((p >> shift) & 255);
}
int FloorDiv256(int x) {
    // C++ division truncates toward zero, so negatives are rounded down by hand: -1 gives -1
    // rather than 0, -300 gives -2.
    return x >= 0 ? x / 256 : -((-x + 255) / 256);
}
template <class F>
uint32_t Rgb(uint32_t alpha, F f) {
    uint32_t out = alpha << 24;
    // Fills blue, green and red from f at shifts 0, 8 and 16; a result outside 0..255 wraps
    // through the mask instead of saturating.
    for (int shift = 0; shift <= 16; shift += 8) out |= uint32_t(f(shift) & 255) << shift;
    return out;
}

// The channel formulas of modes 1 to 4 at the effective alpha a.
int Mode(int mode, int s, int d, int a) {
    switch (mode) {
        case 1:
            // Screen: with s = 255, d = 100, a = 255, (255 * 255) / 256 = 254, then 1 * 156 / 256
            // = 0, giving 255.
            return 255 - ((255 - (a * s) / 256) * (256 - d)) / 256;
        case 2:
            // Overlay darkens below 128 by multiplying, and screens at or above it; both parts are
            // weighted by a.
            if (d < 128) return ((255 - a) * d) / 256 + (a * d * s) / 32768;
            return ((255 - a) * d) / 256 + ((255 - ((255 - d) * (255 - s)) / 128) * a) / 256;
        case 3:
            // Here the division truncates toward zero: s = 0, d = 100, a = 128 gives -127, and 100
            // - 127 clamps to 0.
            return std::clamp(d + (a * (2 * s - 255)) / 256, 0, 255);
        default:
            // Addition saturates at 255.
            return std::min(255, d + (a * s) / 256);
    }
}

// A transparent source drawn at level onto an opaque destination.
uint32_t RefDraw(int mode, uint32_t s, uint32_t d, int level) {
    const int sa = int(s >> 24);
    // The level scales the source alpha: level 128 and alpha 200 give 100. Even level 255 and
    // alpha 255 give only 254, which is why normal at 255 takes its own path.
    const int a = level * sa / 256;
    const uint32_t da = d >> 24;
    switch (mode) {
        case 0:
            // Normal at full level blends by the source alpha itself; a fully opaque source still
            // lands one short when floored, e.g. source 230 over 150 gives 229.
            if (level == 255) {
                if (sa == 0) return d | 0xFF000000u;
                return Rgb(
                    255, [&](int k) { return Ch(d, k) + FloorDiv256((Ch(s, k) - Ch(d, k)) * sa); });
            }
            // At level 128 a source alpha of 1 gives a = 0, so the destination stays exactly,
            // alpha included.
            if (a == 0) return d;
            return Rgb(da,
                       [&](int k) { return Ch(d, k) + FloorDiv256((Ch(s, k) - Ch(d, k)) * a); });
        case 5:
            // Since a is at most 254, over the opaque background this case always expects the
            // background.
            return int(da) > a ? d : s;
        case 6:
            // The source pixel is copied whole, its alpha included.
            return s;
        default:
            if (sa == 0) return d;
            // The destination's alpha is kept; only the colour channels follow the mode formula.
            return Rgb(da, [&](int k) { return Mode(mode, Ch(s, k), Ch(d, k), a); });
    }
}

// DrawColored: color through the source's alpha at level onto an opaque
// destination.
uint32_t RefColored(int mode, uint32_t color, uint32_t s, uint32_t d, int level) {
    const int sa = int(s >> 24);
    const int ca = int(color >> 24);
    const uint32_t da = d >> 24;
    if (mode == 0) {
        // Unlike the other paths this divides by 255: level 255 and colour alpha 255 give exactly
        // 255, the silhouette case; level 128 and alpha 192 give 96.
        const int la = level * ca / 255;
        if (la == 255) {
            // A fully opaque source pixel yields the fill colour exactly, alpha forced to 255.
            if (sa == 255) return color | 0xFF000000u;
            if (sa == 0) return d | 0xFF000000u;
            return Rgb(
                255, [&](int k) { return Ch(d, k) + FloorDiv256((Ch(color, k) - Ch(d, k)) * sa); });
        }
        // The source alpha then scales it again: 96 and 200 give 75.
        const int a = la * sa / 256;
        if (a == 0) return d;
        return Rgb(da,
                   [&](int k) { return Ch(d, k) + FloorDiv256((Ch(color, k) - Ch(d, k)) * a); });
    }
    if (sa == 0) return d;
    // Both divisions use 256 here, so level 128 and colour alpha 192 give 96 before the source
    // alpha is applied.
    const int a = (level * ca / 256) * sa / 256;
    return Rgb(da, [&](int k) { return Mode(mode, Ch(color, k), Ch(d, k), a); });
}

// ---------------------------------------------------------------- tests

class ImageWidgets : public testing::Test {
protected:
    // Each test starts with a 48 by 32 screen holding the 12 by 10 picture under the name pic.
    ImageWidgets() : screen(48, 32) { AddImage(screen, "pic", 12, 10, Picture); }

    // The picture's source (2, 1) + 8 by 8 at (4, 6) over the background; the
    // image widget.
    Ref<IWidget> LoadOverBackground(const std::string& attributes) {
        // The full-screen test widget paints the background colour under the image at z 1. The 8
        // by 8 window from (2, 1) stays inside the picture, since 2 + 7 = 9 and 1 + 7 = 8.
        screen.Load(R"(
          <widget type="group_widget">
            <widgets>
              <widget type="test_widget" visible="yes" width="48" height="32" color="$FF6496C8"/>
              <widget type="image_widget" name="img" visible="yes" z="1" mousestop="yes"
                      anchor_left="4" anchor_top="6" width="8" height="8" resourcename="pic"
                      resourceleft="2" resourcetop="1" )" +
                    attributes + R"(/>
            </widgets>
          </widget>)");
        return screen.Find("img");
    }

    TWidgetHarness screen;
};

TEST_F(ImageWidgets, EveryDrawAndBlendModeDrawsWhatTheFormulasGive) {
    struct TCase {
        const char* drawMode;
        int blend;
        int level;
    };
    // Copyrect covers all seven modes at level 128 plus normal at 255; fillcolor covers the modes
    // RefColored handles with distinct formulas.
    const TCase cases[] = {
        {"copyrect", 0, 128},  {"copyrect", 1, 128},  {"copyrect", 2, 128},  {"copyrect", 3, 128},
        {"copyrect", 4, 128},  {"copyrect", 5, 128},  {"copyrect", 6, 128},  {"copyrect", 0, 255},
        {"fillcolor", 0, 128}, {"fillcolor", 1, 128}, {"fillcolor", 4, 128}, {"fillcolor", 0, 255},
    };
    // The position in this array is the mode number RefDraw and RefColored switch on, so the order
    // must match 0 to 6.
    const char* blendNames[] = {"normal",   "screen",    "overlay", "linearlight",
                                "addition", "maxopaque", "bltfast"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.drawMode) + " " + blendNames[c.blend] + " at " +
                     std::to_string(c.level));
        // At level 255 a fill colour with alpha 255 gives the silhouette case.
        const uint32_t fill = c.level == 255 ? 0xFFFF0000 : 0xC0FF8020;
        // The fill colour is written as a decimal number, not in the $ form, so both spellings
        // must load.
        LoadOverBackground(std::string("drawmode=\"") + c.drawMode + "\" blendingmode=\"" +
                           blendNames[c.blend] + "\" transparentlevel=\"" +
                           std::to_string(c.level) + "\" fillcolor=\"" + std::to_string(fill) +
                           "\"");
        screen.Step();
        int mismatches = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint32_t source = Picture(2 + x, 1 + y);
                const uint32_t expected =
                    std::string(c.drawMode) == "copyrect"
                        ? RefDraw(c.blend, source, kBackground, c.level)
                        : RefColored(c.blend, fill, source, kBackground, c.level);
                // Every mismatch is counted, but only the first three per case are printed.
                if (screen.Pixel(4 + x, 6 + y) != expected && ++mismatches <= 3) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex
                                  << screen.Pixel(4 + x, 6 + y) << " instead of " << expected;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        // Nothing beside the source rectangle.
        EXPECT_EQ(screen.Pixel(3, 6), kBackground);
        EXPECT_EQ(screen.Pixel(12, 13), kBackground);
        EXPECT_EQ(screen.Pixel(4, 14), kBackground);
    }
}

TEST_F(ImageWidgets, AnUnknownBlendModeIsKeptAndDrawsNothing) {
    const Ref<IWidget> img = LoadOverBackground("");
    img->SetProperty("blendingmode", Variant(300));
    // 300 minus 256 leaves 44, which names none of the seven modes.
    EXPECT_EQ(img->GetProperty("blendingmode").ToInt(), 44);  // the low byte
    img->SetProperty("drawmode", Variant(2));
    EXPECT_EQ(img->GetProperty("drawmode").ToInt(), 2);
    screen.Step();
    // (8, 10) lies inside the image area, yet the background shows through.
    EXPECT_EQ(screen.Pixel(8, 10), kBackground);
}

TEST_F(ImageWidgets, TheHitTestFollowsThePicturesAlpha) {
    // A widget larger than the picture's rest, over another that stops the
    // mouse: where the image is not hit, the one below is.
    screen.Load(R"(
      <widget type="group_widget">
        <widgets>
          <widget type="test_widget" name="below" visible="yes" mousestop="yes" width="48" height="32"/>
          <widget type="image_widget" name="img" visible="yes" mousestop="yes" z="1"
                  anchor_left="10" anchor_top="4" width="12" height="12" resourcename="pic"/>
        </widgets>
      </widget>)");
    struct TCase {
        int x, y;
        const char* hit;
    };
    // The widget shows the picture from (0, 0), so screen (10 + x, 4 + y) reads Picture(x, y);
    // (21, 13) is column 11, row 9.
    const TCase cases[] = {
        {10, 4, "below"},   // alpha 0
        {11, 4, "img"},     // alpha 1
        {12, 9, "img"},     // alpha 2
        {21, 13, "img"},    // the last column, alpha 17
        {22, 8, "below"},   // the right edge belongs to the bounds, not to the picture
        {15, 14, "below"},  // below the picture's 10 rows, inside the widget
        {9, 8, "below"},    // outside
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The widget below covers the whole screen, so every point must hit something.
        const Ref<IWidget> hit = screen.Root()->WidgetAt(c.x, c.y);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->GetName(), c.hit);
    }
    // Through the screen's mouse routing as well: the click at alpha 0 goes
    // to the widget below.
    widgettest::Journal().clear();
    screen.Click(10, 4);
    // The journal entry names the widget below and the clicked point.
    EXPECT_NE(std::find(widgettest::Journal().begin(), widgettest::Journal().end(),
                        "mouse below 11 10,4 0"),
              widgettest::Journal().end());
}

TEST_F(ImageWidgets, WithoutAPictureTheWholeRectangleHitsAndNothingIsDrawn) {
    Ref<IWidget> loose = WidgetFromXMLText(
        R"(<widget type="image_widget" visible="yes" mousestop="yes" width="8" height="8"
                   resourcename="pic"/>)");
    ASSERT_TRUE(loose);
    EXPECT_TRUE(loose->ContainsPoint(0, 0, false));  // no owner, so no engine
    // On an 8 by 8 widget, (8, 8) counts as inside: the bounds include their far edge.
    EXPECT_TRUE(loose->ContainsPoint(8, 8, false));

    const Ref<IWidget> img = LoadOverBackground(R"(transparentlevel="255")");
    // No resource carries this name, so the hit test falls back to the rectangle.
    img->SetProperty("resourcename", Variant("missing"));
    EXPECT_TRUE(img->ContainsPoint(4, 6, false));
    screen.Step();
    EXPECT_EQ(screen.Pixel(8, 10), kBackground);
}

TEST_F(ImageWidgets, AnImageOfSizeZeroDrawsNothingAndIsNeverHit) {
    screen.Load(R"(
      <widget type="group_widget"><widgets>
        <widget type="image_widget" name="img" visible="yes" mousestop="yes" anchor_left="11"
                resourcename="pic"/>
      </widgets></widget>)");
    screen.Step();
    const Ref<IWidget> widget = screen.Find("img");
    EXPECT_FALSE(widget->ContainsPoint(11, 0, false));  // over the picture's alpha 1
    EXPECT_FALSE(screen.Root()->WidgetAt(11, 0));
    // No widget in this tree draws at that point.
    EXPECT_EQ(screen.Pixel(11, 0), 0u);
}

TEST_F(ImageWidgets, TheSourceFollowsResourceLeftAndTopAndOnlyChangesMarkTheWidget) {
    const Ref<IWidget> widget = LoadOverBackground("");
    auto* img = dynamic_cast<TImageWidget*>(widget.get());
    ASSERT_TRUE(img);
    img->SetWidth(20);
    // The source is resourceleft and resourcetop extended by the widget's size: 2 + 20 = 22, 1 + 8
    // = 9.
    EXPECT_EQ(img->GetSourceRect(), (TRect{2, 1, 22, 9}));
    screen.Step();  // the end of the frame clears the marks
    ASSERT_FALSE(img->GetChanged());

    img->SetProperty("resourceleft", Variant(32));
    EXPECT_EQ(img->GetSourceRect(), (TRect{32, 1, 52, 9}));
    EXPECT_TRUE(img->GetChanged());
    screen.Step();
    // The string "32" equals the stored 32, so nothing is marked: values compare after conversion.
    img->SetProperty("resourceleft", Variant("32"));
    EXPECT_FALSE(img->GetChanged());
    img->SetProperty("resourcetop", Variant(3));
    EXPECT_EQ(img->GetSourceRect(), (TRect{32, 3, 52, 11}));
    EXPECT_TRUE(img->GetChanged());
    screen.Step();

    // Only a new name marks the widget; repeating it below does not.
    img->SetProperty("resourcename", Variant("other"));
    EXPECT_TRUE(img->GetChanged());
    screen.Step();
    img->SetProperty("resourcename", Variant("other"));
    EXPECT_FALSE(img->GetChanged());
    img->SetProperty("fillcolor", Variant("$FF00FF00"));
    EXPECT_EQ(img->GetFillColor(), 0xFF00FF00u);
    EXPECT_TRUE(img->GetChanged());
    screen.Step();
    // The same colour given as a number marks nothing after the $ form set it.
    img->SetProperty("fillcolor", Variant(int64_t{0xFF00FF00}));
    EXPECT_FALSE(img->GetChanged());
}

TEST_F(ImageWidgets, AValueThatIsNoColourIsRefusedAndLogged) {
    const Ref<IWidget> img = LoadOverBackground(R"(fillcolor="$11223344")");
    img->SetProperty("fillcolor", Variant("red"));
    // The refused value leaves the loaded colour in place.
    EXPECT_EQ(img->GetProperty("fillcolor").ToInt64(), 0x11223344);
    EXPECT_TRUE(screen.Log().Has({"fillcolor", "red"}));
}

TEST_F(ImageWidgets, StoredKeysAreWrittenAlwaysAndReadBack) {
    Ref<IWidget> img = WidgetFromXMLText(R"(<widget type="image_widget" name="i"/>)");
    // Even a bare widget writes all six keys, each at its default.
    const std::string plain = WidgetToXMLText(Ref<IInterface>(img));
    for (const char* piece :
         {R"(resourcename="")", R"(resourceleft="0")", R"(resourcetop="0")",
          R"(drawmode="copyrect")", R"(blendingmode="normal")", R"(fillcolor="$00000000")"}) {
        EXPECT_NE(plain.find(piece), std::string::npos) << piece << " in " << plain;
    }

    // With no height the source has zero height, so top and bottom are both -2; a negative top is
    // accepted.
    img = WidgetFromXMLText(
        R"(<widget type="image_widget" name="i" width="3" resourcename="pic" resourceleft="5"
                   resourcetop="-2" drawmode="fillcolor" blendingmode="addition"
                   fillcolor="$80FF0000"/>)");
    // The clone must carry every stored key to pass the checks below.
    const Ref<IWidget> copy = CloneWidget(img);
    auto* image = dynamic_cast<TImageWidget*>(copy.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetResourceName(), "pic");
    EXPECT_EQ(image->GetSourceRect(), (TRect{5, -2, 8, -2}));
    EXPECT_EQ(image->GetDrawMode(), TImageWidget::kDrawFillColor);
    EXPECT_EQ(image->GetBlendingMode(), bm_Addition);
    EXPECT_EQ(image->GetFillColor(), 0x80FF0000u);
}

TEST_F(ImageWidgets, AStoredModeThatIsNoNameLoadsAsTheFirstAndIsLogged) {
    // Catches log entries while in scope, here with no screen.
    TLogCapture log;
    const Ref<IWidget> img = WidgetFromXMLText(
        R"(<widget type="image_widget" drawmode="outline" blendingmode="Screen"/>)");
    auto* image = dynamic_cast<TImageWidget*>(img.get());
    ASSERT_TRUE(image);
    // An unknown name falls back to the first value of its list, copyrect and normal.
    EXPECT_EQ(image->GetDrawMode(), TImageWidget::kDrawCopyRect);
    EXPECT_EQ(image->GetBlendingMode(), bm_Normal);  // names compare with case
    EXPECT_TRUE(log.Has({"drawmode", "outline"}));
    EXPECT_TRUE(log.Has({"blendingmode", "Screen"}));
}

TEST_F(ImageWidgets, TheResourceIsAskedForOnEveryDraw) {
    LoadOverBackground(R"(transparentlevel="255" blendingmode="bltfast")");
    screen.Step();
    // Bltfast at full level copies Picture(5, 1) unchanged, its alpha 127 included.
    EXPECT_EQ(screen.Pixel(4 + 3, 6), Picture(2 + 3, 1));
    // Another picture under the same name shows on the next drawing.
    screen.Engine().RemoveResource("pic");
    // A new picture under the old name, every pixel the same colour.
    AddImage(screen, "pic", 12, 10, [](int, int) { return 0xFF102030u; });
    const Ref<ISurface> picture = screen.RenderTree(kBackground);
    // The fresh render shows the new picture, so the widget holds no copy of the old one.
    EXPECT_EQ(PixelOf(*picture, 4 + 3, 6), 0xFF102030u);
}

// What a screen about to be shown will draw: each picture its visible widgets
// name, once, in the tree's order, through groups and a widget that draws
// another; a hidden widget's subtree draws nothing.
TEST_F(ImageWidgets, AShownTreeNamesThePicturesItsVisibleWidgetsDraw) {
    for (const char* name : {"a", "b", "c", "hidden"}) AddImage(screen, name, 2, 2, Picture);
    screen.Load(R"(
      <widget type="group_widget" visible="yes">
        <widgets>
          <widget type="image_widget" visible="yes" resourcename="b"/>
          <widget type="group_widget" visible="yes">
            <widgets>
              <widget type="image_widget" visible="yes" resourcename="a"/>
              <widget type="image_widget" visible="yes" resourcename="b"/>
              <widget type="image_widget" visible="yes" resourcename="nothing"/>
            </widgets>
          </widget>
          <widget type="group_widget" visible="no">
            <widgets>
              <widget type="image_widget" visible="yes" resourcename="hidden"/>
            </widgets>
          </widget>
          <widget type="image_widget" visible="no" resourcename="hidden"/>
          <widget type="replicator_widget" visible="yes" cols="2" rows="1">
            <widgets>
              <widget type="image_widget" visible="yes" resourcename="c"/>
            </widgets>
          </widget>
        </widgets>
      </widget>)");
    std::vector<std::string> names;
    for (const Ref<IImageResource>& image : ShownImageResources(screen.Root()))
        names.push_back(Query<IResource>(image)->GetName());
    // b appears once despite two widgets; nothing has no resource; both hidden ones are skipped;
    // the replicator's two copies yield c once.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
}

// The WCAG contrast ratio, which picks the plain look a panel's texts read
// on: from 1 for one colour to 21 for black on white, the same either way
// round, the alpha byte ignored.
TEST(ContrastRatio, FollowsTheWcagFormulaEitherWayRound) {
    struct TCase {
        uint32_t a, b;
        double ratio;
    };
    // The second case gives white an alpha of 0 and still expects 21, since alpha is ignored.
    for (const TCase c : {TCase{0xFF000000, 0xFFFFFFFF, 21.0}, TCase{0x00FFFFFF, 0xFF000000, 21.0},
                          TCase{0xFF2B1E12, 0xFF2B1E12, 1.0}, TCase{0xFF767676, 0xFFFFFFFF, 4.54},
                          TCase{0xFFFF0000, 0xFFFFFFFF, 4.00}, TCase{0xFF0000FF, 0xFF000000, 2.44}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b);
        // The expected ratios are rounded to two places, hence the 0.01 tolerance.
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01);
        // Swapping the arguments must give exactly the same value.
        EXPECT_DOUBLE_EQ(ContrastRatio(c.b, c.a), ContrastRatio(c.a, c.b));
    }
}

}  // namespace
}  // namespace leaftest
