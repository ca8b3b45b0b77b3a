// What the player can read and what a control shows, on the game as built:
// every button's label stands out from its face by at least 4.5:1 (the
// WCAG contrast of the label's colour against the face pixels its glyph cells
// cover), normal and under the pointer, and lies whole on its face with any
// text the game gives it; a control lit under the pointer goes back to its
// normal look when another screen covers it or the pointer leaves it; and the
// "Not saved" dialog shows the file and the reason whole, a long folder
// shortened in its middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Utf8.h"
#include "core/lang/MultiLanguages.h"
#include "engine/surface/EngineSurface.h"
#include "game/HighScores.h"
#include "game/QueryScreens.h"
#include "nonogram/ControlGameNonogram.h"
#include "tests/data/BuiltGame.h"
#include "tests/data/BuiltGameTest.h"
#include "tests/support/GameHarness.h"
#include "widgets/ButtonControl.h"
#include "widgets/ImageWidgets.h"
#include "widgets/TextWidget.h"

namespace {

class Legibility : public TBuiltGameTest {
protected:
    Legibility() : TBuiltGameTest("Ada") {}
    // The widget of a screen, shown or not.
    Ref<IWidget> InScreen(const std::string& screen, const std::string& path) const {
        const Ref<IGameScreenSlave> slave = game_->Screen(screen);
        return slave ? slave->GetWindowWidget()->FindWidget(path) : nullptr;
    }
    bool Lit(const std::string& screen, const std::string& button) const {
        const Ref<IWidget> selected = InScreen(screen, button + "/image_selected");
        EXPECT_TRUE(selected) << screen << " " << button;
        return selected && selected->GetVisible();
    }

};

struct TButtonFace {
    std::string where;
    Ref<IWidget> button;
};

void CollectButtons(const std::string& where, const Ref<IWidget>& widget, std::vector<TButtonFace>& out) {
    if (!widget) return;
    if (dynamic_cast<TButtonControl*>(widget.get())) out.push_back({where + "/" + widget->GetName(), widget});
    const Ref<IWidgetCollection> children = widget->GetChildren();
    for (int32_t i = 0; children && i < children->GetCount(); ++i) {
        CollectButtons(where + "/" + widget->GetName(), children->GetWidgetByIndex(i), out);
    }
}

// The buttons of every screen of the game.
std::vector<TButtonFace> EveryButton(TGameHarness& game) {
    std::vector<TButtonFace> buttons;
    const Ref<IGSCollection> screens = game.Game()->GetGameScreens();
    for (int32_t i = 0; i < screens->GetCount(); ++i) {
        const Ref<IGameScreenSlave> screen = screens->GetItem(Variant(i));
        if (screen) CollectButtons(screen->GetName(), screen->GetWindowWidget(), buttons);
    }
    return buttons;
}

TEST_F(Legibility, EveryButtonLabelStandsOutFromItsFaceNormalAndUnderThePointer) {
    const std::vector<TButtonFace> buttons = EveryButton(*game_);
    int measured = 0;
    double worst = 100;
    for (const TButtonFace& face : buttons) {
        const Ref<IWidget> caption = face.button->FindWidget("caption");
        auto* text = dynamic_cast<TTextWidget*>(caption.get());
        if (!text || text->GetText().empty()) continue;
        const uint32_t ink = uint32_t(text->GetProperty("fillcolor").ToInt64()) & 0xFFFFFF;
        for (const char* image : {"image_normal", "image_selected"}) {
            const Ref<IWidget> picture = face.button->FindWidget(image);
            if (!picture) continue;
            const int32_t width = face.button->GetWidth(), height = face.button->GetHeight();
            // The face as drawn, and the label's colour against the face
            // pixels under the label's glyph cells.
            const Ref<ISurface> plain = NewSurface(width, height);
            picture->Render(*plain, int32_t(picture->GetLeft()), int32_t(picture->GetTop()));
            caption->Invalidate();
            const TRect cells = text->GetTextRect();
            std::vector<double> ratios;
            int32_t cellPixels = 0;
            for (int32_t y = cells.top; y < cells.bottom; ++y) {
                for (int32_t x = cells.left; x < cells.right; ++x, ++cellPixels) {
                    uint32_t under = 0;
                    plain->GetPixel(int32_t(caption->GetLeft()) + x, int32_t(caption->GetTop()) + y, under);
                    // Where the face is drawn; elsewhere the label lies on
                    // whatever is behind the button.
                    if ((under >> 24) >= 128) ratios.push_back(ContrastRatio(ink, under));
                }
            }
            ASSERT_GT(cellPixels, 0) << face.where << " " << image << ": the label is not laid out";
            // A label beside its picture (the tools' "Open" under the arrow)
            // is not drawn on the face.
            if (ratios.size() * 2 < size_t(cellPixels)) continue;
            std::sort(ratios.begin(), ratios.end());
            const double median = ratios[ratios.size() / 2];
            worst = std::min(worst, median);
            ++measured;
            EXPECT_GE(median, 4.5) << face.where << " " << image << " \"" << WideToUTF8(text->GetText()) << "\"";
        }
    }
    EXPECT_GT(measured, 60);
    RecordProperty("worst_contrast", std::to_string(worst));
    std::printf("the least contrast of a button label: %.2f:1 over %d faces\n", worst, measured);
}

// --- Labels on their faces

// The texts the game gives a button's label while it plays, beyond the data's
// own: the ways back from a level and from a bonus round name where they lead,
// and the shop's exit opened after a solved level leads on to the next one.
struct TGivenLabel {
    const char* screen;
    const char* path;
    std::vector<const char*> texts;
};
const TGivenLabel kGivenLabels[] = {
    {"GS_MiniMenu",
     "buttons/button_main_menu/caption",
     {"%button_leave_level%", "%button_back_to_location%", "%button_back_to_bonus_rounds%"}},
    {"GS_FailedNonogram",
     "button_map/caption",
     {"%button_leave_level%", "%button_back_to_location%"}},
    {"GS_SceneShop", "button_exit/caption", {"%button_back%", "%button_next_level%"}},
};
bool Near(uint32_t a, uint32_t b, int within) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > within) return false;
    }
    return true;
}

// The face of a button's picture in a row: the run of opaque pixels around x
// in the colour of the pixel at x (a face is shaded from top to bottom, its
// border in another colour); empty when the picture does not cover x.
std::pair<int32_t, int32_t> FaceRun(ISurface& picture, int32_t x, int32_t y) {
    uint32_t centre = 0;
    picture.GetPixel(x, y, centre);
    if ((centre >> 24) < 250) return {0, -1};
    const auto face = [&](int32_t at) {
        if (at < 0 || at >= picture.GetWidth()) return false;
        uint32_t pixel = 0;
        picture.GetPixel(at, y, pixel);
        return (pixel >> 24) >= 250 && Near(pixel, centre, 40);
    };
    int32_t left = x, right = x;
    while (face(left - 1)) --left;
    while (face(right + 1)) ++right;
    return {left, right};
}

TEST_F(Legibility, EveryButtonLabelFitsOnItsFaceWithTheLongestTextItIsGiven) {
    const std::vector<TButtonFace> buttons = EveryButton(*game_);
    // Each label with every text it may show: its data's, and those the
    // game gives it, each with every location's name.
    struct TLabelText {
        std::string text;      // as given, keys and all
        std::string location;  // the value of "%level_location%", or none
    };
    int measured = 0, beside = 0;
    for (const TButtonFace& face : buttons) {
        const Ref<IWidget> caption = face.button->FindWidget("caption");
        auto* text = dynamic_cast<TTextWidget*>(caption.get());
        if (!text || text->GetText().empty()) continue;
        std::vector<TLabelText> texts = {{text->GetProperty("text_utf8").ToString(), ""}};
        for (const TGivenLabel& given : kGivenLabels) {
            if (InScreen(given.screen, given.path) != caption) continue;
            for (const char* key : given.texts) {
                ASSERT_NE(GetLanguageString(std::string(key).substr(1, std::strlen(key) - 2), ""),
                          "")
                    << key;
                for (const char* location : kLocations) texts.push_back({key, location});
            }
        }
        const int32_t width = face.button->GetWidth(), height = face.button->GetHeight();
        const int32_t left = int32_t(caption->GetLeft()), top = int32_t(caption->GetTop());
        for (const TLabelText& given : texts) {
            if (!given.location.empty()) {
                SetTextVariable("level_location", Translate("%" + given.location + "%"));
            }
            caption->SetProperty("text_utf8", Variant(given.text));
            const std::string shown = WideToUTF8(text->GetText());
            SCOPED_TRACE(face.where + " \"" + shown + "\"");
            for (const TSymbolInfo& symbol : text->Symbols()) {
                EXPECT_TRUE(symbol.shown || !symbol.inFont)
                    << "the label is cut at its character " << symbol.index;
            }
            // The letters alone: a surface that keeps what is drawn on it
            // transparent where nothing is.
            const Ref<ISurface> ink = NewSurface(width, height, true);
            caption->Render(*ink, left, top);
            for (const char* image : {"image_normal", "image_selected"}) {
                const Ref<IWidget> picture = face.button->FindWidget(image);
                if (!picture) continue;
                const Ref<ISurface> plain = NewSurface(width, height);
                picture->Render(*plain, int32_t(picture->GetLeft()), int32_t(picture->GetTop()));
                // A label beside its picture (the tools' names under them)
                // lies on no face.
                const int32_t middleX = left + caption->GetWidth() / 2;
                const int32_t middleY = top + caption->GetHeight() / 2;
                if (FaceRun(*plain, middleX, middleY).second < middleX) {
                    ++beside;
                    continue;
                }
                ++measured;
                for (int32_t y = 0; y < height; ++y) {
                    int32_t first = width, last = -1;
                    for (int32_t x = 0; x < width; ++x) {
                        uint32_t pixel = 0;
                        ink->GetPixel(x, y, pixel);
                        if ((pixel >> 24) < 64) continue;
                        first = std::min(first, x);
                        last = x;
                    }
                    if (last < 0) continue;
                    const auto [faceLeft, faceRight] = FaceRun(*plain, middleX, y);
                    EXPECT_TRUE(faceLeft < first && last < faceRight)
                        << image << ", row " << y << ": the letters from x " << first << " to "
                        << last << ", the face from " << faceLeft << " to " << faceRight;
                }
            }
        }
    }
    EXPECT_GT(measured, 60);
    EXPECT_GT(beside, 0);
    std::printf("button labels measured on %d faces, %d beside their pictures\n", measured, beside);
}

TEST_F(Legibility, AButtonLitUnderThePointerIsLitNoLongerOnceCovered) {
    // The menu's trophies button under the pointer, then its screen over the menu.
    const TPoint trophies = game_->CenterOf("button_trophies");
    game_->MouseMove(trophies.x, trophies.y);
    game_->Step(2, 20);
    ASSERT_TRUE(Lit("GS_Main", "button_trophies"));
    game_->Click(trophies.x, trophies.y);
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_Trophy"));
    EXPECT_FALSE(Lit("GS_Main", "button_trophies"));
    // Back on the menu with the pointer where the cabinet's close button was.
    game_->ClickAt("button_close");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); }));
    game_->Step(2, 20);
    EXPECT_FALSE(Lit("GS_Main", "button_trophies"));
    EXPECT_FALSE(Lit("GS_Main", "button_start"));

    // The pointer leaves a lit button without a click: it goes out.
    const TPoint start = game_->CenterOf("button_start");
    game_->MouseMove(start.x, start.y);
    game_->Step(2, 20);
    EXPECT_TRUE(Lit("GS_Main", "button_start"));
    game_->MouseMove(5, 5);
    game_->Step(2, 20);
    EXPECT_FALSE(Lit("GS_Main", "button_start"));
}

TEST_F(Legibility, TheLevelsMenuButtonIsNotLitUnderThePauseMenu) {
    auto* profile = game_->Game()->GetUserProfiles()->GetCurrent().get();
    for (const char* key : {"show_scene_hint", "show_hint_button_hint", "show_right_button_hint",
                            "show_autocomplete_hint", "show_hint_error"}) {
        profile->GetParams()->SetValue(key, Variant("yes"));
    }
    const Ref<IParamCollection> show =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    show->SetValue("level_ref", Variant("japan_1"));
    show->SetValue("active_map_part", Variant("japan"));
    ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_GameNonogram", show));
    auto* board = dynamic_cast<TQuillmarchControlGameNonogram*>(game_->Find("control_game_nonogram").get());
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(RunUntil([&] { return board->GetGameMode() == 2; }));
    const std::string menu = "control_game_nonogram/button_menu";
    const TPoint at = game_->CenterOf(menu);
    game_->MouseMove(at.x, at.y);
    game_->Step(2, 20);
    ASSERT_TRUE(Lit("GS_GameNonogram", menu));
    game_->Click(at.x, at.y);
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_MiniMenu"));
    // The pointer has not moved, but it is over the menu now.
    EXPECT_FALSE(Lit("GS_GameNonogram", menu));
    std::filesystem::path file = std::filesystem::path(QM_ARTIFACTS_DIR) / "texts" / "06-pause-menu.png";
    EXPECT_TRUE(WriteFramePng(*game_, file));
    // Gone on: lit again only while the pointer is on it.
    game_->ClickAt("buttons/button_unpause");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_GameNonogram"); }));
    game_->Step(2, 20);
    const TPoint unpause = game_->Engine().GetMousePos();
    const Ref<IWidget> button = game_->Find(menu);
    const bool over = unpause.x >= at.x - button->GetWidth() / 2 && unpause.x <= at.x + button->GetWidth() / 2 &&
                      unpause.y >= at.y - button->GetHeight() / 2 && unpause.y <= at.y + button->GetHeight() / 2;
    EXPECT_EQ(Lit("GS_GameNonogram", menu), over);
}

// --- Titles and their frames

// The rows of a panel's picture that hold a horizontal frame line: a thin
// band that differs from the picture 4 rows above and below it (which agree
// with each other) across at least 40 % of the middle of its width.
std::vector<bool> FrameLineRows(ISurface& panel) {
    const int32_t w = panel.GetWidth(), h = panel.GetHeight();
    const auto differ = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 24) return true;
        }
        return false;
    };
    std::vector<bool> rows(size_t(h), false);
    for (int32_t y = 4; y + 4 < h; ++y) {
        int lines = 0, columns = 0;
        for (int32_t x = w / 10; x < w - w / 10; ++x, ++columns) {
            uint32_t above = 0, at = 0, below = 0;
            panel.GetPixel(x, y - 4, above);
            panel.GetPixel(x, y, at);
            panel.GetPixel(x, y + 4, below);
            if (!differ(above, below) && differ(at, above) && differ(at, below)) ++lines;
        }
        rows[size_t(y)] = lines * 10 >= columns * 4;
    }
    return rows;
}

TEST_F(Legibility, TitlesStayOffTheFrameLinesOfTheirPanels) {
    struct TCase {
        const char* screen;
        std::string panel;
        std::string title;
    };
    std::vector<TCase> cases = {{"GS_MiniMenu", "panel", "title"}};
    for (const char* location : {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"}) {
        for (const char* look : {"enabled_image", "disabled_image"}) {
            const std::string card = std::string("level_buttons/") + location + "/" + look;
            cases.push_back({"GS_MainBonus", card + "/card", card + "/name"});
        }
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.title);
        const Ref<IWidget> panel = InScreen(c.screen, c.panel);
        const Ref<IWidget> title = InScreen(c.screen, c.title);
        ASSERT_TRUE(panel && title);
        const Ref<ISurface> plain = NewSurface(panel->GetWidth(), panel->GetHeight());
        panel->Render(*plain, 0, 0);
        const std::vector<bool> lines = FrameLineRows(*plain);
        ASSERT_GE(std::count(lines.begin(), lines.end(), true), 2) << "no frame found";
        // The title's inked rows, in the panel's rows.
        const Ref<ISurface> ink = NewSurface(title->GetWidth(), title->GetHeight());
        title->Render(*ink, 0, 0);
        const int32_t offset = int32_t(title->GetTop() - panel->GetTop());
        int inked = 0;
        for (int32_t y = 0; y < ink->GetHeight(); ++y) {
            bool any = false;
            for (int32_t x = 0; x < ink->GetWidth() && !any; ++x) {
                uint32_t pixel = 0;
                ink->GetPixel(x, y, pixel);
                any = (pixel >> 24) != 0;
            }
            if (!any) continue;
            ++inked;
            const int32_t row = offset + y;
            ASSERT_TRUE(row >= 0 && row < int32_t(lines.size())) << row;
            // The row and its neighbours: the ink does not touch a line.
            for (int32_t r = std::max(0, row - 1); r <= std::min(int32_t(lines.size()) - 1, row + 1); ++r) {
                EXPECT_FALSE(lines[size_t(r)]) << "the title's row " << row << " meets a frame line at " << r;
            }
        }
        EXPECT_GT(inked, 8);
    }
}

TEST_F(Legibility, TheLevelsOpeningTitleStandsOutFromWhatIsBehindIt) {
    auto* profile = game_->Game()->GetUserProfiles()->GetCurrent().get();
    for (const char* key : {"show_scene_hint", "show_hint_button_hint", "show_right_button_hint",
                            "show_autocomplete_hint", "show_hint_error"}) {
        profile->GetParams()->SetValue(key, Variant("yes"));
    }
    const Ref<IParamCollection> show =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    show->SetValue("level_ref", Variant("japan_10"));
    show->SetValue("active_map_part", Variant("japan"));
    ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_GameNonogram", show));
    const std::string path = "control_game_nonogram/scenario_group/scenario_start_level/text_visualization";
    ASSERT_TRUE(RunUntil([&] {
        const Ref<IWidget> name = game_->Find(path + "/level_name");
        return name && name->GetVisible() && game_->Find(path)->GetVisible();
    }));
    game_->Step(1, 20);
    std::filesystem::path file = std::filesystem::path(QM_ARTIFACTS_DIR) / "texts" / "07-level-title.png";
    EXPECT_TRUE(WriteFramePng(*game_, file));
    auto* text = dynamic_cast<TTextWidget*>(game_->Find(path + "/level_name").get());
    ASSERT_NE(text, nullptr);
    const uint32_t gold = uint32_t(text->GetProperty("fillcolor").ToInt64()) & 0xFFFFFF;
    const TPoint origin = game_->CenterOf(path + "/level_name");
    const int32_t left = origin.x - text->GetWidth() / 2, top = origin.y - text->GetHeight() / 2;
    const TRect rect = text->GetTextRect();
    ASSERT_GT(rect.right, rect.left);
    int letters = 0;
    std::vector<double> ratios;
    for (int32_t y = top + rect.top; y < top + rect.bottom; ++y) {
        for (int32_t x = left + rect.left; x < left + rect.right; ++x) {
            const uint32_t pixel = game_->Pixel(x, y) & 0xFFFFFF;
            // The letters' inside, in the gold (faded in a little short of it).
            bool letter = true;
            for (int shift = 0; shift < 24; shift += 8) {
                letter &= std::abs(int(pixel >> shift & 0xFF) - int(gold >> shift & 0xFF)) <= 12;
            }
            if (letter) {
                ++letters;
            } else {
                ratios.push_back(ContrastRatio(gold, pixel));
            }
        }
    }
    ASSERT_GT(letters, 50);
    std::sort(ratios.begin(), ratios.end());
    // Around the letters, what is behind them (the letters' soft edges
    // among it): most of it far from the gold.
    EXPECT_GE(ratios[ratios.size() / 2], 4.5);
}

// --- Paths

// A folder's path of exactly length characters: "/home/" and numbered
// folders.
std::string FolderOfLength(size_t length) {
    std::string folder = "/home";
    for (int i = 1; folder.size() + 1 < length; ++i) folder += "/saves-" + std::to_string(i);
    folder.resize(length - 1, 'x');
    return folder + "/";
}

// The data folders a player may have, from short to far longer than the
// "Not saved" dialog's lines.
struct TFolderCase {
    const char* name;
    std::string folder;  // ends with "/"
    bool shortened;      // too long for the dialog whole
};
std::vector<TFolderCase> FolderCases() {
    return {
        {"short", "/home/ada/.local/share/Quillmarch/", false},
        {"a 120-character path", FolderOfLength(120 - std::strlen("options.dat")), false},
        {"a 250-character path", FolderOfLength(250 - std::strlen("options.dat")), true},
        {"one long folder name", "/home/ada/" + std::string(150, 'n') + "/Quillmarch/", true},
        {"spaces",
         "/home/ada/My saved games and other things/Some long folder name with spaces in "
         "it/Another one with more words in its name/And one more for the road, as long as "
         "the others/Quillmarch/",
         true},
        {"accented names",
         "/home/zo\xC3\xA9/Donn\xC3\xA9""es tr\xC3\xA8s longues/\xC3\x89l\xC3\xA9ments "
         "sauvegard\xC3\xA9s du joueur/R\xC3\xA9pertoire tr\xC3\xA8s profond o\xC3\xB9 "
         "l'on a rang\xC3\xA9 les parties/Encore un dossier aux accents \xC3\xA0 "
         "l'\xC3\xA9t\xC3\xA9/Quillmarch/",
         true},
        {"Japanese names",
         "/home/\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC/"
         "\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC\xE3\x81\xAE\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/"
         "\xE9\x95\xB7\xE3\x81\x84\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE3\x83\xBC\xE5\x90\x8D/"
         "Quillmarch/",
         false},
    };
}

TEST_F(Legibility, TheNotSavedDialogShortensALongFolderInItsMiddleAndShowsTheFileAndReasonWhole) {
    const std::string tail = "options.dat: Is a directory.";
    for (const TFolderCase& c : FolderCases()) {
        SCOPED_TRACE(c.name);
        const std::string why = "Cannot save " + c.folder + tail;
        ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_SaveFailed", nullptr));
        ShowFileFailure(game_->Find("label_reason"), why, c.folder);
        game_->Step(2, 20);
        ASSERT_TRUE(OnTop("GS_SaveFailed"));
        auto* label = dynamic_cast<TTextWidget*>(game_->Find("label_reason").get());
        ASSERT_NE(label, nullptr);

        // What is shown: the start of the folder, an ellipsis, its end, and
        // the file's name and the reason whole; or all of it.
        const WideString shown = label->GetText();
        const WideString folder = UTF8ToWide(c.folder);
        const WideString head = u"Cannot save ";
        const WideString end = UTF8ToWide(tail);
        ASSERT_GE(shown.size(), head.size() + end.size());
        EXPECT_EQ(shown.substr(0, head.size()), head);
        EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
        const WideString path = shown.substr(head.size(), shown.size() - head.size() - end.size());
        const size_t dots = path.find(u'\u2026');
        EXPECT_EQ(dots != WideString::npos, c.shortened) << WideToUTF8(shown);
        if (dots == WideString::npos) {
            EXPECT_EQ(path, folder);
        } else {
            // Both ends of the folder kept, its middle gone.
            EXPECT_GT(dots, 0u);
            EXPECT_LT(dots + 1, path.size());
            EXPECT_EQ(path.substr(0, dots), folder.substr(0, dots));
            const size_t after = path.size() - dots - 1;
            EXPECT_EQ(path.substr(dots + 1), folder.substr(folder.size() - after));
            EXPECT_LT(path.size(), folder.size());
        }
        // Every character is drawn, the font's own or its mark, inside the
        // label; only a space where a line ends is not.
        const std::vector<TSymbolInfo>& symbols = label->Symbols();
        for (size_t i = 0; i < symbols.size(); ++i) {
            const TSymbolInfo& symbol = symbols[i];
            if (!symbol.shown) {
                EXPECT_EQ(symbol.character, u' ') << "character " << symbol.index << " is not shown";
                EXPECT_TRUE(i + 1 < symbols.size() && symbols[i + 1].rect.top > symbols[i - 1].rect.top)
                    << "a space inside a line at " << symbol.index;
                continue;
            }
            EXPECT_GE(symbol.rect.top, 0) << symbol.index;
            EXPECT_LE(symbol.rect.bottom, label->GetHeight()) << symbol.index;
            if (symbol.character >= 0x3000) {
                EXPECT_EQ(symbol.drawn, u'\uFFFD') << symbol.index;
            }
        }
        WriteFramePng(*game_, std::filesystem::path(QM_ARTIFACTS_DIR) / "texts" /
                                  ("13-not-saved-" + std::string(c.name) + ".png"));
        game_->ClickAt("button_ok");
        game_->Step(2, 20);
        ASSERT_TRUE(OnTop("GS_Main"));
    }
}

// --- Long names

TEST_F(Legibility, ALongNameScrollsInItsFieldAndIsCutWithAnEllipsisElsewhere) {
    ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_NewUser", nullptr));
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_NewUser"));
    const std::string name = "WWWWWWWWWWWWWWWWWWWWWWWM";  // 24, the field's limit
    for (const char c : name) {
        const char lower = char(std::tolower(static_cast<unsigned char>(c)));
        game_->PressKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (lower - 'a')), SDLK_a + (lower - 'a'),
                        std::string(1, c).c_str());
    }
    game_->Step(2, 20);
    std::filesystem::path file = std::filesystem::path(QM_ARTIFACTS_DIR) / "texts" / "11-long-name-typed.png";
    EXPECT_TRUE(WriteFramePng(*game_, file));
    EXPECT_EQ(game_->Find("edit_name")->GetProperty("text_utf8").ToString(), name);
    // The field shows the end of the name, the caret just after it, both
    // inside the field's frame.
    const Ref<IWidget> field = game_->Find("edit_name");
    const Ref<IWidget> caret = game_->Find("edit_name/cursor");
    auto* shown = dynamic_cast<TTextWidget*>(game_->Find("edit_name/text").get());
    ASSERT_TRUE(field && caret && shown);
    const std::string visible = WideToUTF8(shown->GetText());
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(name.substr(name.size() - visible.size()), visible);
    EXPECT_LT(visible.size(), name.size());
    EXPECT_LE(shown->GetLeft() + shown->GetTextRect().right, field->GetWidth());
    EXPECT_GE(caret->GetLeft(), 0);
    EXPECT_LE(caret->GetLeft() + caret->GetWidth(), field->GetWidth());
    game_->ClickAt("button_ok");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
    ASSERT_EQ(game_->Game()->GetUserProfiles()->GetCurrent()->GetName(), name);

    // The bonus card's high scores name the player in a narrow column: cut,
    // with an ellipsis, inside its place; the score with its separator.
    const Ref<IRecordTable> table = game_->Game()->GetHighScores()->GetTables()->GetItem(Variant("japan"));
    ASSERT_TRUE(table);
    table->Clear();
    const Ref<IParamCollection> record =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    record->SetValue("Player", Variant(name));
    record->SetValue("Score", Variant(int32_t{12345}));
    ASSERT_TRUE(table->AddScore(record));
    game_->Game()->GetUserProfiles()->GetCurrent()->GetParams()->SetValue("location_state_japan",
                                                                         Variant("completed"));
    ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_MainBonus", nullptr));
    game_->Step(10, 20);
    file = std::filesystem::path(QM_ARTIFACTS_DIR) / "texts" / "12-long-name-scores.png";
    EXPECT_TRUE(WriteFramePng(*game_, file));
    const std::string grid = "level_buttons/japan/enabled_image/highscores_grid/";
    auto* player = dynamic_cast<TTextWidget*>(game_->Find(grid + "player_cell").get());
    auto* score = dynamic_cast<TTextWidget*>(game_->Find(grid + "score_cell").get());
    ASSERT_TRUE(player && score);
    // The font's own ellipsis, one character.
    const WideString cut = player->GetText();
    ASSERT_GT(cut.size(), 1u);
    EXPECT_LT(cut.size(), name.size());
    EXPECT_EQ(cut.back(), u'\u2026');
    EXPECT_EQ(UTF8ToWide(name).substr(0, cut.size() - 1), cut.substr(0, cut.size() - 1));
    for (const TSymbolInfo& symbol : player->Symbols()) EXPECT_TRUE(symbol.shown) << symbol.index;
    EXPECT_EQ(WideToUTF8(score->GetText()), "12,345");
}

}  // namespace
