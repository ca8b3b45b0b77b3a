// Damaged data on the game as built, in the screen harness: each file the
// game could not read is told to the player once, in the game's own message,
// as many files to a message as its label shows whole and the rest in the
// next; messages that fall due together are shown in turn; and a full-screen
// screen whose picture is lost says so instead of showing the screen beneath
// as if it were live. What the input log names is what the label shows. A
// message of damage reads, read back from the frame, whichever of its own
// pictures is the damaged file, and so does every screen drawn on the large
// panel's picture when that picture, or the list that defines it, is
// damaged: each panel and face has a plain look its texts read on; a level
// or bonus round whose file is lost is named and says that its picture is
// damaged, one whose screen lost its pictures says that the screen cannot
// be shown, and either leads back with nothing recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/DataDamage.h"
#include "core/base/Utf8.h"
#include "core/lang/MultiLanguages.h"
#include "engine/InputLog.h"
#include "engine/resources/EngineImages.h"
#include "game/Game.h"
#include "game/GameScreen.h"
#include "game/HighScores.h"
#include "game/PlayerDataFile.h"
#include "nonogram/GameScreenNonogram.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/BuiltDataCopy.h"
#include "tests/support/Colors.h"
#include "tests/support/GlyphReader.h"
#include "widgets/ButtonControl.h"
#include "widgets/ControlWidget.h"
#include "widgets/ImageWidgets.h"
#include "widgets/TextWidget.h"
#include "widgets/WidgetUtils.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

class DamagedFilesNotice : public ::testing::Test {
protected:
    void SetUp() override {
        SetInputLogSink([this](std::string_view line) { inputLog_.emplace_back(line); });
    }
    void TearDown() override {
        DropBuiltGame(game_);
        SetInputLogSink({});
        GetMultiLanguages()->Strings().Clear();
    }

    // The built game on a copy of its data, damaged first by damage, run to
    // its main menu with a player (the messages that come first are left
    // on top).
    void Start(const std::function<void(const fs::path&)>& damage = {}) {
        game_ = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
        if (damage) damage(game_->Folder().Path());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(
            GetMultiLanguages()->LoadLanguageFile(game_->Folder().File("lang/default.lng")));
        ASSERT_TRUE(StartBuiltDefinition(*game_));
        for (int i = 0; i < 1000 && !Top("GS_NewUser") && !Top(TGame::kDataDamagedScreenName); ++i)
            game_->Step(1, 20);
        game_->Step(2, 20);
    }

    bool Top(const std::string& name) const {
        const Ref<IGameScreenSlave> top = game_->Top();
        return top && top->GetName() == name;
    }
    std::string Text(const std::string& path) const {
        const Ref<IWidget> widget = game_->Find(path);
        return widget ? widget->GetProperty("text_utf8").ToString() : "(no " + path + ")";
    }
    // The files the input log named for the message last shown.
    std::vector<std::string> LoggedFiles() const {
        std::vector<std::string> files;
        for (size_t i = inputLog_.size(); i-- > 0;) {
            if (inputLog_[i].rfind("notice ", 0) != 0) continue;
            for (size_t j = i; j-- > 0 && inputLog_[j].rfind("damaged-file ", 0) == 0;)
                files.insert(files.begin(), inputLog_[j].substr(13));
            break;
        }
        return files;
    }
    // The kinds of the messages shown, in order.
    std::vector<std::string> Notices() const {
        std::vector<std::string> kinds;
        for (const std::string& line : inputLog_)
            if (line.rfind("notice ", 0) == 0) kinds.push_back(line.substr(7));
        return kinds;
    }
    void Ok() {
        game_->ClickAt("button_ok");
        game_->Step(2, 20);
    }

    // The kinds of the messages shown after the first `told`, in order.
    std::vector<std::string> NoticesSince(size_t told) const {
        const std::vector<std::string> kinds = Notices();
        return {kinds.begin() + ptrdiff_t(std::min(told, kinds.size())), kinds.end()};
    }

    // The game started afresh on a copy of the built data whose file is
    // overwritten by garbage, the message that tells of it on top.
    void StartWithScrambled(const std::string& file) {
        DropBuiltGame(game_);
        Start([&](const fs::path& data) { ASSERT_EQ(ScrambleFile(data / file), ""); });
        ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    }

    // The player "Ada" made current once the messages of the start are
    // closed, past the tutorial and the first visits' helps, with Japan and
    // Rome completed: their first levels and their bonus rounds are a click
    // away. The menu is left alone.
    void MakePlayerReadyToPlay() {
        ASSERT_TRUE(ClickThroughTo(*game_, "GS_NewUser")) << game_->StackNames();
        const Ref<IUserProfileCollection> profiles = game_->Game()->GetUserProfiles();
        profiles->FindOrAdd("Ada");
        profiles->SetCurrent("Ada");
        for (const char* name : {"tutorial_passed", "show_scene_hint", "show_bonus_help"})
            profiles->GetCurrent()->GetParams()->SetValue(name, Variant("yes"));
        for (const char* location : {"japan", "rome"}) {
            profiles->GetCurrent()->GetParams()->SetValue(std::string("location_state_") + location,
                                                          Variant("completed"));
        }
        game_->Game()->CloseGameScreen(game_->Screen("GS_NewUser"), nullptr);
        game_->Step(2, 20);
        ASSERT_EQ(game_->StackNames(), "GS_Main");
    }
    // The player's values, by name.
    std::map<std::string, std::string> Profile() const {
        const Ref<IParamCollection> params =
            game_->Game()->GetUserProfiles()->GetCurrent()->GetParams();
        std::map<std::string, std::string> values;
        for (int32_t i = 0; i < params->GetCount(); ++i) {
            const Ref<IParam> param = params->GetParam(Variant(i));
            values[param->GetName()] = TextOrEmpty(param->GetValue());
        }
        return values;
    }
    // Frames of 20 ms until ready() holds, at most 20 s of the game's clock.
    template <class F>
    bool RunUntil(F ready) {
        for (int i = 0; i < 1000 && !ready(); ++i) game_->Step(1, 20);
        return ready();
    }

    // A location's first level on its scene, or its bonus round on the
    // bonus selection, chosen as the player chooses it.
    struct TChoice {
        std::string location;
        bool level;
        std::string From() const { return level ? "GS_Scene" : "GS_MainBonus"; }
        std::string Widget() const {
            return level ? "control_scene/map_parts/" + location + "/map_levels/1"
                         : "level_buttons/" + location + "/enabled_image/button";
        }
        std::string Game() const { return level ? "GS_GameNonogram" : "GS_GameBonus"; }
    };
    // The screen it is chosen on opened over the menu as the map or the
    // menu opens it, its arrival played out; the player's values then, and
    // the game chosen.
    std::map<std::string, std::string> Choose(const TChoice& choice) {
        const Ref<IParamCollection> params =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        if (choice.level) params->SetValue("active_map_part", Variant(choice.location));
        params->SetValue("show_scroll", Variant("no"));
        EXPECT_TRUE(game_->Game()->ShowGameScreen(choice.From(), params)) << choice.From();
        game_->Step(60, 20);
        EXPECT_TRUE(Top(choice.From())) << game_->StackNames();
        const std::map<std::string, std::string> before = Profile();
        game_->ClickAt(choice.Widget());
        return before;
    }
    // The message on top closed, the player is back where the game was
    // chosen with nothing recorded (the values as before), and goes back to
    // the menu.
    void ExpectOkLeadsBackWithNothingRecorded(const TChoice& choice,
                                              const std::map<std::string, std::string>& before) {
        Ok();
        const std::string back = "GS_Main " + choice.From();
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == back; })) << game_->StackNames();
        EXPECT_EQ(Profile(), before);
        game_->ClickAt(choice.level ? "button_exit" : "button_back");
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; })) << game_->StackNames();
    }

    std::unique_ptr<TGameHarness> game_;
    std::vector<std::string> inputLog_;
};

// A message of damage on top, read from the frames as a player reads it.
class DamageMessageLooks : public DamagedFilesNotice {
protected:
    using TFrame = std::vector<uint32_t>;

    // The back surface's colours (0xRRGGBB), row by row.
    TFrame Frame() const {
        const size_t width = size_t(game_->Width());
        TFrame frame(width * size_t(game_->Height()));
        for (int32_t y = 0; y < game_->Height(); ++y) {
            const uint32_t* row = game_->Back().GetScanLine(y);
            for (size_t x = 0; x < width; ++x) frame[size_t(y) * width + x] = row[x] & 0xFFFFFF;
        }
        return frame;
    }
    // The frame drawn again with the widget hidden: what lies beneath it.
    TFrame FrameWithout(const Ref<IWidget>& widget) {
        widget->SetVisible(false);
        game_->Step(1, 20);
        TFrame without = Frame();
        widget->SetVisible(true);
        game_->Step(1, 20);
        return without;
    }
    uint32_t At(const TFrame& frame, int32_t x, int32_t y) const {
        return frame[size_t(y) * game_->Width() + x];
    }
    static bool Inside(const TRect& rect, int32_t x, int32_t y) {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    }
    // The commonest colour of the frame in rect, outside hole.
    uint32_t Commonest(const TFrame& frame, const TRect& rect, const TRect& hole = {}) const {
        std::map<uint32_t, int> counts;
        for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, game_->Height()); ++y)
            for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, game_->Width()); ++x)
                if (!Inside(hole, x, y)) ++counts[At(frame, x, y)];
        uint32_t commonest = 0;
        int most = -1;
        for (const auto& [colour, count] : counts) {
            if (count > most) {
                most = count;
                commonest = colour;
            }
        }
        return commonest;
    }

    // The median WCAG contrast of colour with the frame's pixels in rect.
    double MedianContrast(uint32_t colour, const TFrame& frame, const TRect& rect) const {
        std::vector<double> ratios;
        for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, game_->Height()); ++y)
            for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, game_->Width()); ++x)
                ratios.push_back(ContrastRatio(colour, At(frame, x, y)));
        if (ratios.empty()) return 0;
        std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
        return ratios[ratios.size() / 2];
    }

    // The one line the text widget at path shows in the middle of its box,
    // read in the built font it names against the frame without it; the
    // contrast of its ink with what lies beneath its glyph cells; and that
    // beneath, the frame without it.
    struct TRead {
        std::string text;  // "(unread)" when the ink is no line of the font
        double contrast = 0;
        TRect cells{};
        TFrame without;
    };
    // allLines: a wrapped text is read whole, its lines joined by spaces.
    TRead ReadLine(const std::string& path, bool allLines = false) {
        auto* label = dynamic_cast<TTextWidget*>(game_->Find(path).get());
        TRead unread;
        if (!label) {
            unread.text = "(no " + path + ")";
            return unread;
        }
        const Ref<IWidget> widget(label);
        const std::string font = label->GetResourceName();
        // Read once a run: the built fonts do not change.
        static std::map<std::string, TFontAtlas> atlases;
        if (!atlases.count(font))
            atlases[font] = ReadFontAtlas(std::string(QM_BUILT_DATA_DIR) + "/data/fonts/" + font.substr(5));
        const TFontAtlas& atlas = atlases[font];
        if (atlas.Empty()) {
            unread.text = "(no font " + font + ")";
            return unread;
        }
        const TFrame shown = Frame();
        TFrame without = FrameWithout(widget);
        const TRect box = GetWidgetScreenBounds(widget);
        const uint32_t ink = label->GetFillColor() & 0xFFFFFF;
        const TGlyphReader reader(
            atlas,
            [&](int x, int y) {
                if (x < 0 || y < 0 || x >= game_->Width() || y >= game_->Height()) return 0.0;
                return InkBetween(At(without, x, y), At(shown, x, y), ink);
            },
            label->GetMultiline());
        std::optional<std::u16string> line;
        if (allLines && label->GetMultiline()) {
            // Row by row where the layout puts them (a blank row between
            // paragraphs has no glyphs), joined by spaces.
            const TPoint origin = WidgetLocalToScreen(widget, int32_t(label->GetLeft()), int32_t(label->GetTop()));
            std::set<int32_t> tops;
            for (const TSymbolInfo& symbol : label->Symbols())
                if (symbol.shown && symbol.character != u' ') tops.insert(origin.y + symbol.rect.top);
            line.emplace();
            for (const int32_t top : tops) {
                const std::optional<std::u16string> row = reader.LineNear(top - 2, top + 2, box.left - 2, box.right + 2);
                if (!row) {
                    line.reset();
                    break;
                }
                *line += (line->empty() ? u"" : u" ") + *row;
            }
        } else {
            const int middle = box.top + (box.bottom - box.top - atlas.height) / 2;
            line = reader.LineNear(middle - 3, middle + 3, box.left - 2, box.right + 2);
        }
        const TRect& text = label->GetTextRect();
        const TRect cells{box.left + text.left, box.top + text.top, box.left + text.right,
                          box.top + text.bottom};
        const double contrast = MedianContrast(ink, without, cells);
        return {line ? WideToUTF8(*line) : "(unread)", contrast, cells, std::move(without)};
    }

    // The message on top reads: its title, the line of its label named
    // (when given) and its OK's caption in the built fonts, each at least
    // 4.5:1 from what lies beneath its glyphs; the OK's face there stands
    // out from the panel around the button by at least 3:1; and where the
    // panel's picture, as the build made it, is opaque, the message covers
    // what lies beneath it.
    void ExpectLegible(const std::string& shot, const std::string& title,
                       const std::string& label = "", const std::string& line = "") {
        SCOPED_TRACE(game_->Top()->GetName());
        game_->Step(50, 20);  // its arrival played out
        WriteFramePng(*game_, fs::path(QM_ARTIFACTS_DIR) / "damaged-messages" / (shot + ".png"));
        const std::pair<std::string, std::string> texts[] = {
            {"title", title}, {label, line}, {"button_ok/caption", Translate("%button_ok%")}};
        TRead caption;
        for (const auto& [path, expected] : texts) {
            if (path.empty()) continue;
            TRead read = ReadLine(path);
            EXPECT_EQ(read.text, expected) << path;
            EXPECT_GE(read.contrast, 4.5) << path;
            if (path == "button_ok/caption") caption = std::move(read);
        }

        const Ref<IWidget> panel = game_->Find("panel");
        const Ref<IWidget> ok = game_->Find("button_ok");
        ASSERT_TRUE(panel && ok);
        const TRect button = GetWidgetScreenBounds(ok);
        const TFrame shown = Frame();
        ASSERT_FALSE(caption.without.empty());
        const uint32_t panelColour = Commonest(
            shown, {button.left - 12, button.top - 12, button.right + 12, button.bottom + 12}, button);
        EXPECT_GE(MedianContrast(panelColour, caption.without, caption.cells), 3.0)
            << "the OK's face on the panel " << std::hex << panelColour;

        ExpectCovers(panel);
    }

    // The picture the panel draws, as the build made it, read from the
    // built data.
    TPngPicture PanelPicture(const Ref<IWidget>& panel) const {
        const std::string name = TextOrEmpty(panel->GetProperty("resourcename"));
        const auto* image = dynamic_cast<const TImageResource*>(game_->Engine().GetResource(name).get());
        std::string file = image ? image->FileName() : "data\\images\\" + name + ".png";
        std::replace(file.begin(), file.end(), '\\', '/');
        TPngPicture picture = ReadPngPicture(std::string(QM_BUILT_DATA_DIR) + "/" + file);
        EXPECT_FALSE(picture.Empty()) << file;
        return picture;
    }

    // Where the panel's picture, as the build made it, is opaque, the panel
    // covers what lies beneath it, away from the widgets drawn after it.
    void ExpectCovers(const Ref<IWidget>& panel) {
        const TPngPicture picture = PanelPicture(panel);
        ASSERT_FALSE(picture.Empty());
        const TRect at = GetWidgetScreenBounds(panel);
        std::vector<TRect> over;
        const Ref<IWidgetCollection> siblings = EnclosingOf(panel)->GetChildren();
        bool after = false;
        for (int32_t i = 0; i < siblings->GetCount(); ++i) {
            const Ref<IWidget> sibling = siblings->GetWidgetByIndex(i);
            if (after && sibling->GetVisible()) over.push_back(GetWidgetScreenBounds(sibling));
            after = after || sibling == panel;
        }
        const TFrame shown = Frame();
        const TFrame beneath = FrameWithout(panel);
        int opaque = 0, through = 0;
        for (int y = 0; y < std::min(picture.height, int(at.bottom - at.top)); ++y) {
            for (int x = 0; x < std::min(picture.width, int(at.right - at.left)); ++x) {
                const int32_t sx = at.left + x, sy = at.top + y;
                if ((picture.At(x, y) >> 24) != 0xFF) continue;
                if (std::any_of(over.begin(), over.end(),
                                [&](const TRect& r) { return Inside(r, sx, sy); }))
                    continue;
                ++opaque;
                through += At(shown, sx, sy) == At(beneath, sx, sy) ? 1 : 0;
            }
        }
        ASSERT_GT(opaque, 0);
        // The art beneath may share a colour with the panel here and there
        // (the menu's card is parchment too); a panel not drawn shows it
        // all.
        EXPECT_LT(through * 10, opaque) << through << " of " << opaque
                                        << " pixels under the panel show what lies beneath it";
    }

    // The median contrast of ink with the art's opaque pixels under rect
    // (on the screen), the art drawn at at.
    static double ArtContrast(uint32_t ink, const TPngPicture& art, const TRect& rect, const TRect& at) {
        std::vector<double> ratios;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            for (int32_t x = rect.left; x < rect.right; ++x) {
                const int ax = x - at.left, ay = y - at.top;
                if (ax < 0 || ay < 0 || ax >= art.width || ay >= art.height) continue;
                if ((art.At(ax, ay) >> 24) == 0xFF) ratios.push_back(ContrastRatio(ink, art.At(ax, ay)));
            }
        }
        if (ratios.empty()) return 0;
        std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
        return ratios[ratios.size() / 2];
    }

    static Ref<IWidget> EnclosingOf(const Ref<IWidget>& widget) {
        return Ref<IWidget>(dynamic_cast<IWidget*>(widget->GetOwner()));
    }

    // The texts the screen on top shows (with a text, they and their groups
    // visible) whose box's middle lies on the panel, in the tree's order,
    // each with whether a control holds it (a caption on its face, a row in
    // its list).
    struct TShownText {
        std::string path;
        bool inControl = false;
    };
    std::vector<TShownText> TextsOn(const Ref<IWidget>& panel) const {
        const Ref<IWidget> window = game_->Top()->GetWindowWidget();
        const TRect area = GetWidgetScreenBounds(panel);
        std::vector<TShownText> texts;
        const std::function<void(const Ref<IWidget>&, bool)> walk = [&](const Ref<IWidget>& widget,
                                                                        bool inControl) {
            if (!widget->GetVisible()) return;
            if (auto* text = dynamic_cast<TTextWidget*>(widget.get())) {
                const TRect box = GetWidgetScreenBounds(widget);
                if (!text->GetText().empty() && Inside(area, (box.left + box.right) / 2, (box.top + box.bottom) / 2))
                    texts.push_back({WidgetPathBelow(window, widget), inControl});
                return;
            }
            inControl = inControl || dynamic_cast<TControlWidget*>(widget.get());
            const Ref<IWidgetCollection> children = widget->GetChildren();
            for (int32_t i = 0; children && i < children->GetCount(); ++i)
                walk(children->GetWidgetByIndex(i), inControl);
        };
        walk(window, false);
        return texts;
    }

    // The screen on top, whose panel's picture is lost, reads on the panel's
    // plain look: behind each text shown on the panel lies the look's fill;
    // each text reads in its built font (a wrapped one line by line) and
    // stands out from what lies beneath its glyphs by 4.5:1, or, for an ink
    // the art itself sets apart from the panel by less, by as much as the
    // art does and never less than 3:1; a control's text (a caption on its
    // face) reads and stands out by 4.5:1; and the panel covers what lies
    // beneath it. The texts read, in the tree's order.
    std::vector<std::string> ExpectReadsOnPlainLook(const Ref<IWidget>& panel, const std::string& shot) {
        WriteFramePng(*game_, fs::path(QM_ARTIFACTS_DIR) / "damaged-panels" / (shot + ".png"));
        const auto* image = dynamic_cast<TImageWidget*>(panel.get());
        const std::optional<TPlainLook> look = image ? image->GetPlainLook() : std::nullopt;
        EXPECT_TRUE(look) << "the panel has no plain look";
        const TPngPicture art = PanelPicture(panel);
        const TRect at = GetWidgetScreenBounds(panel);
        std::vector<std::string> read;
        for (const TShownText& shown : TextsOn(panel)) {
            SCOPED_TRACE(shown.path);
            auto* label = dynamic_cast<TTextWidget*>(game_->Find(shown.path).get());
            if (!label) {
                ADD_FAILURE() << "no text";
                continue;
            }
            const uint32_t ink = label->GetFillColor() & 0xFFFFFF;
            const TRead text = ReadLine(shown.path, true);
            // A wrapped text's lines break where the layout breaks them.
            std::string expected;
            for (const char c : WideToUTF8(label->GetText())) {
                const bool blank = c == ' ' || c == '\n';
                if (!blank) expected += c;
                else if (!expected.empty() && expected.back() != ' ') expected += ' ';
            }
            EXPECT_EQ(text.text, expected);
            read.push_back(text.text);
            if (shown.inControl) {
                EXPECT_GE(text.contrast, 4.5);
                continue;
            }
            if (look) {
                EXPECT_EQ(Commonest(text.without, text.cells), look->fill & 0xFFFFFF)
                    << "behind the text lies " << std::hex << Commonest(text.without, text.cells);
            }
            const double artContrast = ArtContrast(ink, art, text.cells, at);
            EXPECT_GE(text.contrast, std::max(3.0, std::min(4.5, artContrast)))
                << "over the art " << artContrast;
        }
        ExpectCovers(panel);
        return read;
    }
};

// A resource list of the built data overwritten by random bytes: the
// player is told, naming the file, and the game goes on to ask for a player.
TEST_F(DamagedFilesNotice, ADamagedFileIsToldByNameAndTheGameGoesOn) {
    Start([](const fs::path& data) {
        ASSERT_EQ(ScrambleFile(data / "data/resources/world.xml"), "");
    });
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    EXPECT_EQ(Text("label_reason"), "data/resources/world.xml");
    EXPECT_EQ(LoggedFiles(), std::vector<std::string>{"data/resources/world.xml"});
    EXPECT_EQ(Text("label_message"), Translate("%file_damaged%"));
    Ok();
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_NewUser");
    EXPECT_EQ(Notices(), std::vector<std::string>{"files_damaged"});
}

// A file inside the data's pack is named as the player finds it: its place
// inside the pack, and the pack.
TEST_F(DamagedFilesNotice, AFileInsideThePackIsNamedInsideIt) {
    game_ = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
    const fs::path folder = game_->Folder().Path();
    const std::string definition = ReadFileBytes((folder / "data/ini/Quillmarch.ini").string());
    ASSERT_EQ(ScrambleFile(folder / "data/resources/world.xml"), "");
    ASSERT_EQ(PackDataFolder(QM_SGDTOOL, folder), "");
    ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game_->Folder().File("lang/default.lng")));
    ASSERT_TRUE(game_->Start(definition));
    for (int i = 0; i < 1000 && !Top(TGame::kDataDamagedScreenName); ++i) game_->Step(1, 20);
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    EXPECT_EQ(Text("label_reason"), "resources/world.xml inside data.sgd");
}

// Many files at once: each message shows as many as its label holds whole,
// one a line, the input log names exactly those, and the next message the
// rest, until every file was told once.
TEST_F(DamagedFilesNotice, ManyDamagedFilesAreToldEachOnceAsManyAMessageAsFit) {
    Start();
    ASSERT_TRUE(Top("GS_NewUser")) << game_->StackNames();
    std::vector<std::string> reported;
    for (int i = 0; i < 40; ++i) {
        reported.push_back("data/images/level/picture_of_a_damaged_cell_" + std::to_string(i) +
                           ".png");
        ReportDataDamage(reported.back(), "not a PNG file");
    }
    // One reported again, with the other slash, is not told twice.
    ReportDataDamage("data\\images\\level\\picture_of_a_damaged_cell_3.png", "again");
    game_->Step(2, 20);
    std::vector<std::string> told;
    int messages = 0;
    while (Top(TGame::kDataDamagedScreenName) && messages < 40) {
        ++messages;
        const std::vector<std::string> shown = Lines(Text("label_reason"));
        EXPECT_EQ(shown, LoggedFiles());
        auto* label = dynamic_cast<TTextWidget*>(game_->Find("label_reason").get());
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->GetFitsBox()) << Text("label_reason");
        EXPECT_GT(shown.size(), 1u);
        told.insert(told.end(), shown.begin(), shown.end());
        Ok();
    }
    EXPECT_GT(messages, 1);
    EXPECT_EQ(told, reported);
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_NewUser");
}

// A name longer than the label gives way in its folders, with an ellipsis;
// the file's own name stays whole.
TEST_F(DamagedFilesNotice, ANameTooLongForTheLabelIsShortenedInItsFolders) {
    Start();
    std::string folders = "data";
    for (int i = 0; i < 30; ++i) folders += "/a_folder_of_the_data_number_" + std::to_string(i);
    ReportDataDamage(folders + "/the_damaged_picture.png", "not a PNG file");
    game_->Step(2, 20);
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    const std::string shown = Text("label_reason");
    EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("/the_damaged_picture.png")) << shown;
    EXPECT_TRUE(shown.starts_with("data/a_folder")) << shown;
    EXPECT_EQ(LoggedFiles(), std::vector<std::string>{folders + "/the_damaged_picture.png"});
}

// Messages that fall due together wait for each other: a failed save, two
// damaged player files set aside and a damaged file of the data are each
// shown, in the order they fell due, and each kept copy's path whole.
TEST_F(DamagedFilesNotice, MessagesDueTogetherAreShownInTurn) {
    Start();
    ASSERT_TRUE(Top("GS_NewUser")) << game_->StackNames();
    const std::string folder = game_->UserDir();
    std::ofstream(folder + "users.dat") << "damaged";
    std::ofstream(folder + "options.dat") << "damaged too";
    ReportPlayerFileNotSaved("records.dat", "The disk is full.");
    ASSERT_TRUE(SetAsideDamagedPlayerFile(folder + "users.dat", "it does not parse"));
    ReportDataDamage("data/music/menu.ogg", "truncated Ogg stream");
    ASSERT_TRUE(SetAsideDamagedPlayerFile(folder + "options.dat", "it does not parse"));
    game_->Step(2, 20);
    const struct {
        const char* screen;
        const char* kind;
        std::string reason;
    } expected[] = {
        {TGame::kSaveFailedScreenName, "save_failed", "The disk is full."},
        {TGame::kSaveFailedScreenName, "data_damaged",
         Translate("%data_damaged_kept%") + "\n" + folder + "users.dat.damaged-1"},
        {TGame::kDataDamagedScreenName, "files_damaged", "data/music/menu.ogg"},
        {TGame::kSaveFailedScreenName, "data_damaged",
         Translate("%data_damaged_kept%") + "\n" + folder + "options.dat.damaged-1"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.kind);
        ASSERT_TRUE(Top(e.screen)) << game_->StackNames();
        EXPECT_EQ(Notices().back(), e.kind);
        EXPECT_EQ(Text("label_reason"), e.reason);
        Ok();
    }
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_NewUser");
}

// With its full-screen picture lost (its list unread) a screen is not shown
// over the menu, whose buttons would look live beneath it: the player is
// told, stays on the menu, and the menu answers. A picture that is there but
// damaged (a JPEG cut short) still covers the menu, in black, and the screen
// is shown, the file told.
TEST_F(DamagedFilesNotice, AScreenWithoutItsPictureSaysSoAndTheMenuGoesOn) {
    Start([](const fs::path& data) {
        ASSERT_EQ(ScrambleFile(data / "data/resources/world.xml"), "");
    });
    Ok();
    ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, "Ada"));
    for (const char* button : {"button_trophies", "button_start"}) {
        SCOPED_TRACE(button);
        game_->ClickAt(button);
        game_->Step(2, 20);
        EXPECT_EQ(game_->StackNames(), std::string("GS_Main ") + kScreenNotShownName);
        EXPECT_EQ(Notices().back(), "screen_not_shown");
        Ok();
        EXPECT_EQ(game_->StackNames(), "GS_Main");
    }
    game_->ClickAt("button_options");
    game_->Step(2, 20);
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_Options");
}

TEST_F(DamagedFilesNotice, AScreenWhosePictureIsACutJpegIsShownInBlackAndTheFileTold) {
    Start([](const fs::path& data) {
        ASSERT_EQ(CutFileToHalf(data / "data/images/world/cabinet_background.jpg"), "");
    });
    ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, "Ada"));
    game_->ClickAt("button_trophies");
    game_->Step(3, 20);
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    EXPECT_EQ(game_->StackNames(),
              std::string("GS_Main GS_Trophy ") + TGame::kDataDamagedScreenName);
    EXPECT_EQ(LoggedFiles(), std::vector<std::string>{"data/images/world/cabinet_background.jpg"});
    Ok();
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_Trophy");
}

// A big mosaic whose picture is damaged (its JPEG cut in half) or whose
// list was not read cannot be put together: it says so, the damaged file is
// told, and its OK leads back to the screen it was opened over, with the
// mosaic not completed.
TEST_F(DamagedFilesNotice, AMosaicWithoutItsPictureSaysSoAndLeadsBack) {
    const struct {
        const char* name;
        const char* file;
        bool scramble;
        const char* told;  // at the mosaic; empty: at the start already
        std::vector<std::string> notices;
    } cases[] = {
        {"picture cut",
         "data/images/minigames/mosaic_japan.jpg",
         false,
         "data/images/minigames/mosaic_japan.jpg",
         {"screen_not_shown", "files_damaged"}},
        {"list unread",
         "data/resources/minigames.xml",
         true,
         "",
         {"files_damaged", "screen_not_shown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropBuiltGame(game_);
        inputLog_.clear();
        Start([&](const fs::path& data) {
            if (c.scramble) {
                ASSERT_EQ(ScrambleFile(data / c.file), "");
            } else {
                ASSERT_EQ(CutFileToHalf(data / c.file), "");
            }
        });
        ASSERT_TRUE(ClickThroughTo(*game_, "GS_NewUser"));
        ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, "Ada"));
        const Ref<IParamCollection> params =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        params->SetValue("active_map_part", Variant("japan"));
        game_->Game()->ShowGameScreen("GS_GameBigMosaic", params);
        game_->Step(2, 20);
        if (*c.told) {
            ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
            EXPECT_EQ(LoggedFiles(), std::vector<std::string>{c.told});
            Ok();
        }
        EXPECT_EQ(game_->StackNames(),
                  std::string("GS_Main GS_GameBigMosaic ") + kScreenNotShownName);
        EXPECT_EQ(Notices(), c.notices);
        Ok();
        game_->Step(20, 20);
        EXPECT_EQ(game_->StackNames(), "GS_Main");
        EXPECT_FALSE(game_->Game()->GetLastResults()) << "the mosaic closed with a result";
    }
}

// The message that names a damaged file reads whichever of its own pictures
// that file is: with its panel's picture or its OK's face damaged it draws
// a plain panel and a plain face in their places, over the menu it covers.
TEST_F(DamageMessageLooks, TheDamagedFilesMessageReadsWhenItsOwnPictureIsTheDamagedFile) {
    for (const char* file : {"data/images/panel_large.png", "data/images/button_small_normal.png"}) {
        SCOPED_TRACE(file);
        ASSERT_NO_FATAL_FAILURE(StartWithScrambled(file));
        EXPECT_EQ(LoggedFiles(), std::vector<std::string>{file});
        ExpectLegible(fs::path(file).stem().string(), Translate("%title_files_damaged%"),
                      "label_reason", file);
    }
}

// The messages that tell of damage take every font they write in from the
// lists the start cannot go without, whose damaged font stops the start and
// is told by the program's own window: they always have their letters.
TEST_F(DamagedFilesNotice, TheMessagesOfDamageWriteInFontsTheStartCannotGoWithout) {
    Start();
    std::set<std::string> startLists;
    game_->Game()->GetResourceFiles()->ForEachItem([&](const Ref<IResourceFile>& file) {
        if (file->GetLoadMode() == kResourceFileSynch) startLists.insert(file->GetName());
    });
    ASSERT_FALSE(startLists.empty());
    for (const char* name : {TGame::kDataDamagedScreenName, TGame::kSaveFailedScreenName,
                             kScreenNotShownName, kLevelNotLoadedScreen}) {
        SCOPED_TRACE(name);
        const Ref<IGameScreenSlave> screen = game_->Screen(name);
        ASSERT_TRUE(screen);
        int texts = 0;
        const std::function<void(const Ref<IWidget>&)> walk = [&](const Ref<IWidget>& widget) {
            if (const auto* text = dynamic_cast<const TTextWidget*>(widget.get())) {
                ++texts;
                const Ref<IResource> font = game_->Engine().GetResource(text->GetResourceName());
                ASSERT_TRUE(font) << text->GetResourceName();
                EXPECT_EQ(startLists.count(font->GetGroupName()), 1u)
                    << text->GetResourceName() << " is loaded with \"" << font->GetGroupName() << "\"";
            }
            const Ref<IWidgetCollection> children = widget->GetChildren();
            for (int32_t i = 0; children && i < children->GetCount(); ++i)
                walk(children->GetWidgetByIndex(i));
        };
        walk(screen->GetWindowWidget());
        EXPECT_GE(texts, 3);
    }
}

// A level and a bonus round whose file is missing, or is a folder, cannot
// be played: the file is named in the message of damaged files, the game
// then says that the picture is damaged, and its OK leads back to where the
// game was chosen with nothing recorded: no value of the player's changed,
// no high score entered.
TEST_F(DamagedFilesNotice, ALevelOrBonusRoundWhoseFileIsLostIsNamedAndLeadsBackWithNothingRecorded) {
    // Japan's files are missing, Rome's are folders.
    const auto lose = [](const fs::path& file, bool folder) {
        ASSERT_TRUE(fs::remove(file)) << file;
        if (folder) fs::create_directory(file);
    };
    std::map<std::string, std::vector<std::string>> bonusFiles;
    Start([&](const fs::path& data) {
        for (const auto& [location, folder] : {std::pair{"japan", false}, std::pair{"rome", true}}) {
            lose(data / "data/levels" / location / "1.xml", folder);
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(data / "data/levels/bonus" / location))
                files.push_back(entry.path());
            for (const fs::path& file : files) {
                lose(file, folder);
                bonusFiles[location].push_back("data/levels/bonus/" + std::string(location) + "/" +
                                               file.filename().string());
            }
        }
    });
    ASSERT_NO_FATAL_FAILURE(MakePlayerReadyToPlay());
    for (const TChoice& choice : {TChoice{"japan", true}, TChoice{"rome", true},
                                  TChoice{"japan", false}, TChoice{"rome", false}}) {
        SCOPED_TRACE(choice.Game() + " of " + choice.location);
        const size_t told = Notices().size();
        const std::map<std::string, std::string> before = Choose(choice);
        ASSERT_TRUE(RunUntil([&] { return Top(TGame::kDataDamagedScreenName); })) << game_->StackNames();
        EXPECT_EQ(game_->StackNames(), "GS_Main " + choice.From() + " " + choice.Game() + " " +
                                           kLevelNotLoadedScreen + " " + TGame::kDataDamagedScreenName);
        const std::vector<std::string> named = LoggedFiles();
        ASSERT_EQ(named.size(), 1u);
        if (choice.level) {
            EXPECT_EQ(named.front(), "data/levels/" + choice.location + "/1.xml");
        } else {
            const std::vector<std::string>& lost = bonusFiles[choice.location];
            EXPECT_NE(std::find(lost.begin(), lost.end(), named.front()), lost.end()) << named.front();
        }
        EXPECT_EQ(Text("label_reason"), named.front());
        Ok();
        ASSERT_TRUE(Top(kLevelNotLoadedScreen)) << game_->StackNames();
        EXPECT_EQ(Text("title"), Translate("%title_level_not_loaded%"));
        EXPECT_EQ(NoticesSince(told), (std::vector<std::string>{"level_not_loaded", "files_damaged"}));
        ASSERT_NO_FATAL_FAILURE(ExpectOkLeadsBackWithNothingRecorded(choice, before));
    }
    const Ref<IRecordTableCollection> tables = game_->Game()->GetHighScores()->GetTables();
    for (const char* location : {"japan", "rome"}) {
        const Ref<IRecordTable> table = tables->GetItem(Variant(location));
        ASSERT_TRUE(table) << location;
        const Ref<IRecordCollection> records = table->GetRecords();
        for (int32_t i = 0; i < records->GetCount(); ++i) {
            EXPECT_NE(TextOrEmpty(records->GetItem(Variant(i))->GetParams()->GetValue("Player", Variant(""))),
                      "Ada")
                << location;
        }
    }
}

// With the list of the shared pictures damaged, the levels' pictures are
// whole but their screen's board is not: a level and a bonus round say that
// their screen cannot be shown, not that their picture is damaged, in a
// message that reads without its panel's and button's pictures, and lead
// back with nothing recorded.
TEST_F(DamageMessageLooks, WithoutTheSharedPicturesALevelSaysItsScreenCannotBeShown) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrambled("data/resources/base.xml"));
    EXPECT_EQ(LoggedFiles(), std::vector<std::string>{"data/resources/base.xml"});
    ExpectLegible("base-files-damaged", Translate("%title_files_damaged%"), "label_reason",
                  "data/resources/base.xml");
    ASSERT_NO_FATAL_FAILURE(MakePlayerReadyToPlay());
    for (const TChoice& choice : {TChoice{"japan", true}, TChoice{"japan", false}}) {
        SCOPED_TRACE(choice.Game());
        const size_t told = Notices().size();
        const std::map<std::string, std::string> before = Choose(choice);
        ASSERT_TRUE(RunUntil([&] { return Top(kScreenNotShownName); })) << game_->StackNames();
        EXPECT_EQ(game_->StackNames(),
                  "GS_Main " + choice.From() + " " + choice.Game() + " " + kScreenNotShownName);
        EXPECT_EQ(NoticesSince(told), std::vector<std::string>{"screen_not_shown"});
        ExpectLegible("base-" + choice.Game() + "-not-shown", Translate("%title_screen_not_shown%"));
        ASSERT_NO_FATAL_FAILURE(ExpectOkLeadsBackWithNothingRecorded(choice, before));
    }
}

// The screens of the game that draw the picture, found in the data so that a
// new one joins by itself: each by its name, with the image that draws it.
std::vector<std::pair<std::string, Ref<IWidget>>> ScreensDrawing(TGameHarness& game,
                                                                 const std::string& picture) {
    std::vector<std::pair<std::string, Ref<IWidget>>> found;
    const std::function<Ref<IWidget>(const Ref<IWidget>&)> find = [&](const Ref<IWidget>& widget) {
        const auto* image = dynamic_cast<const TImageWidget*>(widget.get());
        if (image && image->GetResourceName() == picture) return widget;
        const Ref<IWidgetCollection> children = widget->GetChildren();
        for (int32_t i = 0; children && i < children->GetCount(); ++i)
            if (const Ref<IWidget> drawing = find(children->GetWidgetByIndex(i))) return drawing;
        return Ref<IWidget>();
    };
    const Ref<IGSCollection> screens = game.Game()->GetGameScreens();
    for (int32_t i = 0; i < screens->GetCount(); ++i) {
        const Ref<IGameScreenSlave> screen = screens->GetItem(Variant(i));
        if (const Ref<IWidget> drawing = find(screen->GetWindowWidget()))
            found.emplace_back(screen->GetName(), drawing);
    }
    return found;
}

// Every screen drawn on the large panel's picture (Options, High scores, the
// players, the results and helps...) reads over the menu when that picture
// is damaged, and when the list that defines the shared pictures is damaged
// so that none of them exists: its plain panel lies behind its texts, which
// read, and covers the menu.
TEST_F(DamageMessageLooks, EveryScreenOnTheLargePanelReadsWithoutItsPicture) {
    for (const char* file : {"data/images/panel_large.png", "data/resources/base.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_NO_FATAL_FAILURE(StartWithScrambled(file));
        ASSERT_NO_FATAL_FAILURE(MakePlayerReadyToPlay());
        const auto screens = ScreensDrawing(*game_, "panel_large");
        std::set<std::string> names;
        for (const auto& [name, panel] : screens) names.insert(name);
        ASSERT_EQ(names.count("GS_Options") + names.count("GS_HighScores"), 2u)
            << "the search found no Options or High scores";
        for (const auto& [name, panel] : screens) {
            SCOPED_TRACE(name);
            game_->MouseMove(1010, 755);  // where it lights nothing
            ASSERT_TRUE(game_->Game()->ShowGameScreen(name, nullptr));
            game_->Step(50, 20);  // its arrival played out
            ASSERT_TRUE(Top(name)) << game_->StackNames();
            const std::vector<std::string> read =
                ExpectReadsOnPlainLook(panel, fs::path(file).stem().string() + "-" + name);
            EXPECT_FALSE(read.empty()) << "no text on the panel";
            ASSERT_TRUE(game_->Game()->CloseGameScreen(game_->Screen(name), nullptr));
            ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
                << game_->StackNames();
        }
    }
}

// Every panel (an image "panel") of every screen and every button's face
// has a plain look, and each text drawn on it after it stands out from the
// look's fill by 4.5:1, or, for an ink the art itself sets apart from its
// picture by less, by as much as the art does and never less than 3:1: the
// dialogs' dark texts on parchment, the shop's light line on ink, the
// captions on the faces.
TEST_F(DamageMessageLooks, EveryPanelAndFaceHasAPlainLookItsTextsReadOn) {
    Start();
    struct TDrawn {
        std::string where;
        Ref<IWidget> image;
    };
    std::vector<TDrawn> panels, faces;
    const std::function<void(const std::string&, const Ref<IWidget>&)> collect =
        [&](const std::string& where, const Ref<IWidget>& widget) {
            if (dynamic_cast<TImageWidget*>(widget.get()) && !dynamic_cast<TTextWidget*>(widget.get())) {
                const std::string& name = widget->GetName();
                if (name == "panel") panels.push_back({where, widget});
                if (dynamic_cast<TButtonControl*>(EnclosingOf(widget).get()) &&
                    (name == "image_normal" || name == "image_selected" || name == "image_disabled"))
                    faces.push_back({where, widget});
            }
            const Ref<IWidgetCollection> children = widget->GetChildren();
            for (int32_t i = 0; children && i < children->GetCount(); ++i)
                collect(where + "/" + widget->GetName(), children->GetWidgetByIndex(i));
        };
    const Ref<IGSCollection> screens = game_->Game()->GetGameScreens();
    for (int32_t i = 0; i < screens->GetCount(); ++i) {
        const Ref<IGameScreenSlave> screen = screens->GetItem(Variant(i));
        collect(screen->GetName(), screen->GetWindowWidget());
    }
    ASSERT_FALSE(panels.empty());
    ASSERT_FALSE(faces.empty());

    // The texts drawn after image in its parent's tree whose box's middle
    // lies on it; a control's own texts lie on its own pictures.
    const auto textsOn = [](const Ref<IWidget>& image) {
        std::vector<TTextWidget*> texts;
        const TRect area = GetWidgetScreenBounds(image);
        const std::function<void(const Ref<IWidget>&)> walk = [&](const Ref<IWidget>& widget) {
            if (auto* text = dynamic_cast<TTextWidget*>(widget.get())) {
                const TRect box = GetWidgetScreenBounds(widget);
                if (Inside(area, (box.left + box.right) / 2, (box.top + box.bottom) / 2)) texts.push_back(text);
                return;
            }
            if (dynamic_cast<TControlWidget*>(widget.get())) return;
            const Ref<IWidgetCollection> children = widget->GetChildren();
            for (int32_t i = 0; children && i < children->GetCount(); ++i) walk(children->GetWidgetByIndex(i));
        };
        const Ref<IWidgetCollection> siblings = EnclosingOf(image)->GetChildren();
        bool after = false;
        for (int32_t i = 0; i < siblings->GetCount(); ++i) {
            const Ref<IWidget> sibling = siblings->GetWidgetByIndex(i);
            if (after) walk(sibling);
            after = after || sibling == image;
        }
        return texts;
    };
    for (const auto& [drawn, isPanel] : {std::pair{&panels, true}, std::pair{&faces, false}}) {
        for (const TDrawn& image : *drawn) {
            SCOPED_TRACE(image.where + "/" + image.image->GetName());
            const auto& look = dynamic_cast<TImageWidget&>(*image.image).GetPlainLook();
            if (!look) {
                ADD_FAILURE() << "no plain look";
                continue;
            }
            const std::vector<TTextWidget*> texts = textsOn(image.image);
            // Every panel carries a text; a face may have none, or its
            // caption beside it (a tool's name under its picture).
            if (isPanel) {
                EXPECT_FALSE(texts.empty()) << "no text on the panel";
            }
            const TPngPicture art = isPanel ? PanelPicture(image.image) : TPngPicture{};
            const TRect at = GetWidgetScreenBounds(image.image);
            for (TTextWidget* text : texts) {
                const uint32_t ink = text->GetFillColor() & 0xFFFFFF;
                const TRect box = GetWidgetScreenBounds(Ref<IWidget>(text));
                const double needed =
                    isPanel ? std::max(3.0, std::min(4.5, ArtContrast(ink, art, box, at))) : 4.5;
                EXPECT_GE(ContrastRatio(ink, look->fill), needed)
                    << text->GetName() << " in " << std::hex << ink << " on " << look->fill;
            }
        }
    }
}

}  // namespace
