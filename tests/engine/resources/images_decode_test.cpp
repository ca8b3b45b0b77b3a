/*
 * Tests decoding of image resources: each case writes PNG, JPEG or jpng (a PNG mask beside a JPEG
 * colour file) data into a temporary folder or a pack, attaches a TImageResource to a test owner,
 * and checks its size, transparency and sampled ARGB pixels. ImageCases holds the good inputs and
 * WriteBadFiles the damaged ones; each damaged file is expected to give no surface, one log line
 * and one damage report. ImageDecodeCount is read before and after each step to prove how many
 * decoder runs took place. The decode-ahead tests drive TImageDecodeAhead through Start, Pending
 * and Finish on resources marked loadbydemand, so each picture must be decoded exactly once
 * whether a worker or its first use gets to it. The last test runs the worker-count helper under
 * taskset to check that the worker count follows the processor affinity.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "core/packs/ResourceReader.h"
#include "core/persist/EngineGeneralClasses.h"
#include "core/storage/XMLStorage.h"
#include "engine/resources/DecodeAhead.h"
#include "engine/resources/EngineImages.h"
#include "tests/engine/resources/ImageFixtures.h"
#include "tests/support/DamageCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TempDir.h"

namespace {

using fixtures::TPngSpec;
using fixtures::TTestOwner;

// One pixel to check: the ARGB value expected at x,y, with the alpha byte on top.
struct TSample {
    int x, y;
    uint32_t argb;
    int tolerance;  // per channel; JPEG is lossy
};

// One good input: make writes its files, and the remaining fields are what Check expects of the
// decoded resource.
struct TImageCase {
    const char* name;
    const char* file;  // written under the folder (jpng cases also write the .jpg)
    const char* format;
    // Called with the folder to write into and the name to use; the pack test passes a scratch
    // folder instead.
    std::function<void(TTempDir&, const std::string& file)> make;
    int width, height;
    // Expected GetTransparent(); when it is false, Check also requires every pixel's alpha byte to
    // be 0xFF.
    bool transparent;
    std::vector<TSample> samples;
};

// Narrows each value to a byte, so the lists can be written as plain ints; values above 255 would
// wrap.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Each row holds that scanline's packed samples at bitDepth: 3 pixels at 4 bits take 2 bytes.
TPngSpec Spec(int width, int height, int colorType, int bitDepth,
              std::vector<std::vector<uint8_t>> rows) {
    TPngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.rows = std::move(rows);
    return spec;
}

// The spec is captured by value because the lambda runs later, inside the test loop, after the
// caller's spec is gone.
auto Png(TPngSpec spec) {
    return [spec](TTempDir& dir, const std::string& file) {
        dir.Write(file, fixtures::EncodePng(spec));
    };
}

// Four flat 8 x 8 quadrants: red, green / blue, grey.
uint32_t Quadrants(int x, int y) {
    // Returns 24-bit RGB with no alpha byte; in a 16 x 16 image, (12,3) falls in the green
    // quadrant and (12,12) in the grey one.
    if (y < 8) return x < 8 ? 0xFF0000u : 0x00FF00u;
    return x < 8 ? 0x0000FFu : 0x808080u;
}

// A jpng pair: the mask's red channel is maskRed (green and blue differ, so a
// decoder reading the wrong channel shows), the colour is flat.
auto Jpng(int maskWidth, int maskHeight, int maskRed, int width, int height, uint32_t rgb) {
    // Everything is captured by copy because the lambda is called after Jpng has returned.
    return [=](TTempDir& dir, const std::string& file) {
        dir.Write(file, fixtures::EncodeRgbaPng(maskWidth, maskHeight, [&](int, int) {
                      // The mask pixel is opaque, with red = maskRed, green 0x33 and blue 0xFF, so
                      // the expected alpha equals maskRed: 128 gives 0x80, 64 gives 0x40 and 200
                      // gives 0xC8.
                      return 0xFF000000u | uint32_t(maskRed) << 16 | 0x0033FFu;
                  }));
        // Replaces the last four characters with ".jpg", so "pair.png" pairs with "pair.jpg".
        const std::string jpg = file.substr(0, file.size() - 4) + ".jpg";
        dir.Write(jpg, fixtures::EncodeRgbJpeg(
                           width, height, [&](int, int) { return rgb; }, 100));
    };
}

std::vector<TImageCase> ImageCases() {
    // Indices are 4 bits each, high nibble first: row 0 (0x01, 0x20) gives 0,1,2 and row 1 (0x30,
    // 0x10) gives 3,0,1.
    TPngSpec palette =
        Spec(3, 2, PNG_COLOR_TYPE_PALETTE, 4, {Bytes({0x01, 0x20}), Bytes({0x30, 0x10})});
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // With these alphas, entry 1 (green) comes out as 0x80 and entry 2 (blue) as fully transparent
    // 0x000000FF.
    palette.paletteAlpha = {255, 128, 0};  // the fourth entry stays opaque

    // 0x5F unpacks to the greys 5 and 15 and 0x00 to 0; grey 5 matches the key, so it turns
    // transparent, scaled 5 * 17 = 0x55.
    TPngSpec greyKey = Spec(3, 1, PNG_COLOR_TYPE_GRAY, 4, {Bytes({0x5F, 0x00})});
    greyKey.hasTransparentColor = true;
    greyKey.transparentColor.gray = 5;

    // The first pixel (10,20,30) equals the key and is expected as 0x000A141E; the second
    // (40,50,60) stays opaque.
    TPngSpec rgbKey = Spec(2, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes({10, 20, 30, 40, 50, 60})});
    rgbKey.hasTransparentColor = true;
    rgbKey.transparentColor.red = 10;
    rgbKey.transparentColor.green = 20;
    rgbKey.transparentColor.blue = 30;

    // Four bytes per pixel with alpha x*28, giving 9 x 9 pixels, which does not fill whole 8 x 8
    // Adam7 blocks; pixel (8,8) is 160,160,16 with alpha 224, so it reads 0xE0A0A010.
    TPngSpec interlaced;
    interlaced.width = 9;
    interlaced.height = 9;
    interlaced.interlaced = true;
    for (int y = 0; y < 9; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 9; ++x)
            row.insert(row.end(),
                       {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x + y), uint8_t(x * 28)});
        interlaced.rows.push_back(row);
    }

    // Samples are ARGB. The 16-bit cases keep the high byte of each sample: 0x0000, 0xFFFF, 0x8001
    // with alpha 0x7F80 read as 0x7F00FF80, and grey 0xABCD reads 0xAB. Every PNG case, even an
    // opaque one, expects GetTransparent() true; only the JPEG cases expect false.
    return {
        {"RgbaWithAlpha",
         "rgba.png",
         "png",
         [](TTempDir& dir, const std::string& file) {
             // The callback returns ARGB: at (2,1), alpha 200, red 200, green 9 and blue 0x42 give
             // 0xC8C80942.
             dir.Write(file, fixtures::EncodeRgbaPng(3, 2, [](int x, int y) {
                           return uint32_t(x * 100) << 24 | uint32_t(y * 200) << 16 |
                                  uint32_t(x + 7) << 8 | 0x42u;
                       }));
         },
         3,
         2,
         true,
         {{0, 0, 0x00000742, 0}, {2, 1, 0xC8C80942, 0}, {1, 1, 0x64C80842, 0}}},
        {"OpaqueRgb",
         "opaque.png",
         "png",
         Png(Spec(2, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes({1, 2, 3, 250, 251, 252})})),
         2,
         1,
         true,
         {{0, 0, 0xFF010203, 0}, {1, 0, 0xFFFAFBFC, 0}}},
        {"PaletteWithTrns",
         "palette.png",
         "png",
         Png(palette),
         3,
         2,
         true,
         {{0, 0, 0xFFFF0000, 0},
          {1, 0, 0x8000FF00, 0},
          {2, 0, 0x000000FF, 0},
          {0, 1, 0xFFFFFFFF, 0},
          {1, 1, 0xFFFF0000, 0},
          {2, 1, 0x8000FF00, 0}}},
        {"Grey",
         "grey.png",
         "png",
         Png(Spec(2, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes({0x40, 0xC0})})),
         2,
         1,
         true,
         {{0, 0, 0xFF404040, 0}, {1, 0, 0xFFC0C0C0, 0}}},
        {"GreyAlpha",
         "greyalpha.png",
         "png",
         Png(Spec(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {Bytes({0x80, 0x20, 0xFF, 0xFF})})),
         2,
         1,
         true,
         {{0, 0, 0x20808080, 0}, {1, 0, 0xFFFFFFFF, 0}}},
        {"GreyLowDepthWithKey",
         "greykey.png",
         "png",
         Png(greyKey),
         3,
         1,
         true,
         {{0, 0, 0x00555555, 0}, {1, 0, 0xFFFFFFFF, 0}, {2, 0, 0xFF000000, 0}}},
        {"RgbWithColourKey",
         "rgbkey.png",
         "png",
         Png(rgbKey),
         2,
         1,
         true,
         {{0, 0, 0x000A141E, 0}, {1, 0, 0xFF28323C, 0}}},
        {"Rgba16Bit",
         "rgba16.png",
         "png",
         Png(Spec(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                  {Bytes({0x12, 0xAB, 0x34, 0xCD, 0x56, 0xEF, 0xFF, 0x00,  //
                          0x00, 0x00, 0xFF, 0xFF, 0x80, 0x01, 0x7F, 0x80})})),
         2,
         1,
         true,
         {{0, 0, 0xFF123456, 0}, {1, 0, 0x7F00FF80, 0}}},
        {"Grey16Bit",
         "grey16.png",
         "png",
         Png(Spec(1, 1, PNG_COLOR_TYPE_GRAY, 16, {Bytes({0xAB, 0xCD})})),
         1,
         1,
         true,
         {{0, 0, 0xFFABABAB, 0}}},
        {"Interlaced",
         "interlaced.png",
         "png",
         Png(interlaced),
         9,
         9,
         true,
         {{0, 0, 0x00000000, 0}, {8, 8, 0xE0A0A010, 0}, {3, 5, 0x543C6408, 0}}},
        {"JpegColour",
         "photo.jpg",
         "jpeg",
         [](TTempDir& dir, const std::string& file) {
             // The samples sit well inside each quadrant, away from the block edges where JPEG
             // loss is largest, and allow 8 per channel.
             dir.Write(file, fixtures::EncodeRgbJpeg(16, 16, Quadrants, 100));
         },
         16,
         16,
         false,
         {{3, 3, 0xFFFF0000, 8},
          {12, 3, 0xFF00FF00, 8},
          {3, 12, 0xFF0000FF, 8},
          {12, 12, 0xFF808080, 8}}},
        {"JpegGreyOddSize",
         "grey.jpg",
         "jpeg",
         [](TTempDir& dir, const std::string& file) {
             // One component (greyscale) at 5 x 3, which needs 15 sample bytes and is not a
             // multiple of the JPEG block size.
             dir.Write(file, fixtures::EncodeJpeg(5, 3, 1, std::vector<uint8_t>(15, 0x60), 100));
         },
         5,
         3,
         false,
         {{0, 0, 0xFF606060, 2}, {4, 2, 0xFF606060, 2}}},
        {"JpngPair",
         "pair.png",
         "jpng",
         Jpng(4, 4, 128, 4, 4, 0x204060),
         4,
         4,
         true,
         {{0, 0, 0x80204060, 3}, {3, 3, 0x80204060, 3}}},
        // A smaller mask: its pixels where it has them, opaque elsewhere.
        {"JpngSmallerMask",
         "small.png",
         "jpng",
         Jpng(2, 2, 64, 4, 3, 0xA0B0C0),
         4,
         3,
         true,
         {{1, 1, 0x40A0B0C0, 3},
          {2, 0, 0xFFA0B0C0, 3},
          {0, 2, 0xFFA0B0C0, 3},
          {3, 2, 0xFFA0B0C0, 3}}},
        // A larger mask: the colour picture gives the size.
        {"JpngLargerMask",
         "large.png",
         "jpng",
         Jpng(6, 5, 200, 3, 2, 0x102030),
         3,
         2,
         true,
         {{0, 0, 0xC8102030, 3}, {2, 1, 0xC8102030, 3}}},
        // A name shorter than four characters pairs with ".jpg".
        {"JpngShortName",
         "m",
         "jpng",
         [](TTempDir& dir, const std::string& file) {
             // The mask's red is 0x7F, so the expected alpha is 0x7F over the white colour file.
             dir.Write(file, fixtures::EncodeRgbaPng(1, 1, [](int, int) { return 0xFF7F0000u; }));
             // The colour file is named just ".jpg", which is what the expected pairing derives
             // from "m".
             dir.Write(".jpg", fixtures::EncodeRgbJpeg(1, 1, [](int, int) { return 0xFFFFFFu; }));
         },
         1,
         1,
         true,
         {{0, 0, 0x7FFFFFFF, 3}}},
    };
}

::testing::AssertionResult PixelNear(uint32_t actual, uint32_t expected, int tolerance) {
    // Compares each byte on its own, so one channel off by more than the tolerance fails even when
    // the others match exactly; with tolerance 3, 0x7F224060 passes against 0x80204060.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int(actual >> shift & 0xFF), e = int(expected >> shift & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure()
                   << std::hex << "pixel 0x" << actual << ", expected 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

class ImagesTest : public ::testing::Test {
protected:
    // Registration persists for the whole process, so only the first test to run performs it.
    void SetUp() override {
        if (!FindRegisteredClass("ImageResource")) RegisterResourceClasses();
    }

    // An attached image resource of a folder or pack root.
    Ref<TImageResource> Open(const std::string& root, const std::string& file,
                             const std::string& format) {
        // A new owner for each Open; owner->opens therefore counts only the files opened by the
        // latest resource.
        owner = MakeRef<TTestOwner>(root);
        Ref<TImageResource> image = CreateObject<TImageResource>();
        image->SetFileName(file);
        // The format name goes through the same XML enum reading as resource files; a name that is
        // not found falls back to kImageFormatUnknown.
        image->SetFormat(
            static_cast<TImageFormat>(ReadEnum(LoadStorageFromXML("<r format=\"" + format + "\"/>"),
                                               "format", kImageFormatNames, kImageFormatUnknown)));
        image->SetOwner(owner);
        return image;
    }

    void Check(const TImageCase& c, const Ref<TImageResource>& image) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        Ref<ISurface> surface = image->GetSurface();
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->GetWidth(), c.width);
        EXPECT_EQ(surface->GetHeight(), c.height);
        EXPECT_EQ(surface->GetTransparent(), c.transparent);
        for (const TSample& s : c.samples) {
            // The marker value means a GetPixel that writes nothing cannot match an expected value
            // by chance.
            uint32_t pixel = 0x12345678;
            surface->GetPixel(s.x, s.y, pixel);
            EXPECT_TRUE(PixelNear(pixel, s.argb, s.tolerance)) << "at " << s.x << "," << s.y;
        }
        // An ASSERT inside the loop stops at the first non-opaque pixel rather than reporting
        // every pixel of the image.
        if (!c.transparent) {
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(surface->GetScanLine(y)[x] >> 24, 0xFFu) << x << "," << y;
        }
    }

    // Members are built with the fixture, so the folder and the log capture exist before SetUp and
    // before any resource is opened.
    TTempDir dir{"images"};
    Ref<TTestOwner> owner;
    TLogCapture log;
};

TEST_F(ImagesTest, DecodesEveryKindFromAFolder) {
    for (const TImageCase& c : ImageCases()) {
        c.make(dir, c.file);
        Check(c, Open(dir.Path().string(), c.file, c.format));
    }
}

// Every file goes into one pack, and each case then opens it through the pack's root.
TEST_F(ImagesTest, DecodesEveryKindFromAPack) {
    // Make the files in a scratch folder, then put them into data.sgd as
    // "images/...": the resource paths name data/images/..., no folder exists.
    TTempDir scratch{"images-scratch"};
    std::map<std::string, std::string> entries;
    const std::vector<TImageCase> cases = ImageCases();
    // The short-name case writes ".jpg" here as well, so that file is packed too.
    for (const TImageCase& c : cases) c.make(scratch, c.file);
    for (const auto& file : std::filesystem::directory_iterator(scratch.Path()))
        entries["IMAGES/" + file.path().filename().string()] = ReadFileBytes(file.path().string());
    fixtures::WritePack(dir.File("data.sgd"), entries);

    // A process-wide setting; restored below so that later tests see the previous extension.
    const std::string previous = GetPackExtension();
    SetPackExtension(".sgd");
    for (const TImageCase& c : cases) {
        if (std::string(c.name) == "JpngShortName") continue;  // pairs with a file outside
        Ref<TImageResource> image =
            Open(dir.File("data"), std::string("images/") + c.file, c.format);
        Check(c, image);
    }
    SetPackExtension(previous);
}

TEST_F(ImagesTest, SmallerJpngMaskIsLogged) {
    for (const TImageCase& c : ImageCases()) {
        if (std::string(c.name) != "JpngSmallerMask") continue;
        c.make(dir, c.file);
        // GetSurface is never called here, so the single line is expected to come from attaching
        // the owner inside Open.
        Open(dir.Path().string(), c.file, c.format);
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Has({"IMAGE: ", "small.png"})) << log.Lines()[0];
}

TEST_F(ImagesTest, UnknownFormatDecodesNothing) {
    dir.Write("a.png", fixtures::EncodeRgbaPng(2, 2, [](int, int) { return 0xFFFFFFFFu; }));
    Ref<TImageResource> image = Open(dir.Path().string(), "a.png", "unknown");
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetHeight(), 0);
    EXPECT_FALSE(image->GetSurface());
    // With an unknown format the owner is never asked to open the file.
    EXPECT_EQ(owner->opens, 0);
}

TEST_F(ImagesTest, IsAvailableAsksTheOwner) {
    dir.Write("a.png", fixtures::EncodeRgbaPng(1, 1, [](int, int) { return 0u; }));
    EXPECT_TRUE(Open(dir.Path().string(), "a.png", "png")->IsAvailable());
    EXPECT_FALSE(Open(dir.Path().string(), "missing.png", "png")->IsAvailable());
    // A resource with no owner reports unavailable instead of looking anywhere.
    EXPECT_FALSE(CreateObject<TImageResource>()->IsAvailable());  // no owner
}

TEST_F(ImagesTest, MissingFilesGiveNoSurfaceAndNoRetryUntilReloaded) {
    Ref<TImageResource> image = Open(dir.Path().string(), "late.png", "png");
    EXPECT_FALSE(image->GetSurface());
    EXPECT_EQ(image->GetWidth(), 0);
    // The decoded flag is set by the failed first try, which is why the file written below is not
    // seen.
    EXPECT_EQ(owner->opens, 1);
    // The file appears; the decoded flag stays set, so no second try...
    dir.Write("late.png", fixtures::EncodeRgbaPng(5, 1, [](int, int) { return 0u; }));
    EXPECT_FALSE(image->GetSurface());
    EXPECT_EQ(owner->opens, 1);
    // ...until the resource is unloaded and loaded again.
    image->Unload();
    image->Load();
    EXPECT_TRUE(image->GetSurface());
    EXPECT_EQ(image->GetWidth(), 5);
}

// A file the resource list names but the data lacks leaves the picture (or
// font) blank; one log line says which file is missing and which resource
// asked for it.
TEST_F(ImagesTest, AMissingFileIsLoggedWithTheResourceThatAskedForIt) {
    // Only the mask exists, so the jpng case below must name the derived "mask.jpg" as missing.
    dir.Write("mask.png", fixtures::EncodeRgbaPng(2, 2, [](int, int) { return ~0u; }));
    struct TCase {
        const char* resource;
        bool font;
        const char* file;
        const char* format;
        const char* missing;
    };
    const TCase cases[] = {
        {"menu_background", false, "images/gone.jpg", "jpeg", "images/gone.jpg"},
        {"button_normal", false, "gone.png", "png", "gone.png"},
        {"font_title", true, "fonts/title.png", "png", "fonts/title.png"},
        {"scene_layer", false, "mask.png", "jpng", "mask.jpg"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.resource);
        log.Clear();
        owner = MakeRef<TTestOwner>(dir.Path().string());
        // A font resource is handled through its TImageResource base and must log in the same way.
        Ref<TImageResource> image = c.font ? Ref<TImageResource>(CreateObject<TFontResource>())
                                           : CreateObject<TImageResource>();
        image->SetName(c.resource);
        image->SetFileName(c.file);
        image->SetFormat(static_cast<TImageFormat>(
            ReadEnum(LoadStorageFromXML(std::string("<r format=\"") + c.format + "\"/>"), "format",
                     kImageFormatNames, kImageFormatUnknown)));
        image->SetOwner(owner);
        EXPECT_FALSE(image->GetSurface());
        ASSERT_EQ(log.Lines().size(), 1u);
        // The line must carry the quoted file and the quoted resource name, so both halves of the
        // report can be found.
        EXPECT_TRUE(log.Has({"IMAGE: ", std::string("\"") + c.missing + "\"",
                             std::string("\"") + c.resource + "\"", "missing"}))
            << log.Lines()[0];
    }
}

TEST_F(ImagesTest, TheDecodeCountGrowsOncePerDecoderRun) {
    dir.Write("c.png", fixtures::EncodeRgbaPng(2, 2, [](int, int) { return ~0u; }));
    dir.Write("c.jpg", fixtures::EncodeRgbJpeg(2, 2, [](int, int) { return 0u; }));
    dir.Write("bad.png", "not a picture");
    struct TCase {
        const char* file;
        const char* format;
        uint64_t decodes;
    };
    const TCase cases[] = {
        {"c.png", "png", 1},    {"c.jpg", "jpeg", 1},
        {"c.png", "jpng", 2},   {"bad.png", "png", 1},  // a failed decode is a decode all the same
        {"none.png", "png", 0}, {"c.png", "unknown", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.format);
        const uint64_t before = ImageDecodeCount();
        const Ref<TImageResource> image = Open(dir.Path().string(), c.file, c.format);
        // Both the surface and the size are asked for, to show that repeated queries after the
        // first add no run.
        image->GetSurface();
        image->GetWidth();
        EXPECT_EQ(ImageDecodeCount() - before, c.decodes);
        // Loaded again after an unload, the picture is decoded again.
        image->Unload();
        image->Load();
        // After Unload and Load, exactly the same number of runs happens again.
        EXPECT_EQ(ImageDecodeCount() - before, 2 * c.decodes);
    }
}

TEST_F(ImagesTest, SizeStaysWhenTheSurfaceIsFreedAndTheFileVanishes) {
    const std::string file =
        dir.Write("a.png", fixtures::EncodeRgbaPng(3, 2, [](int, int) { return 0u; }));
    Ref<TImageResource> image = Open(dir.Path().string(), "a.png", "png");
    ASSERT_EQ(image->GetWidth(), 3);
    std::filesystem::remove(file);
    image->Unload();
    image->Load();
    EXPECT_FALSE(image->GetSurface());
    // The size read before the unload is kept even though the reload finds no file.
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
}

TEST_F(ImagesTest, JpngWithEitherFileMissingGivesNoSurface) {
    dir.Write("onlymask.png", fixtures::EncodeRgbaPng(2, 2, [](int, int) { return ~0u; }));
    dir.Write("onlycolour.jpg", fixtures::EncodeRgbJpeg(2, 2, [](int, int) { return 0u; }));
    EXPECT_FALSE(Open(dir.Path().string(), "onlymask.png", "jpng")->GetSurface());
    // Here only "onlycolour.jpg" exists; its mask "onlycolour.png" does not.
    EXPECT_FALSE(Open(dir.Path().string(), "onlycolour.png", "jpng")->GetSurface());
}

// ---------------------------------------------------------------------------
// Bad input: no surface, one log line naming the file, no crash.

std::string WithIhdrSize(std::string png, uint32_t width, uint32_t height) {
    // IHDR data begins at 16; its CRC (over type and data) follows at 29.
    for (int i = 0; i < 4; ++i) {
        // After the 8-byte signature come the 4-byte length and the "IHDR" type at 12; width and
        // height are stored big-endian.
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    // The 17 bytes are the type plus 13 data bytes; a recomputed CRC makes the decoder reject the
    // size itself rather than a CRC mismatch.
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// One damaged input: the name it is written and opened under, its format, and its raw bytes.
struct TBadFile {
    const char* file;
    const char* format;
    std::string bytes;
};

// Files damaged before, in and after their header and pixels, written into
// dir (with the intact colour file the damaged jpng mask pairs with).
std::vector<TBadFile> WriteBadFiles(TTempDir& dir) {
    const std::string png = fixtures::EncodeRgbaPng(
        32, 32, [](int x, int y) { return uint32_t(x * 7919 + y * 104729) | 0xFF000000u; });
    const std::string jpeg = fixtures::EncodeRgbJpeg(32, 32, Quadrants, 90);
    std::string badCrc = png;
    // Corrupts one byte halfway through the file, inside the chunk data after the header.
    badCrc[png.size() / 2] ^= 0x55;
    std::string badJpegBody = jpeg;
    // Overwrites 40 bytes in the middle of the entropy-coded data with 0xFF.
    for (size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 40; ++i) badJpegBody[i] = char(0xFF);
    // The intact colour file, so the only fault of "badmask.png" is its truncated mask.
    dir.Write("badmask.jpg", jpeg);
    // "nocrc.png" drops the 12-byte IEND chunk plus the last 2 bytes of the CRC before it;
    // "badmask.png" keeps only the signature, the IHDR and 7 bytes more.
    std::vector<TBadFile> cases = {
        {"empty.png", "png", ""},
        {"text.png", "png", "this is not a picture"},
        {"signature.png", "png", png.substr(0, 8)},
        {"truncated.png", "png", png.substr(0, png.size() / 2)},
        {"nocrc.png", "png", png.substr(0, png.size() - 14)},
        {"badcrc.png", "png", badCrc},
        {"huge.png", "png", WithIhdrSize(png, 100000, 100000)},
        {"zerowidth.png", "png", WithIhdrSize(png, 0, 32)},
        {"jpeg-as.png", "png", jpeg},
        {"empty.jpg", "jpeg", ""},
        {"text.jpg", "jpeg", "\xFF\xD8 not really"},
        {"header.jpg", "jpeg", jpeg.substr(0, 20)},
        {"truncated.jpg", "jpeg", jpeg.substr(0, jpeg.size() * 2 / 3)},
        {"garbled.jpg", "jpeg", badJpegBody},
        {"png-as.jpg", "jpeg", png},
        {"badmask.png", "jpng", png.substr(0, 40)},
    };
    for (const TBadFile& bad : cases) dir.Write(bad.file, bad.bytes);
    return cases;
}

// Each is also reported as a damaged file of the data, once, by the name
// the resource gives it, so that the game can tell the player.
TEST_F(ImagesTest, BadFilesGiveNoSurfaceALogLineAndADamageReport) {
    // A fresh log and a fresh damage capture for each file, so every count below belongs to that
    // one file.
    for (const TBadFile& bad : WriteBadFiles(dir)) {
        SCOPED_TRACE(bad.file);
        log.Clear();
        TDamageCapture damage;
        Ref<TImageResource> image = Open(dir.Path().string(), bad.file, bad.format);
        EXPECT_FALSE(image->GetSurface());
        EXPECT_EQ(image->GetWidth(), 0);
        EXPECT_EQ(image->GetHeight(), 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Has({"IMAGE: ", bad.file})) << log.Lines()[0];
        // The report uses the file name exactly as the resource was given it.
        EXPECT_EQ(damage.Files(), std::vector<std::string>{bad.file});
    }
}

// A picture whose file is not there at all is data the game lacks too.
TEST_F(ImagesTest, AMissingPictureFileIsReportedDamaged) {
    TDamageCapture damage;
    EXPECT_FALSE(Open(dir.Path().string(), "gone.png", "png")->GetSurface());
    ASSERT_EQ(damage.Files(), std::vector<std::string>{"gone.png"});
    // A missing file is reported with this reason text rather than as a decode error.
    EXPECT_EQ(damage.Reports()[0].why, "it is missing or cannot be opened");
}

TEST_F(ImagesTest, BadJpngColourFileGivesNoSurface) {
    dir.Write("pair.png", fixtures::EncodeRgbaPng(2, 2, [](int, int) { return ~0u; }));
    dir.Write("pair.jpg", "\xFF\xD8\xFF\xE0 broken");
    EXPECT_FALSE(Open(dir.Path().string(), "pair.png", "jpng")->GetSurface());
    ASSERT_EQ(log.Lines().size(), 1u);
    // The log line must name the broken colour file, not the intact mask the resource was given.
    EXPECT_TRUE(log.Has({"IMAGE: ", "pair.jpg"})) << log.Lines()[0];
}

// ---------------------------------------------------------------------------
// Decoding ahead: the pictures a screen is about to show for the first time,
// decoded on worker threads before their first use.

class DecodeAheadTest : public ImagesTest {
protected:
    // A picture of the folder waiting for its first use, as "loadbydemand"
    // leaves it.
    Ref<TImageResource> OnDemand(const std::string& file, const std::string& format) {
        // Loaded from resource XML with loadbydemand, so the picture starts undecoded and waits
        // for its first use.
        Ref<TImageResource> image = CreateObject<TImageResource>();
        image->Load(LoadStorageFromXML("<resource name=\"" + file + "\" file=\"" + file +
                                       "\" format=\"" + format + "\" loadbydemand=\"yes\"/>"));
        image->SetOwner(folder);
        return image;
    }

    // Converts the list to the interface references that Start takes.
    static std::vector<Ref<IImageResource>> Resources(
        const std::vector<Ref<TImageResource>>& images) {
        return {images.begin(), images.end()};
    }

    // Initialised after the base class's dir, since base members are built first, so the path
    // already exists.
    Ref<TTestOwner> folder = MakeRef<TTestOwner>(dir.Path().string());
};

// Large enough that the workers are still at it when the first is used.
uint32_t Stripes(int x, int y) {
    // Every channel varies with position, and blue with x ^ y, so a swapped row or column shows;
    // Stripes(899,699) is 0xFF83BB38.
    return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255);
}

TEST_F(DecodeAheadTest, APictureDecodedAheadHoldsItsFilesPixels) {
    std::vector<TImageCase> cases;
    // The jpng cases are left out, because a jpng is never decoded ahead (see the test below).
    for (const TImageCase& c : ImageCases())
        if (std::string(c.format) != "jpng") cases.push_back(c);
    cases.push_back({"LargePng",
                     "large.png",
                     "png",
                     [](TTempDir& d, const std::string& file) {
                         d.Write(file, fixtures::EncodeRgbaPng(900, 700, Stripes));
                     },
                     900,
                     700,
                     true,
                     {{0, 0, Stripes(0, 0), 0},
                      {899, 699, Stripes(899, 699), 0},
                      {300, 511, Stripes(300, 511), 0},
                      {777, 1, Stripes(777, 1), 0}}});
    cases.push_back(
        {"LargeJpeg",
         "large.jpg",
         "jpeg",
         [](TTempDir& d, const std::string& file) {
             d.Write(file,
                     fixtures::EncodeRgbJpeg(
                         1000, 640, [](int x, int y) { return Quadrants(x / 64, y / 40); }, 95));
         },
         1000,
         640,
         false,
         {{10, 10, 0xFFFF0000, 3},
          {990, 10, 0xFF00FF00, 3},
          {10, 630, 0xFF0000FF, 3},
          {990, 630, 0xFF808080, 3}}});
    for (const TImageCase& c : cases) c.make(dir, c.file);

    // The same set is decoded with one worker and with three.
    for (const size_t workers : {size_t{1}, size_t{3}}) {
        SCOPED_TRACE(workers);
        log.Clear();
        std::vector<Ref<TImageResource>> images;
        // Fresh resources each round, so the second round also starts with nothing decoded.
        for (const TImageCase& c : cases) images.push_back(OnDemand(c.file, c.format));
        const uint64_t before = ImageDecodeCount();
        TImageDecodeAhead ahead(workers);
        ahead.Start(Resources(images));
        EXPECT_EQ(ahead.Pending(), cases.size());
        // Used before the workers are done, a picture waits for its pixels.
        Check(cases.back(), images.back());
        ahead.Finish();
        EXPECT_EQ(ahead.Pending(), 0u);
        for (size_t i = 0; i < cases.size(); ++i) Check(cases[i], images[i]);
        // Each picture was decoded once: the first use took what was decoded.
        EXPECT_EQ(ImageDecodeCount() - before, cases.size());
        // The streamed message is evaluated only when the expectation fails, and then the list is
        // non-empty.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    }
}

// Whether the damage lies in the header (found before the workers start) or
// in the pixels (found by a worker), the picture stays blank and one line,
// written when the picture is taken, names its file, as a use would.
TEST_F(DecodeAheadTest, ADamagedPictureIsLoggedOnceAndLeftBlank) {
    // The set covers damage found in the header and damage found only while decoding the pixels.
    const std::vector<TBadFile> cases = WriteBadFiles(dir);
    std::vector<Ref<TImageResource>> images;
    for (const TBadFile& bad : cases) images.push_back(OnDemand(bad.file, bad.format));
    TDamageCapture damage;
    TImageDecodeAhead ahead(2);
    ahead.Start(Resources(images));
    ahead.Finish();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_FALSE(images[i]->GetSurface());
        EXPECT_EQ(images[i]->GetWidth(), 0);
        const auto lines = log.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    // Matches the quoted name, so "empty.png" is not counted in a
                                    // line about "empty.jpg".
                                    return line.find(std::string("\"") + cases[i].file + "\"") !=
                                           std::string::npos;
                                }),
                  1);
    }
    // One line per file and no others, so nothing was logged twice.
    EXPECT_EQ(log.Lines().size(), cases.size());
    // Each is reported once, whether its header or its pixels are damaged,
    // and whether it was decoded ahead or at its use.
    std::vector<std::string> files;
    for (const TBadFile& bad : cases) files.push_back(bad.file);
    std::vector<std::string> reported = damage.Files();
    // Sorted, because workers finish in any order.
    std::sort(files.begin(), files.end());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, files);
}

TEST_F(DecodeAheadTest, OnlyAPngOrJpegWaitingForItsFirstUseIsDecodedAhead) {
    dir.Write("a.png", fixtures::EncodeRgbaPng(4, 3, Stripes));
    dir.Write("a.jpg", fixtures::EncodeRgbJpeg(4, 3, [](int, int) { return 0x336699u; }));
    struct TCase {
        const char* name;
        std::function<Ref<TImageResource>()> make;
        size_t workers;
        bool ahead;
        int logLines;  // written by the start
    };
    // Only the first case is decoded ahead. With no worker, a jpng, an unknown format, a picture
    // already decoded by Open, no owner or a missing file, nothing is queued.
    const TCase cases[] = {
        {"png", [this] { return OnDemand("a.png", "png"); }, 1, true, 0},
        {"no worker", [this] { return OnDemand("a.png", "png"); }, 0, false, 0},
        {"jpng", [this] { return OnDemand("a.png", "jpng"); }, 1, false, 0},
        {"unknown", [this] { return OnDemand("a.png", "unknown"); }, 1, false, 0},
        {"in use", [this] { return Open(dir.Path().string(), "a.png", "png"); }, 1, false, 0},
        {"no owner",
         [] {
             Ref<TImageResource> image = CreateObject<TImageResource>();
             image->Load(
                 LoadStorageFromXML(R"(<resource file="a.png" format="png" loadbydemand="yes"/>)"));
             return image;
         },
         1, false, 0},
        // What the first use would log, the start logs, once.
        {"missing", [this] { return OnDemand("gone.png", "png"); }, 1, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        const Ref<TImageResource> image = c.make();
        const uint64_t before = ImageDecodeCount();
        // The "in use" picture is already decoded by Open, so its IsDecoded state tells nothing
        // and is not checked.
        const bool decodedBefore = image->IsDecoded();
        TImageDecodeAhead ahead(c.workers);
        ahead.Start({image});
        EXPECT_EQ(ahead.Pending(), c.ahead ? 1u : 0u);
        // A picture queued ahead counts as decoded as soon as Start returns, before Finish.
        EXPECT_EQ(ImageDecodeCount() - before, c.ahead ? 1u : 0u);
        EXPECT_EQ(static_cast<int>(log.Lines().size()), c.logLines);
        // After the missing case's log line, the decoded flag is not checked.
        if (!decodedBefore && c.logLines == 0) {
            EXPECT_EQ(image->IsDecoded(), c.ahead);
        }
        ahead.Finish();
        image->GetSurface();
        // Neither Finish nor the first use may add a line to what Start logged.
        EXPECT_EQ(static_cast<int>(log.Lines().size()), c.logLines);
    }
}

// A picture unloaded, a start made again or the decoder dropped while the
// workers are at it: nothing decoded is lost or decoded twice, and the next
// use after a reload decodes the file anew.
TEST_F(DecodeAheadTest, APictureLeftBeforeItsPixelsAreTakenStaysSound) {
    // 800 x 600 is large enough that the unload below comes while a worker is still busy with it.
    dir.Write("big.png", fixtures::EncodeRgbaPng(800, 600, Stripes));
    dir.Write("b.png", fixtures::EncodeRgbaPng(5, 4, Stripes));
    const Ref<TImageResource> big = OnDemand("big.png", "png");
    const Ref<TImageResource> small = OnDemand("b.png", "png");
    const uint64_t before = ImageDecodeCount();
    {
        TImageDecodeAhead ahead(2);
        ahead.Start({big, small});
        // Unloaded while its decode is pending; the test expects it to read as undecoded at once.
        big->Unload();
        EXPECT_FALSE(big->IsDecoded());
        // A start finishes the last one first.
        ahead.Start({big});
        EXPECT_EQ(ahead.Pending(), 1u);
        // The restart finished the first batch, so the small picture already has its size.
        EXPECT_EQ(small->GetWidth(), 5);
        // Dropped with a picture still being decoded.
    }
    // Three runs: big and small from the first start, and big again from the second.
    EXPECT_EQ(ImageDecodeCount() - before, 3u);
    ASSERT_TRUE(big->GetSurface());
    uint32_t pixel = 0;
    big->GetSurface()->GetPixel(799, 599, pixel);
    // The pixels decoded by the dropped helper are expected to land in the picture intact.
    EXPECT_EQ(pixel, Stripes(799, 599));
    big->Unload();
    big->Load();
    ASSERT_TRUE(big->GetSurface());
    EXPECT_EQ(big->GetWidth(), 800);
    // A reload after the unload decodes the file anew, giving a fourth run.
    EXPECT_EQ(ImageDecodeCount() - before, 4u);
    EXPECT_TRUE(log.Lines().empty());
}

// The game held to some processors from outside, as taskset or a container's
// CPU set holds it: decoding ahead starts a worker for each processor it may
// use beside the engine's thread, none when it has one.
TEST(DecodeAheadWorkers, CountOnlyTheProcessorsTheProcessMayUse) {
    cpu_set_t allowed;
    // The CPUs this test process may run on; the taskset lists below are drawn only from these.
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
    }
    // kMaxDecodeThreads + 2 processors would allow one worker more than the cap, which checks that
    // the cap holds.
    for (const size_t held : {size_t{1}, size_t{2}, size_t{3}, kMaxDecodeThreads + 2}) {
        // Skipped when this machine gives the process fewer processors than the case needs.
        if (held > processors.size()) continue;
        // The last ones, so that processor 0 is not among them by chance.
        std::string list;
        for (size_t i = processors.size() - held; i < processors.size(); ++i) {
            list += (list.empty() ? "" : ",") + std::to_string(processors[i]);
        }
        SCOPED_TRACE("taskset -c " + list);
        const TToolResult run =
            RunTool("/usr/bin/taskset", {"-c", list, QM_DECODE_AHEAD_WORKERS});
        EXPECT_EQ(run.status, 0) << run.output;
        // One processor is left for the engine's thread: 1 gives 0 workers, 3 gives 2, and
        // kMaxDecodeThreads + 2 gives the cap.
        EXPECT_EQ(run.output, std::to_string(std::min(held - 1, kMaxDecodeThreads)) + "\n");
    }
}

}  // namespace
