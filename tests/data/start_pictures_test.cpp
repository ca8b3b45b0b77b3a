// The pictures the built game holds decoded once its main menu shows: those
// of the first screens and the menus, and of the later screens only what the
// menu itself draws. The map's, the story's, the levels' and the scenes'
// pictures are listed behind the splash but decoded the first time they are
// drawn, each once, and then show as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/lang/MultiLanguages.h"
#include "engine/resources/EngineImages.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/GameHarness.h"
#include "tests/support/GlyphReader.h"

namespace {

// Where the logo screen draws the logo.
constexpr int kLogoLeft = 192, kLogoTop = 234;

// The image resources (fonts included) of the engine by name, with their group.
std::map<std::string, TImageResource*> Pictures(TGameHarness& game, std::map<std::string, std::string>* groups) {
    std::map<std::string, TImageResource*> pictures;
    const Ref<IResourceCollection>& resources = game.Engine().Resources();
    for (int32_t i = 0; i < resources->GetCount(); ++i) {
        const Ref<IResource> resource = resources->Find(Variant(i));
        auto* image = resource ? dynamic_cast<TImageResource*>(resource.get()) : nullptr;
        if (!image) continue;
        pictures[image->GetName()] = image;
        if (groups) (*groups)[image->GetName()] = image->GetGroupName();
    }
    return pictures;
}

std::set<std::string> Decoded(const std::map<std::string, TImageResource*>& pictures) {
    std::set<std::string> names;
    for (const auto& [name, image] : pictures) {
        if (image->IsDecoded()) names.insert(name);
    }
    return names;
}

TEST(StartPictures, TheMenuHoldsOnlyWhatItsScreensDrawAndALaterScreensPictureDecodesOnceWhenShown) {
    std::unique_ptr<TGameHarness> game = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
    ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game->Folder().File("lang/default.lng")));
    ASSERT_TRUE(StartBuiltDefinition(*game));
    ASSERT_TRUE(ReachMainMenuWithPlayer(*game, "Ada"));
    game->Step(2, 20);

    std::map<std::string, std::string> groups;
    const std::map<std::string, TImageResource*> pictures = Pictures(*game, &groups);
    const std::set<std::string> decoded = Decoded(pictures);
    // Everything is listed: the splash's progress counted every resource.
    for (const char* name : {"bg_main", "panel_large", "world_map_background", "world_story_page",
                             "level_font_name", "level_cell_closed_20_20", "scenes_top_panel"}) {
        EXPECT_TRUE(pictures.count(name)) << name;
    }
    // The first screens' and the menus' pictures are decoded where they load.
    for (const auto& [name, group] : groups) {
        if (group == "startup" || group == "base") {
            EXPECT_TRUE(decoded.count(name)) << name;
        }
    }
    // Of the later screens' groups, only the medallion the menu shows and
    // the plate under it.
    std::set<std::string> later;
    for (const std::string& name : decoded) {
        const std::string& group = groups[name];
        if (group != "startup" && group != "base") later.insert(group + ": " + name);
    }
    EXPECT_EQ(later, (std::set<std::string>{"world: world_medallion_base", "world: world_menu_panel"}));

    // The story, over the menu: its page decodes for its first frame, once,
    // and is what the frame shows above the text.
    TImageResource* page = pictures.at("world_story_page");
    const uint64_t decodesBefore = ImageDecodeCount();
    game->ClickAt("button_start");
    game->Step(1, 20);
    ASSERT_EQ(game->StackNames(), "GS_Main GS_History");
    game->Step(60, 20);
    ASSERT_TRUE(page->IsDecoded());
    const std::set<std::string> decodedNow = Decoded(pictures);
    std::set<std::string> added;
    for (const std::string& name : decodedNow) {
        if (!decoded.count(name)) added.insert(name);
    }
    EXPECT_TRUE(added.count("world_story_page"));
    EXPECT_EQ(ImageDecodeCount() - decodesBefore, added.size()) << "a picture decoded twice";
    const Ref<ISurface> picture = page->GetSurface();
    ASSERT_TRUE(picture);
    uint32_t drawn = 0, own = 0;
    game->Engine().BackSurface()->GetPixel(40, 40, drawn);
    picture->GetPixel(40, 40, own);
    EXPECT_EQ(drawn & 0x00FFFFFFu, own & 0x00FFFFFFu);

    EndBuiltGame(game);
    GetMultiLanguages()->Strings().Clear();
}

}  // namespace

// The logo screen shows the built logo whole, as its frames come one by one:
// in the real program it lasts a second of the wall clock, which a loaded
// machine may spend before its first frame.
TEST(StartPictures, TheLogoScreenShowsTheLogo) {
    const TPngPicture logo = ReadPngPicture(std::string(QM_BUILT_DATA_DIR) + "/data/images/logo.png");
    ASSERT_FALSE(logo.Empty());
    std::unique_ptr<TGameHarness> game = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
    ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game->Folder().File("lang/default.lng")));
    ASSERT_TRUE(StartBuiltDefinition(*game));
    // The share of the logo's opaque pixels the frame shows as they are.
    const auto shown = [&] {
        int opaque = 0, same = 0;
        for (int y = 0; y < logo.height; ++y) {
            for (int x = 0; x < logo.width; ++x) {
                if ((logo.At(x, y) >> 24) != 0xFF) continue;
                ++opaque;
                const uint32_t a = logo.At(x, y), b = game->Pixel(kLogoLeft + x, kLogoTop + y);
                bool near = true;
                for (const int shift : {0, 8, 16}) near = near && std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) <= 6;
                same += near ? 1 : 0;
            }
        }
        return opaque > 0 ? double(same) / opaque : 0.0;
    };
    double best = 0;
    bool logoSeen = false;
    for (int frame = 0; frame < 500 && best < 0.97; ++frame) {
        game->Step(1, 20);
        const bool onLogo = game->StackNames() == "GS_Logo";
        if (logoSeen && !onLogo) break;
        logoSeen = logoSeen || onLogo;
        if (onLogo) best = std::max(best, shown());
    }
    EXPECT_TRUE(logoSeen) << "the logo screen never came";
    EXPECT_GE(best, 0.97) << "the logo screen never showed the logo whole";
}
