// The game screen of one nonogram level ("QuillmarchGameScreenGameNonogram",
// shown by the data as "GS_GameNonogram"). Shown with "level_ref" and
// "active_map_part" (the location), it tells the tool switch which tool mode
// the player chose, puts the panel off the screen for the start scenario to
// bring in, shows the location behind the board and starts the level. It
// routes the clicks on the tool images, the menu, hint and close buttons,
// opens "GS_StatNonogramWithTips" after a won level and "GS_FailedNonogram"
// after a failed one, answers the in-game menu and its queries, and finally
// closes with results that always hold "level_completed" ("yes" or "no";
// after a won level also everything the result screen returned).
//
// Widgets by path: "control_game_nonogram" (the board) with its "title",
// "grid/cells", "grid/digits", "errors", "timer", "image_select",
// "image_hammer", "button_menu" and "nonogram_panel"; "control_tools" (the
// tool switch) with its "frame"; "bg_group/blackout", "hint_buttons",
// "button_close". Screens it opens: "GS_MiniMenu", "GS_QueryMainMenu",
// "GS_QueryRestart", "GS_Options", "GS_Tutorial" (with "tutorial_part" =
// "all"), "GS_Quit" and the two result screens.
//
// Deactivating the program while this screen is on top opens "GS_MiniMenu".
// The leave and quit queries say that the unfinished picture is not kept;
// while the screen is covered the quit query says so whichever way it comes
// (the menu's Quit, the window's close box), and once the picture is solved
// that the solved picture is not kept yet, since the level's result is
// recorded only when the screen closes after its results.
// The menu's "button_main_menu" and the failure screen's "button_map" lead
// back to the location's scene: before either screen shows, their captions
// are named after that location ("%button_back_to_location%" with the text
// variable "level_location").
//
// Failures: a missing widget is skipped; without a board the level neither
// starts nor restarts, and a menu answer the screen cannot read counts as
// going on with the level. A level the board refuses (its file does not
// load, its picture cannot be played) shows "GS_LevelNotLoaded" over the
// screen; a board or tool switch that names a picture the engine lacks
// (their resource list did not load) shows "GS_ScreenNotShown", as the
// level's picture is whole. Either then closes the screen with
// "level_completed" = "no": the player is back where the level was chosen
// and nothing is recorded.
#pragma once

#include <cstdint>
#include <string>

#include "game/GameScreen.h"

class TQuillmarchGameScreenGameNonogram : public TGameScreen {
public:
    void AttachOwner(IGameScreenOwner* owner) override;
    void DetachOwner() override;
    void Show(const Ref<IParamCollection>& params) override;
    // Covered, the level is still in play: the quit query speaks of it.
    void Activate() override;
    void Deactivate() override;
    void SetActive(bool active) override;
    void HandleEvent(const Ref<IWidget>& sender, int32_t code,
                     const Ref<IParamCollection>& params) override;
    void ChildScreenClosed(const std::string& screenName,
                           const Ref<IParamCollection>& results) override;

    // Sets up the widgets for a level at the location "active_map_part".
    void PrepareScreen(const Ref<IParamCollection>& params);

    Ref<IWidget> GetBoard() const { return board_.Lock(); }
    Ref<IWidget> GetToolsControl() const { return tools_.Lock(); }

private:
    Ref<IParamCollection> ProfileParams();
    void BoardCommand(int32_t command, const Ref<IParamCollection>& params);
    void ApplyToolsState(const std::string& state);
    // The tools follow the profile's "UseRightButtonAsHammer" when they do
    // not already.
    void FollowRightButtonOption();
    // Board command 25, then 6: the same level again with fresh counters.
    void Restart();
    // Board command 25, then this screen closes with results.
    void Leave(const Ref<IParamCollection>& results);
    void MenuClosed(const Ref<IParamCollection>& results);
    // Shows the screen with its leaving button's caption named after the
    // location the level returns to.
    bool ShowWithWayBack(const char* screen, const char* caption);

    Weak<IWidget> board_;
    Weak<IWidget> tools_;
    bool leaving_ = false;
    bool notShown_ = false;  // this screen told that it cannot be shown
    std::string location_;
};

// Sets the data text (translated now) of the widget at path in the game's
// screen of that name, which need not be shown; false when there is none.
// For a label that names what a button of another screen leads to.
bool SetScreenWidgetText(const Ref<IGameScreenOwner>& game, const std::string& screen,
                         const std::string& path, const std::string& text);

// What leaving a game in play gives up, as the queries that the levels and
// the bonus rounds share say it: the leave query's title and question, and
// the quit query's question while the game is played and once its end
// waits for its results to close (language keys).
struct TLeavingTexts {
    const char* leaveTitle;
    const char* leaveQuestion;
    const char* quitQuestion;
    const char* quitQuestionAtTheEnd;
};

// Shows "GS_QueryMainMenu" ("title", "label_message") over the screen with
// the game's texts; false when the game does not show it.
bool ShowLeaveQuery(TGameScreen& screen, const TLeavingTexts& texts);

// The question ("label_question") of the shared quit query "GS_Quit", which
// the game's close box shows over whatever is on top. A game screen sets its
// own when it is covered, since quitting from any screen above it gives up
// what it has in play (texts.quitQuestion, or texts.quitQuestionAtTheEnd once
// the game has ended), and gives the query back its own question
// ("%quit_question%", texts null) when it is on top again; it leaves only
// from the top, so the screens below speak of no game.
void SetQuitQuestion(TGameScreen& screen, const TLeavingTexts* texts, bool ended);

// The notice that a level or a bonus round cannot be played, shared by both
// games: shown over the game screen, which closes as given up when the
// notice closes.
inline constexpr char kLevelNotLoadedScreen[] = "GS_LevelNotLoaded";
// Shows it over screen; without it, closes screen at once with
// "level_completed" = "no" and answers false.
bool TellLevelNotLoaded(TGameScreen& screen);

// The picture that the board or the tool switch of a level's or a bonus
// round's screen names and the engine lacks (MissingPicture): such a board
// cannot be played. Empty when every one is there.
std::string LostBoardPicture(const Ref<IWidget>& board, const Ref<IWidget>& tools,
                             const Ref<IEngine>& engine);
// The notice that such a screen cannot be shown ("GS_ScreenNotShown"): the
// level's picture is whole, the screen's own pictures are lost. Shown over
// screen, which closes as given up when it closes; without it, closes
// screen at once with "level_completed" = "no" and answers false.
bool TellGameScreenNotShown(TGameScreen& screen);

// Registers "QuillmarchGameScreenGameNonogram".
void RegisterGameScreenNonogramClasses();
