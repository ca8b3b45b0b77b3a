// The bonus game on the real game shell: a game whose screen "GS_Bonus"
// holds the bonus control with its board groups, points, errors, timer and
// scenario group, the tool switch and the hint buttons; bonus pictures
// written as level files into a temporary folder and published as the
// catalogue "level_bonus_def_refs"; grid definitions published as
// "grid_defs"; a current profile. The screen class records the sounds
// played and the events the control reports in the game tests' journal.
//
//     TBonusControlTest: Begin({{"10", "01"}, {"11", "00"}}, 2);  // 2 rounds
//     Finish("scenario_start_level");                             // playing
//     Click(0, 0);                                                // arrow
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage/XMLStorage.h"
#include "minigames/BonusControl.h"
#include "nonogram/ControlTools.h"
#include "nonogram/GridDefs.h"
#include "tests/game/GameShellTestSupport.h"
#include "tests/game/GameTestClasses.h"
#include "tests/nonogram/NonogramTestSupport.h"
#include "tests/support/DataText.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TempDir.h"

namespace bonustest {

// 1 0 / 0 1: full (0,0) and (1,1), empty (0,1) and (1,0).
inline const std::vector<std::string> kDiagonal = {"10", "01"};

// Records "sound <name>" and "event <code> <params>".
class TBonusTestScreen : public gametest::TTestGameScreen {
public:
    // The journal line is written before the base call, and the base's channel handle is passed
    // back unchanged, so recording never alters what a sound returns.
    TChannelHandle PlaySound(const std::string& name) override {
        gametest::Note("sound " + name);
        return TTestGameScreen::PlaySound(name);
    }
    // The note goes in before the event is handled, so in the journal the "event" line comes
    // before any lines its handling writes; the handling itself is passed to
    // TGameScreen::HandleEvent.
    void HandleEvent(const Ref<IWidget>& sender, int32_t code,
                     const Ref<IParamCollection>& params) override {
        gametest::Note("event " + std::to_string(code) + " " + gametest::ParamsText(params));
        TGameScreen::HandleEvent(sender, code, params);
    }
};

// The nonogram tests' leaf and digit under names of our own.
inline void RegisterBonusTestClasses() {
    // These names are the type strings the XML below uses: "bonus_test_screen" for the screen,
    // "bonus_leaf" and "bonus_digit" in the factories, and "bonus_reporting_scenario" only when
    // startReports is set.
    RegisterObjectClass(ClassOf<TBonusTestScreen>(), "bonus_test_screen");
    RegisterObjectClass(ClassOf<nonogramtest::TTestLeaf>(), "bonus_leaf");
    RegisterObjectClass(ClassOf<nonogramtest::TTestDigit>(), "bonus_digit");
    RegisterObjectClass(ClassOf<nonogramtest::TReportingScenario>(), "bonus_reporting_scenario");
}

// One unit whose registration function is RegisterBonusTestClasses; a harness must register it
// before the game definition is read, or those type names resolve to nothing.
inline constexpr TUnit kBonusTestUnits[] = {
    {"BonusTestClasses", RegisterBonusTestClasses, nullptr}};

// A paused leaf named like its factory: the level-flow scenarios. With
// startReports the level's start is a scenario that ends on its first step.
inline std::string ScenarioFactories(bool startReports = false) {
    // Six level-flow factories plus "flying_points", concatenated into one string of factory
    // markup.
    std::string text;
    for (const char* name :
         {"scenario_start_level", "scenario_nonogram_start_round", "scenario_nonogram_end_round",
          "scenario_end_level", "scenario_failed_level", "scenario_nonogram_error"}) {
        // Only "scenario_start_level" can switch to the reporting scenario, and it is then created
        // unpaused; every other scenario stays a paused leaf, so it waits for the test's Finish.
        const bool reports = startReports && std::string(name) == "scenario_start_level";
        // The escaped "\\" puts a single backslash between the extra parameters in the XML, and
        // the %...% placeholders are left for the factory to fill in.
        text += Factory(name, std::string("<widget type=\"") +
                                  (reports ? "bonus_reporting_scenario" : "bonus_leaf") +
                                  "\" name=\"" + name + "\" paused=\"" + (reports ? "no" : "yes") +
                                  "\" extraparams=\"rows=%rows%\\cols=%cols%"
                                  "\\final_round=%final_round%\\current_round=%current_round%"
                                  "\\LevelName=%LevelName%\"/>");
    }
    // Flying points are named "fp" plus the factory's %name% and carry the text they show.
    text += Factory(
        "flying_points",
        R"(<widget type="bonus_leaf" name="fp%name%" paused="yes" extraparams="text=%text%"/>)");
    return text;
}

// Cells (10 × 10, looks "closed", "full", "empty"), digits (8 × 8 with
// "digit_on") and the breaking cell of one board size.
inline std::string SizeFactories(int32_t rows, int32_t cols,
                                 const std::vector<int>& colours = {0, 1}) {
    // The key joins rows and columns: a 2 × 3 board gives "2_3", so the factories are "cell2_3_0",
    // "cell2_3_1", "digit2_3" and "breaking_cell2_3".
    const std::string size = std::to_string(rows) + "_" + std::to_string(cols);
    std::string text;
    // One cell factory per colour; every colour gets the same markup, in which only "closed"
    // starts visible.
    for (int colour : colours) {
        text += Factory(
            "cell" + size + "_" + std::to_string(colour),
            R"(<widget type="QuillmarchCell" name="cell%name%" visible="yes"><widgets>)"
            R"(<widget type="bonus_leaf" name="closed" visible="yes" width="10" height="10"/>)"
            R"(<widget type="bonus_leaf" name="full" width="10" height="10"/>)"
            R"(<widget type="bonus_leaf" name="empty" width="10" height="10"/>)"
            R"(</widgets></widget>)");
    }
    // The digit shows its plate at first; "digit_on" starts hidden.
    text += Factory(
        "digit" + size,
        R"(<widget type="bonus_digit" name="digit%name%" visible="yes" text="%text%"><widgets>)"
        R"(<widget type="bonus_leaf" name="plate" visible="yes" width="8" height="8"/>)"
        R"(<widget type="bonus_leaf" name="digit_on" width="8" height="8"/>)"
        R"(</widgets></widget>)");
    // The breaking cell starts paused, like the scenario leaves.
    text += Factory(
        "breaking_cell" + size,
        R"(<widget type="bonus_leaf" name="breaking_%name%" width="10" height="10" paused="yes"/>)");
    return text;
}

// The defaults give a 2 × 2 board with errors, timer, scenario group and scenarios all present.
struct TBonusOptions {
    // Each size adds its factories in ControlWidgets and its grid definition in StartGame, so a
    // board of an unlisted size finds neither.
    std::vector<std::pair<int32_t, int32_t>> sizes = {{2, 2}};  // boards the factories serve
    bool errors = true;
    bool timer = true;
    bool scenarioGroup = true;
    bool scenarios = true;
    bool startReports = false;    // the level's start scenario ends on its first step
    std::string controlChildren;  // more children of the control
};

class TBonusControlTest : public ::testing::Test {
protected:
    // The control, the tool switch and the hint buttons.
    static std::string ControlWidgets(const TBonusOptions& o) {
        std::string factories;
        for (const auto& [rows, cols] : o.sizes) factories += SizeFactories(rows, cols);
        if (o.scenarios) factories += ScenarioFactories(o.startReports);
        // StartGame finds the control by this name, and Scenario and other paths start from it.
        std::string control =
            "<widget type=\"QuillmarchControlGameBonus\" name=\"control_game_nonogram\" "
            "visible=\"yes\" mousestop=\"yes\" width=\"640\" height=\"480\">"
            "<widgetfactories>" +
            factories + "</widgetfactories><widgets>";
        // The grid holds "cells" and "digits" groups; points, the select image (with start_x=37)
        // and the hammer image always exist.
        control += R"(<widget type="group_widget" name="grid" visible="yes"><widgets>
                        <widget type="group_widget" name="cells" visible="yes"/>
                        <widget type="group_widget" name="digits" visible="yes"/>
                      </widgets></widget>
                      <widget type="bonus_leaf" name="points" extraparams="value=0\animation=0"/>
                      <widget type="bonus_leaf" name="image_select" visible="yes" width="10" height="10" extraparams="start_x=37"/>
                      <widget type="bonus_leaf" name="image_hammer" visible="yes" width="10" height="10"/>)";
        // Without the scenario group, Scenario() finds nothing for any name.
        if (o.scenarioGroup)
            control += R"(<widget type="group_widget" name="scenario_group" visible="yes"/>)";
        // The errors leaf starts at value 0 with current_value 2.
        if (o.errors) {
            control +=
                R"(<widget type="bonus_leaf" name="errors" extraparams="value=0\error_pos=0\current_value=2"/>)";
        }
        // The timer leaf starts at "1:05", that is 65 seconds, with currenttime 0.
        if (o.timer) {
            control +=
                R"(<widget type="bonus_leaf" name="timer" extraparams="time_string=1:05\time_in_sec=65\currenttime=0"/>)";
        }
        // Extra children go last inside the control's widget list, after the optional parts.
        control += o.controlChildren + "</widgets></widget>";
        // The tool switch and the hint buttons are siblings of the control in the window, not its
        // children; Tools() finds the switch at the window's top level.
        const std::string tools =
            R"(<widget type="QuillmarchControlTools" name="control_tools" visible="yes"><widgets>
                 <widget type="bonus_leaf" name="frame" visible="yes"/>
               </widgets></widget>)";
        std::string hints =
            R"(<widget type="group_widget" name="hint_buttons" visible="yes"><widgets>
                 <widget type="bonus_leaf" name="title_hints"/>)";
        // Hint buttons "hint_1" to "hint_3" follow the hidden title.
        for (int i = 1; i <= 3; ++i) {
            hints += "<widget type=\"bonus_leaf\" name=\"hint_" + std::to_string(i) + "\"/>";
        }
        hints += "</widgets></widget>";
        return control + tools + hints;
    }

    // The control sits in a window of type "qm_test_effect_window" on the recording screen class.
    static std::string ControlScreen(const TBonusOptions& o) {
        return "<gamescreen name=\"GS_Bonus\" type=\"bonus_test_screen\"><window "
               "type=\"qm_test_effect_window\"><widgets>" +
               ControlWidgets(o) + "</widgets></window></gamescreen>";
    }

    void StartGame(const TBonusOptions& options = {}) {
        ClearStorageCache();
        std::string screens = ControlScreen(options);
        // Both are plain 1 × 1 screens defined beside the bonus screen, so they can be shown from
        // the game definition.
        for (const char* name : {"GS_HintError", "GS_HelpBonus"}) {
            screens += gametest::PlainScreen(name, 0, 0, 1, 1, 0xFF000000);
        }
        // control_ is a raw pointer into the old game's widget tree, so it is cleared before
        // resetting game_ destroys that tree.
        control_ = nullptr;
        game_.reset();
        game_ = std::make_unique<TGameHarness>();
        // An ASSERT in a void method only returns from StartGame; the calling test goes on unless
        // it checks for fatal failures.
        ASSERT_TRUE(game_->Start(gametest::GameOf("", gametest::ScreensOf(screens))));
        game_->Step(1);
        ASSERT_TRUE(Game().ShowGameScreen("GS_Bonus", nullptr));
        // The "player" profile is added if missing and made current; Profile() depends on this.
        const Ref<IUserProfileCollection> profiles = Game().GetUserProfiles();
        profiles->FindOrAdd("player");
        profiles->SetCurrent("player");
        // Seen before: the help screens stay shut unless a test asks.
        Profile()->SetValue("show_bonus_help", Variant("yes"));
        Profile()->SetValue("show_hint_error", Variant("yes"));
        // The control stays owned by the screen's widget tree; the fixture holds only a pointer.
        control_ =
            dynamic_cast<TQuillmarchControlGameBonus*>(Widget("control_game_nonogram").get());
        ASSERT_NE(control_, nullptr);
        std::string grids;
        // Grid definitions for every listed size are published after the screen is shown, and the
        // journal is cleared last so tests see only their own lines.
        for (const auto& [rows, cols] : options.sizes) grids += nonogramtest::GridDef(rows, cols);
        PublishGridDefs(grids);
        gametest::Journal().clear();
    }

    // The definitions are read from XML wrapped in a "grids" element and set as the game option
    // "grid_defs".
    void PublishGridDefs(const std::string& grids) {
        const Ref<TAbstractObject> defs = CreateAbstractObject(ClassOf<TGridDefCollection>());
        LoadPersistObject(Ref<IInterface>(defs),
                          LoadStorageFromXML("<grids>" + grids + "</grids>"));
        Game().SetOptionValue("grid_defs", Variant(Ref<IInterface>(defs)));
    }

    // A level file of the picture; its file name.
    std::string WritePicture(const std::string& name, const std::vector<std::string>& picture,
                             const std::string& rows = "", const std::string& cols = "") {
        // Sizes default to the picture's own: {"10", "01"} gives rows=2 and cols=2, and an empty
        // picture gives cols=0; the overrides let a level state sizes that differ from its rows.
        const std::string r = rows.empty() ? std::to_string(picture.size()) : rows;
        const std::string c =
            cols.empty() ? std::to_string(picture.empty() ? 0 : picture[0].size()) : cols;
        // The level's name and its LevelName are both the given name.
        std::string xml = "<level name=\"" + name + "\" LevelName=\"" + name +
                          "\" extraparams=\"rows=" + r + "\\cols=" + c + "\"><rows>";
        // Rows are named "r0", "r1"... and keep the cell text exactly as given.
        for (size_t i = 0; i < picture.size(); ++i) {
            xml += "<row name=\"r" + std::to_string(i) + "\" cells=\"" + picture[i] + "\"/>";
        }
        // The file is written into the temporary folder at once, and its file name is returned.
        return levels_.Write(name + ".xml", xml + "</rows></level>");
    }

    // The catalogue "level_bonus_def_refs": one entry per picture, named
    // "p0", "p1"..., of the bonus level scene.
    void PublishPictures(const std::vector<std::vector<std::string>>& pictures,
                         const std::string& scene = "japan", const std::string& extraEntries = "") {
        std::string entries;
        for (size_t i = 0; i < pictures.size(); ++i) {
            const std::string name = "p" + std::to_string(i);
            // Each picture is written to disk while its entry is built; the entry's "filename" is
            // the written file and "bonus_scene" is the scene.
            entries +=
                "<level level=\"" + name + "\"><properties><param name=\"filename\" value=\"" +
                WritePicture(name, pictures[i]) + "\"/><param name=\"bonus_scene\" value=\"" +
                scene + "\"/></properties></level>";
        }
        // extraEntries is raw XML added after the picture entries, for entries that need no file.
        PublishCatalogue(entries + extraEntries);
    }

    // The catalogue is read from XML wrapped in a "levels" element and published under
    // "level_bonus_def_refs", replacing any earlier one.
    void PublishCatalogue(const std::string& entries) {
        const Ref<TAbstractObject> catalogue =
            CreateAbstractObject(ClassOf<TQuillmarchLevelDefRefCollection>());
        LoadPersistObject(Ref<IInterface>(catalogue),
                          LoadStorageFromXML("<levels>" + entries + "</levels>"));
        Game().SetOptionValue("level_bonus_def_refs", Variant(Ref<IInterface>(catalogue)));
    }

    // The error position goes in as text and the counts as numbers; by default there are 100
    // seconds, 2 hints and the level "japan".
    static Ref<IParamCollection> LevelParams(int32_t rounds, const std::string& errorPos = "3",
                                             int32_t seconds = 100, int32_t hints = 2,
                                             const std::string& level = "japan") {
        const Ref<IParamCollection> params = NewParams();
        params->SetValue("LevelName", Variant(level));
        params->SetValue("rounds", Variant(rounds));
        params->SetValue("hints", Variant(hints));
        params->SetValue("error_pos", Variant(errorPos));
        params->SetValue("total_leveltime", Variant(seconds));
        return params;
    }

    // Starts a game, publishes the pictures and starts a level of rounds.
    void Begin(const std::vector<std::vector<std::string>>& pictures, int32_t rounds,
               const TBonusOptions& options = {}, const std::string& errorPos = "3",
               int32_t seconds = 100) {
        // StartGame rebuilds the whole game, so Begin always starts from a fresh control before
        // publishing pictures and sending the start command.
        StartGame(options);
        PublishPictures(pictures);
        control_->ExecuteCommand(kBonusCommandStart, LevelParams(rounds, errorPos, seconds));
        // The tools are off: left is the arrow, right the hammer.
        Tools()->ExecuteCommand(13, Params({{"tools_state", "nonactive"}}));
        // Clearing here hides the start command's and the tool switch's journal lines from the
        // test.
        gametest::Journal().clear();
    }

    static Ref<IParamCollection> NewParams() {
        return Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    }
    // Every value is stored as a string; LevelParams is the way to pass numbers.
    static Ref<IParamCollection> Params(
        std::initializer_list<std::pair<const char*, std::string>> pairs) {
        const Ref<IParamCollection> params = NewParams();
        for (const auto& [name, value] : pairs) params->SetValue(name, Variant(value));
        return params;
    }

    // The scenario's name goes in as "scenario_to_finalize".
    void Finish(const std::string& scenario) {
        control_->ExecuteCommand(kBonusCommandScenarioFinished,
                                 Params({{"scenario_to_finalize", scenario}}));
    }

    // The centre of a cell (the grid definition starts at 100, 80; cells 12
    // apart).
    static int32_t X(int32_t col) { return 100 + col * 12 + 5; }
    // Row 1 gives 80 + 12 + 5 = 97, five pixels into a 10-pixel cell, since the cells are 12 apart
    // and leave a 2-pixel gap.
    static int32_t Y(int32_t row) { return 80 + row * 12 + 5; }
    // Only the press is sent, so a later Drag or MouseUp can continue the stroke.
    void Press(int32_t row, int32_t col, int32_t button = 0) {
        control_->MouseDown(X(col), Y(row), 0, button);
    }
    // Press and release happen at the same point with the same button.
    void Click(int32_t row, int32_t col, int32_t button = 0) {
        Press(row, col, button);
        control_->MouseUp(X(col), Y(row), 0, button);
    }
    // The move carries no button; pressing first is up to the caller.
    void Drag(int32_t row, int32_t col) { control_->MouseMove(X(col), Y(row), 0); }

    // "-" means the grid has no cell at that position.
    std::string CellState(int32_t row, int32_t col) const {
        const Ref<IWidget> cell = control_->Grid().Cell(row, col);
        return cell ? cell->GetProperty("state").ToString() : "-";
    }
    // Lines are kept when they start with the prefix, in journal order.
    static std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : gametest::Journal()) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    Ref<IWidget> Scenario(const std::string& name) const {
        return Widget("control_game_nonogram/scenario_group/" + name);
    }
    // The window is looked up on screen_, and the result is null when the screen or its window is
    // missing.
    Ref<IWidget> Widget(const std::string& path) const {
        const Ref<IGameScreenSlave> screen = game_->Screen(screen_);
        const Ref<IWidget> window = screen ? screen->GetWindowWidget() : nullptr;
        return window ? window->FindWidget(path) : nullptr;
    }
    // This dereferences game_ without a check, so it is usable only after StartGame.
    IGameScreenOwner& Game() const { return *game_->Game(); }
    Ref<IParamCollection> Profile() const {
        // This requires a current profile, which StartGame sets.
        return Game().GetUserProfiles()->GetCurrent()->GetParams();
    }
    Ref<IWidget> Tools() const { return Widget("control_tools"); }

    // Level files live in this folder for the fixture's lifetime.
    TTempDir levels_{"bonus_levels"};
    // A test can point this at another screen so that Widget and its helpers look there.
    std::string screen_ = "GS_Bonus";  // the screen holding the control
    std::unique_ptr<TGameHarness> game_;
    TQuillmarchControlGameBonus* control_ = nullptr;
};

}  // namespace bonustest
