// Every place the game as built shows a player's name, read back from the
// frame as a player reads it: the players' list, the main menu's greeting,
// the question before a player is deleted, the trophy cabinet and a bonus
// card's high scores. Each name is read glyph by glyph from the built font
// (its atlas and glyph table) against the same frame drawn without it, and
// must be the name as typed when the font's widths let it fit its widget,
// else the longest start of it that fits followed by "…", inside the
// widget. The players are made as a player makes them, typed into the
// new-player screen; one more comes from the players' file with a name
// longer than the field lets anyone type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/SafeConvert.h"
#include "core/base/Utf8.h"
#include "core/lang/MultiLanguages.h"
#include "game/HighScores.h"
#include "game/HighScoresGrid.h"
#include "tests/data/BuiltGame.h"
#include "tests/data/BuiltGameTest.h"
#include "tests/support/GlyphReader.h"
#include "widgets/ListBoxControl.h"
#include "widgets/TextWidget.h"

namespace {

namespace fs = std::filesystem;

// The names, the way they came: typed (the field holds 24 characters at
// most) or from the players' file.
const std::string kShort = "Ada";  // the fixture's player, typed
const std::string kTyped = "Toma-with-a-very-long";
const std::string kWidest = "WWWWWWWWWWWWWWWWWWWWWWWM";
const std::string kFromFile =
    "Maximiliane Wilhelmina Theodora von Wolkenstein-Trostburg zu Rodeneck und Hauenstein";

// A whole frame of the game's window.
using TFrame = std::vector<uint32_t>;

// A text of one line as a one-line text widget of a font shows it.
struct TLine {
    std::u16string before, name, after;
    std::u16string Whole() const { return before + name + after; }
};

class PlayerNames : public TBuiltGameTest {
protected:
    PlayerNames() : TBuiltGameTest(kShort) {}

    void SetUp() override {
        TBuiltGameTest::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(artifacts_);
        for (const char* font : {"normal", "title", "small"}) {
            atlases_[font] = ReadFontAtlas(std::string(QM_BUILT_DATA_DIR) + "/data/fonts/" + font);
            ASSERT_FALSE(atlases_[font].Empty()) << font;
            ASSERT_TRUE(atlases_[font].Has(u'\u2026')) << "the font " << font << " has no ellipsis";
        }
    }

    TFrame Frame() const {
        TFrame frame(size_t(game_->Width()) * game_->Height());
        for (int32_t y = 0; y < game_->Height(); ++y)
            for (int32_t x = 0; x < game_->Width(); ++x)
                frame[size_t(y) * game_->Width() + x] = game_->Pixel(x, y) & 0xFFFFFF;
        return frame;
    }
    void Keep(const std::string& name) const {
        WriteFramePng(*game_, artifacts_ / (name + ".png"));
    }

    const TFontAtlas& AtlasOf(const std::string& resource) {
        const std::string font = resource.rfind("font_", 0) == 0 ? resource.substr(5) : resource;
        return atlases_.at(font);
    }

    // The line drawn in the rectangle (left, top, width, height of a one-line
    // text widget in the middle of its height): the frame shown read against
    // the frame without it, the ink the colour that differs most from what
    // lies beneath (a glyph's stem covers its pixels whole). Nothing when its
    // ink is no glyph of the font or lies outside the rectangle.
    std::optional<std::u16string> Read(const TFrame& shown, const TFrame& without, const TFontAtlas& atlas,
                                       int left, int top, int width, int height) const {
        const int frameWidth = game_->Width(), frameHeight = game_->Height();
        uint32_t ink = 0;
        int farthest = 0;
        for (int y = std::max(top, 0); y < std::min(top + height, frameHeight); ++y) {
            for (int x = std::max(left, 0); x < std::min(left + width, frameWidth); ++x) {
                const size_t at = size_t(y) * frameWidth + x;
                int distance = 0;
                for (const int shift : {0, 8, 16})
                    distance += std::abs(int((shown[at] >> shift) & 0xFF) - int((without[at] >> shift) & 0xFF));
                if (distance > farthest) {
                    farthest = distance;
                    ink = shown[at];
                }
            }
        }
        if (farthest == 0) return std::nullopt;
        const TGlyphReader reader(
            atlas,
            [&](int x, int y) {
                if (x < 0 || y < 0 || x >= frameWidth || y >= frameHeight) return 0.0;
                const size_t at = size_t(y) * frameWidth + x;
                return InkBetween(without[at], shown[at], ink);
            },
            false);
        // Nothing of it left or right of its widget.
        for (int y = top; y < top + height; ++y) {
            for (const int x : {left - 1, left - 2, left + width, left + width + 1}) {
                if (reader.Inked(x, y)) return std::nullopt;
            }
        }
        const int middle = top + (height - atlas.height) / 2;
        return reader.LineNear(middle - 3, middle + 3, left - 2, left + width + 2);
    }

    // Whether read is what a one-line widget of width must show of line:
    // the whole line when the font's widths let it fit, else the line with
    // the longest start of the name that fits followed by an ellipsis (the
    // name's characters the font lacks read as its mark).
    ::testing::AssertionResult Shows(const std::optional<std::u16string>& read, TLine line,
                                     const TFontAtlas& atlas, int width) {
        if (!read) return ::testing::AssertionFailure() << "the name cannot be read";
        for (std::u16string* part : {&line.before, &line.name, &line.after})
            for (char16_t& c : *part)
                if (!atlas.Has(c)) c = u'\uFFFD';
        const auto shown = [&] { return "it shows \"" + WideToUTF8(*read) + "\" for \"" + WideToUTF8(line.Whole()) + "\""; };
        if (atlas.Width(line.Whole(), false) <= width) {
            if (*read == line.Whole()) return ::testing::AssertionSuccess() << "whole";
            return ::testing::AssertionFailure() << shown() << ", which fits whole";
        }
        const std::u16string dots = u"\u2026";
        if (read->size() < line.before.size() + dots.size() + line.after.size() ||
            read->compare(0, line.before.size(), line.before) != 0 ||
            read->compare(read->size() - line.after.size() - 1, std::u16string::npos, dots + line.after) != 0) {
            return ::testing::AssertionFailure() << shown() << ", not the name shortened with an ellipsis";
        }
        const std::u16string kept = read->substr(line.before.size(), read->size() - line.before.size() - line.after.size() - 1);
        if (kept.empty() || line.name.compare(0, kept.size(), kept) != 0) {
            return ::testing::AssertionFailure() << shown() << ": \"" << WideToUTF8(kept) << "\" is no start of the name";
        }
        if (atlas.Width(*read, false) > width) return ::testing::AssertionFailure() << shown() << ", too wide";
        // One more of the name's characters (a blank with the one after it)
        // would not fit.
        size_t more = kept.size() + 1;
        while (more < line.name.size() && line.name[more - 1] == u' ') ++more;
        if (atlas.Width(line.before + line.name.substr(0, more) + dots + line.after, false) <= width) {
            return ::testing::AssertionFailure() << shown() << ", which keeps less of the name than fits";
        }
        return ::testing::AssertionSuccess() << "shortened";
    }

    // Types name into the new-player screen, as a player types it.
    void Type(const std::string& name) {
        for (const char c : name) {
            if (c == '-') {
                game_->PressKey(SDL_SCANCODE_MINUS, SDLK_MINUS, "-");
            } else if (c == ' ') {
                game_->PressKey(SDL_SCANCODE_SPACE, SDLK_SPACE, " ");
            } else {
                const char lower = char(std::tolower(static_cast<unsigned char>(c)));
                game_->PressKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (lower - 'a')), SDLK_a + (lower - 'a'),
                                std::string(1, c).c_str());
            }
        }
    }

    // The players' list's rows: the list box's place and its first row's.
    TPoint ListCorner() const {
        const TPoint centre = game_->CenterOf("listbox_profiles");
        const Ref<IWidget> list = game_->Find("listbox_profiles");
        return {centre.x - list->GetWidth() / 2, centre.y - list->GetHeight() / 2};
    }
    TRect Row(int32_t row) const {
        const TPoint corner = ListCorner();
        const Ref<IWidget> box = game_->Find("listbox_profiles/image_contentbox");
        const auto* list = dynamic_cast<TListBoxControl*>(game_->Find("listbox_profiles").get());
        const int32_t left = corner.x + SaturatingRound<int32_t>(box->GetLeft());
        const int32_t top = corner.y + SaturatingRound<int32_t>(box->GetTop()) + row * list->GetRowHeight();
        return {left, top, left + box->GetWidth(), top + list->GetRowHeight()};
    }
    void ClickRow(int32_t row) {
        const TRect rect = Row(row);
        game_->Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        game_->Step(2, 20);
    }
    bool OpenList() {
        game_->ClickAt("button_profiles");
        return RunUntil([&] { return OnTop("GS_UserProfiles"); });
    }

    // A player made through the list's first row, typed; current once made.
    void MakePlayer(const std::string& name) {
        ASSERT_TRUE(OpenList()) << game_->StackNames();
        ClickRow(0);
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_NewUser"); })) << game_->StackNames();
        Type(name);
        game_->ClickAt("button_ok");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
        ASSERT_EQ(game_->Game()->GetUserProfiles()->GetCurrent()->GetName(), name);
    }

    // A text widget's rectangle on the screen and its drawn text, read.
    std::optional<std::u16string> ReadTextWidget(const std::string& path, TTextWidget*& widget,
                                                 const std::string& keep) {
        widget = dynamic_cast<TTextWidget*>(game_->Find(path).get());
        if (!widget) {
            ADD_FAILURE() << "no text widget " << path;
            return std::nullopt;
        }
        game_->Step(2, 20);
        Keep(keep);
        const TFrame shown = Frame();
        widget->SetVisible(false);
        game_->Step(1, 20);
        const TFrame without = Frame();
        widget->SetVisible(true);
        game_->Step(1, 20);
        const TPoint centre = game_->CenterOf(path);
        return Read(shown, without, AtlasOf(widget->GetResourceName()), centre.x - widget->GetWidth() / 2,
                    centre.y - widget->GetHeight() / 2, widget->GetWidth(), widget->GetHeight());
    }

    // What each place showed: shortened at least once and whole at least once.
    struct TSeen {
        int whole = 0, shortened = 0;
        void Note(const ::testing::AssertionResult& result) {
            if (!result) return;
            (std::string(result.message()) == "whole" ? whole : shortened) += 1;
        }
    };
    void ExpectBoth(const TSeen& seen, const char* place) {
        EXPECT_GT(seen.whole, 0) << place << ": no name was shown whole";
        EXPECT_GT(seen.shortened, 0) << place << ": no name was shortened";
    }

    fs::path artifacts_ = fs::path(QM_ARTIFACTS_DIR) / "names";
    std::map<std::string, TFontAtlas> atlases_;
};

TEST_F(PlayerNames, EachPlaceShowsANameWholeOrItsStartWithAnEllipsisInsideItsWidget) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer(kTyped));
    ASSERT_NO_FATAL_FAILURE(MakePlayer(kWidest));
    const Ref<IUserProfileCollection> profiles = game_->Game()->GetUserProfiles();
    ASSERT_TRUE(profiles->FindOrAdd(kFromFile));
    const std::vector<std::string> names = {kShort, kTyped, kWidest, kFromFile};

    // The list: each row read against the same rows left blank.
    {
        SCOPED_TRACE("the players' list");
        ASSERT_TRUE(OpenList());
        game_->Step(2, 20);
        Keep("list");
        const TFrame shown = Frame();
        auto* list = dynamic_cast<TListBoxControl*>(game_->Find("listbox_profiles").get());
        ASSERT_TRUE(list);
        const int32_t selected = list->GetItemIndex();
        std::vector<std::string> rows;
        for (int32_t i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItem(Variant(i)));
        ASSERT_EQ(rows.size(), names.size() + 1);
        list->Clear();
        for (size_t i = 0; i < rows.size(); ++i) list->AddItem("", "");
        list->SetItemIndex(selected);
        game_->Step(1, 20);
        const TFrame without = Frame();
        auto* text = dynamic_cast<TTextWidget*>(game_->Find("listbox_profiles/text").get());
        ASSERT_TRUE(text);
        const TFontAtlas& atlas = AtlasOf(text->GetResourceName());
        TSeen seen;
        for (size_t i = 1; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i]);
            EXPECT_EQ(rows[i], names[i - 1]);
            const TRect rect = Row(int32_t(i));
            const auto read = Read(shown, without, atlas, rect.left, rect.top, text->GetWidth(), rect.Height());
            const auto result = Shows(read, {u"", UTF8ToWide(names[i - 1]), u""}, atlas, text->GetWidth());
            EXPECT_TRUE(result);
            seen.Note(result);
        }
        ExpectBoth(seen, "the list");
        list->Clear();
        for (const std::string& row : rows) list->AddItem(row, "");
        list->SetItemIndex(selected);
    }

    // The question before a player is deleted, about each player: chosen in
    // the list, asked with Delete and answered No.
    {
        SCOPED_TRACE("the delete question");
        TSeen seen;
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            ClickRow(int32_t(i + 1));
            game_->ClickAt("button_delete");
            ASSERT_TRUE(RunUntil([&] { return OnTop("GS_QueryDeleteProfile"); })) << game_->StackNames();
            TTextWidget* label = nullptr;
            const auto read = ReadTextWidget("label_user_profile_name", label, "delete-" + std::to_string(i));
            ASSERT_TRUE(label);
            const auto result = Shows(read, {u"", UTF8ToWide(names[i]), u""}, AtlasOf(label->GetResourceName()),
                                      label->GetWidth());
            EXPECT_TRUE(result);
            seen.Note(result);
            game_->ClickAt("button_no");
            ASSERT_TRUE(RunUntil([&] { return OnTop("GS_UserProfiles"); })) << game_->StackNames();
        }
        ExpectBoth(seen, "the delete question");
        game_->ClickAt("button_cancel");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
    }

    // The greeting (each is new here: it has not begun the journey) and the
    // trophy cabinet, each player chosen in the list.
    TSeen greeting, cabinet;
    // The greeting's words, the name's place kept (the game names the
    // player again whenever it greets).
    SetTextVariable("username", "%username%");
    const std::u16string welcome = UTF8ToWide(GetLanguageString("welcome_new", ""));
    const size_t variable = welcome.find(u"%username%");
    ASSERT_NE(variable, std::u16string::npos);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(OpenList());
        ClickRow(int32_t(i + 1));
        game_->ClickAt("button_ok");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
        ASSERT_EQ(profiles->GetCurrent()->GetName(), names[i]);

        TTextWidget* text = nullptr;
        auto read = ReadTextWidget("welcome_message", text, "greeting-" + std::to_string(i));
        ASSERT_TRUE(text);
        auto result = Shows(read, {welcome.substr(0, variable), UTF8ToWide(names[i]), welcome.substr(variable + 10)},
                            AtlasOf(text->GetResourceName()), text->GetWidth());
        EXPECT_TRUE(result) << "the greeting";
        greeting.Note(result);

        game_->ClickAt("button_trophies");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Trophy"); })) << game_->StackNames();
        read = ReadTextWidget("user", text, "trophies-" + std::to_string(i));
        ASSERT_TRUE(text);
        result = Shows(read, {u"", UTF8ToWide(names[i]), u""}, AtlasOf(text->GetResourceName()), text->GetWidth());
        EXPECT_TRUE(result) << "the trophy cabinet";
        cabinet.Note(result);
        game_->ClickAt("button_close");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
    }
    ExpectBoth(greeting, "the greeting");
    ExpectBoth(cabinet, "the trophy cabinet");

    // A bonus card's high scores (three rows): a score of each of three
    // players, read against the card without the names.
    {
        SCOPED_TRACE("the high scores");
        const std::vector<std::string> scorers = {kShort, kTyped, kFromFile};
        const Ref<IRecordTable> table = game_->Game()->GetHighScores()->GetTables()->GetItem(Variant("japan"));
        ASSERT_TRUE(table);
        profiles->GetCurrent()->GetParams()->SetValue("location_state_japan", Variant("completed"));
        const auto fill = [&](bool withNames) {
            table->Clear();
            for (size_t i = 0; i < scorers.size(); ++i) {
                const Ref<IParamCollection> record =
                    Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
                record->SetValue("Player", Variant(withNames ? scorers[i] : std::string()));
                record->SetValue("Score", Variant(int32_t(9000 - 1000 * i)));
                ASSERT_TRUE(table->AddScore(record));
            }
        };
        fill(true);
        ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_MainBonus", nullptr));
        game_->Step(10, 20);
        Keep("high-scores");
        const std::string grid = "level_buttons/japan/enabled_image/highscores_grid";
        const TFrame shown = Frame();
        fill(false);
        game_->Find(grid)->Invalidate();
        game_->Step(1, 20);
        const TFrame without = Frame();
        auto* control = dynamic_cast<THighScoresGridControl*>(game_->Find(grid).get());
        auto* cell = dynamic_cast<TTextWidget*>(game_->Find(grid + "/player_cell").get());
        ASSERT_TRUE(control && cell);
        const TPoint centre = game_->CenterOf(grid);
        const int32_t left = centre.x - control->GetWidth() / 2, top = centre.y - control->GetHeight() / 2;
        const int32_t rowHeight = control->GetRowHeight();
        ASSERT_EQ(table->GetRecords()->GetCount(), int32_t(scorers.size()));
        TSeen seen;
        for (int32_t r = 0; r < int32_t(scorers.size()); ++r) {
            const std::string name = scorers[size_t(r)];
            SCOPED_TRACE(name);
            const auto read = Read(shown, without, AtlasOf(cell->GetResourceName()), left + SaturatingRound<int32_t>(cell->GetLeft()),
                                   top + SaturatingRound<int32_t>(cell->GetTop()) + r * rowHeight, cell->GetWidth(), cell->GetHeight());
            const auto result =
                Shows(read, {u"", UTF8ToWide(name), u""}, AtlasOf(cell->GetResourceName()), cell->GetWidth());
            EXPECT_TRUE(result);
            seen.Note(result);
        }
        ExpectBoth(seen, "the high scores");
    }
}

}  // namespace
