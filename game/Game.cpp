/*
 * TGame runs the game's screens as a stack, built from the definition it loads (screen
 * definitions, resource files, options, cursors and custom settings). Init attaches all of them,
 * loads the player data and options and shows the logo screen. Each frame, Update steps the top
 * screen, lets covered screens finish their hide effects and removes the hidden ones. Once the
 * logo screen has left the stack, Update runs StartUp once: it shows the splash, loads the
 * background resources while reporting progress, and then the splash leads to the main screen.
 * Render draws the stack, with the covered screens at the bottom drawn once into a kept backdrop,
 * and input goes to the top screen. Save and damage reports become notices, shown one at a time
 * after start-up; Done tears all of this down in reverse.
 */
#include "game/Game.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <utility>
#include <vector>

#include "core/base/DataDamage.h"
#include "core/base/Log.h"
#include "core/base/SafeConvert.h"
#include "core/base/Utf8.h"
#include "core/lang/MultiLanguages.h"
#include "core/packs/ResourceReader.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "engine/InputLog.h"
#include "engine/StartupTrace.h"
#include "game/GameConfig.h"
#include "game/GameScreen.h"
#include "game/GlobalOptions.h"
#include "game/PlayerDataFile.h"
#include "game/QueryScreens.h"
#include "game/SplashScreens.h"
#include "widgets/ImageWidgets.h"
#include "widgets/TextWidget.h"

namespace {

// The class Create instantiates for the cursor collection; it must be set before Create, and while
// it is null the game has no cursors and their stored definitions are skipped with a log line.
TAbstractClass g_cursorCollectionClass = nullptr;
// The class LoadFrom instantiates when the storage has "custom_settings" children; while it is
// null those settings are skipped with a log line.
TAbstractClass g_customSettingsClass = nullptr;

// True when inner lies wholly within outer, shared edges included: {0, 0, 800, 600} contains {100,
// 100, 800, 600}. Render uses it to find screens hidden by one above them.
bool Contains(const TRect& outer, const TRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The setting a Command key toggles; null for other keys.
const char* ToggledSetting(uint8_t key) {
    // Both cases of a letter pick the same setting; the uint8_t widens to a non-negative int, as
    // std::tolower requires.
    switch (std::tolower(key)) {
        case 'f':
            return "ShowFPS";
        case 'm':
            return "FullScreenMode";
        case 'r':
            return "ShowRects";
        default:
            return nullptr;
    }
}

// The texts one a line.
std::string JoinLines(const std::vector<std::string>& lines) {
    // Example: {"a", "b"} joins to "a\nb"; an empty list gives an empty string.
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

// MouseEvent restarts the cursor's animation only for these three codes, and only when a screen
// took the press.
bool IsButtonDown(int32_t code) {
    return code == kMouseLeftDown || code == kMouseMiddleDown || code == kMouseRightDown;
}

}  // namespace

// These hold one class for the whole process, shared by every TGame created after they are set.
void SetCursorCollectionClass(TAbstractClass cls) {
    g_cursorCollectionClass = cls;
}
TAbstractClass GetCursorCollectionClass() {
    return g_cursorCollectionClass;
}
void SetCustomSettingsClass(TAbstractClass cls) {
    g_customSettingsClass = cls;
}
TAbstractClass GetCustomSettingsClass() {
    return g_customSettingsClass;
}

// ---------------------------------------------------------------------------
// TGSCollection

void TGSCollection::Create() {
    TTypedCollection::Create();
    SetNodeName("gamescreens");
    SetItemNodeName("gamescreen");
}

// Positions outside 0 .. count-1 answer null rather than failing, so GetTopScreen's At(count - 1)
// gives null for an empty stack.
Ref<IGameScreenSlave> TGSCollection::At(int32_t position) const {
    if (position < 0 || position >= Items().GetCount()) return nullptr;
    return Query<IGameScreenSlave>(Items().GetItemAt(position));
}

// ---------------------------------------------------------------------------
// Creation and storage

TGame::~TGame() {
    // A game let go without Done leaves nothing linked to it.
    if (listening_) {
        // The three listeners are process-wide; they are cleared here only when Init installed
        // them and Done has not already cleared them.
        SetPlayerFileSaveListener(nullptr);
        SetPlayerFileDamageListener(nullptr);
        SetDataDamageListener(nullptr);
    }
    // Cursor widgets are detached first: both calls act only while attached_ is set, and
    // DetachScreens clears it.
    DetachCursorWidgets();
    DetachScreens();
}

void TGame::Create() {
    TPersistObject::Create();
    SetNodeName("game");
    // Every collection is created here, before LoadFrom fills them and before Init loads the
    // player data into them.
    highScores_ =
        Query<IHighScores>(CreateAbstractObject(ClassOf<THighScores>(), GetHighScoresDefinition()));
    options_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    stack_ = CreateObject<TGSCollection>();
    screens_ = CreateObject<TGSCollection>();
    resourceFiles_ = CreateObject<TResourceFileCollection>();
    userProfiles_ =
        Query<IUserProfileCollection>(CreateAbstractObject(ClassOf<TUserProfileCollection>()));
    levelRecords_ = Query<ILevelRecords>(
        CreateAbstractObject(ClassOf<TLevelRecords>(), GetLevelRecordsDefinition()));
    // The cursor collection exists only when a class was registered for it; every later cursor
    // step checks cursors_ for null.
    if (g_cursorCollectionClass) {
        cursors_ = Query<ICursorCollection>(CreateAbstractObject(g_cursorCollectionClass));
    }
    // starting_ stays true until StartUp ends; startUpPending_ makes Update run StartUp once after
    // the logo phase; logoPhase_ is set again by Init.
    starting_ = true;
    startUpPending_ = true;
    logoPhase_ = false;
}

// Built once, on first use: the inherited fields plus the four screen names that Init, StartUp,
// SplashFinished and QueryQuit look up.
const TPropertyTable& TGame::Table() {
    using G = TGame;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<G>(TPersistObject::Table())
            .Field("splashlogosgs", &G::splashLogosName_)
            .Field("splashgs", &G::splashName_)
            .Field("closequerygs", &G::closeQueryName_)
            .Field("maings", &G::mainName_)
            .Build();
    // clang-format on
    return table;
}

void TGame::LoadFrom(const Ref<IHierStorage>& storage) {
    // The base fields, the screen names among them, are read first; a null storage then loads no
    // children.
    TPersistObject::LoadFrom(storage);
    if (!storage) return;
    // Each load that has custom settings replaces customSettings_ with a fresh collection; without
    // such children any earlier collection is kept.
    if (storage->GetChildCount("custom_settings") > 0) {
        if (g_customSettingsClass) {
            customSettings_ =
                Query<ICustomSettingsCollection>(CreateAbstractObject(g_customSettingsClass));
            LoadChildObject(customSettings_, storage, "custom_settings", 0);
        } else {
            Log("GAME", "The game definition's custom settings are skipped: no class runs them.");
        }
    }
    if (cursors_) {
        LoadChildObject(cursors_, storage, "", 0);
    } else if (storage->GetChildCount("cursors") > 0) {
        Log("GAME", "The game definition's cursors are skipped: no class holds them.");
    }
    // These children load into the collections Create made, so those collections must exist before
    // LoadFrom runs.
    LoadChildObject(resourceFiles_, storage, "resourcefiles", 0);
    LoadChildObject(options_, storage, "params", 0);
    LoadChildObject(screens_, storage, "gamescreens", 0);
}

void TGame::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    if (!storage) return;
    // Custom settings and cursors are written only when they exist, so a game without their
    // classes saves neither.
    if (customSettings_) SaveChildObject(customSettings_, storage, "custom_settings");
    if (cursors_) SaveChildObject(cursors_, storage, "");
    SaveChildObject(resourceFiles_, storage, "resourcefiles");
    SaveChildObject(options_, storage, "params");
    SaveChildObject(screens_, storage, "gamescreens");
}

// ---------------------------------------------------------------------------
// Init and Done

bool TGame::Init(const Ref<IEngine>& engine) {
    // The strong reference keeps the game alive through Init, even if a step releases its last
    // outside reference.
    const Ref<TGame> self(this);
    engine_ = engine;
    {
        // The listeners capture only a weak reference: they never keep the game alive, and once it
        // is gone they do nothing.
        const Weak<TGame> weak(self);
        SetPlayerFileSaveListener([weak](const TPlayerFileSaveOutcome& outcome) {
            if (const Ref<TGame> game = weak.Lock()) game->NoteSaveOutcome(outcome);
        });
        SetPlayerFileDamageListener([weak](const std::string&, const std::string& keptAs) {
            if (const Ref<TGame> game = weak.Lock()) game->NoteDamagedFile(keptAs);
        });
        SetDataDamageListener([weak](const std::string& file, const std::string&) {
            if (const Ref<TGame> game = weak.Lock()) game->NoteDamagedDataFile(file);
        });
        listening_ = true;
    }
    // Notices from an earlier run are dropped; when saving is already impossible the player gets
    // one notice for it rather than one per failed save.
    notices_.Clear();
    TurnSavingOn();
    if (engine_ && IsSavingOff(engine_)) NoteSavingOff();

    // High scores, level records and profiles are read before any screen is shown, so the first
    // screens see them.
    highScores_->Load(engine, false);
    levelRecords_->Load(engine);
    userProfiles_->Load(engine);
    StartupTrace("the high scores, level records and player profiles are loaded");

    // Set before the cursor widgets attach, so that DetachCursorWidgets and DetachScreens undo
    // what follows.
    attached_ = true;
    if (cursors_) {
        const int32_t count = cursors_->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const Ref<ICursor> cursor = cursors_->Find(Variant(i));
            if (const Ref<IWidget> widget = cursor ? cursor->GetWidget() : nullptr) {
                widget->Attach(this);
            }
        }
        // The game draws its own cursor widget, so the system cursor is hidden.
        cursors_->SetCurrentCursor(cursors_->GetDefaultCursorName());
        if (engine_) engine_->HideCursor();
    }

    if (engine_) {
        // Stored global options overwrite the defined values before all options reach the engine.
        LoadGlobalOptions();
        ApplyOptionsToEngine();
        StartupTrace("the options are loaded and applied");
        // Only the synchronous resource files load here; the asynchronous ones load in StartUp,
        // behind the splash.
        resourceFiles_->ForEachItem([this](const Ref<IResourceFile>& file) {
            if (file->GetLoadMode() != kResourceFileSynch || !engine_) return;
            engine_->LoadResourceFile(file->GetFileName(), file->GetName(), kResourceFileSynch);
        });
        StartupTrace("the resources for the first screens are loaded");
    }

    // Every defined screen gets its owner before the first one is shown.
    screens_->ForEachItem(
        [this](const Ref<IGameScreenSlave>& screen) { screen->AttachOwner(this); });
    // When there is no logo screen, logoPhase_ is false and the first Update goes straight to
    // StartUp.
    logoPhase_ = ShowGameScreen(splashLogosName_, nullptr);
    StartupTrace("the logo screen is shown");

    if (const Ref<ICustomSettingsCollection> settings = customSettings_) {
        settings->LoadAndApplyAll(engine_, this);
    }
    return true;
}

void TGame::Done() {
    const Ref<TGame> self(this);
    // Pictures decoded ahead are finished before the screens that would use them are taken down.
    decodeAhead_.Finish();
    // Nobody is left to tell of the saves from here on; the log has them.
    if (listening_) {
        SetPlayerFileSaveListener(nullptr);
        SetPlayerFileDamageListener(nullptr);
        SetDataDamageListener(nullptr);
    }
    listening_ = false;
    notices_.Clear();
    lastResults_ = nullptr;
    customSettings_ = nullptr;
    levelRecords_ = nullptr;
    highScores_ = nullptr;
    options_ = nullptr;

    // Cursor widgets are detached while attached_ is still set; the deleted screens play no hide
    // effect, so the closing list goes with them.
    DetachCursorWidgets();
    // The open screens go from the top down, without hiding.
    while (stack_->GetCount() > 0) stack_->Delete(Variant(stack_->GetCount() - 1));
    closing_.clear();
    // Counts as a stack change: the backdrop's generation moves on and the input log records the
    // empty stack.
    StackChanged();
    backdrop_ = nullptr;
    // By now the stack is empty; every defined screen loses its owner and attached_ ends false.
    DetachScreens();
    attached_ = false;

    // Profiles are saved here, while engine_ still holds the engine they are written through.
    if (userProfiles_) {
        userProfiles_->Save(engine_);
        userProfiles_ = nullptr;
    }
    if (engine_) {
        // Each resource file's resources are removed by its name, last file first.
        for (int32_t i = resourceFiles_->GetCount() - 1; i >= 0; --i) {
            if (const Ref<IResourceFile> file = resourceFiles_->GetItem(Variant(i))) {
                engine_->RemoveResources(file->GetName());
            }
        }
    }
    // With engine_ null, the option methods return early and Update leaves the cursor where it is.
    engine_ = nullptr;
}

void TGame::DetachCursorWidgets() {
    if (!attached_ || !cursors_) return;
    // Only widgets whose owner is still this game are detached, so a widget another owner took
    // over stays with that owner.
    for (int32_t i = cursors_->GetCount() - 1; i >= 0; --i) {
        const Ref<ICursor> cursor = cursors_->Find(Variant(i));
        const Ref<IWidget> widget = cursor ? cursor->GetWidget() : nullptr;
        if (widget && widget->GetOwner() == static_cast<IWidgetOwner*>(this)) widget->Detach();
    }
}

void TGame::DetachScreens() {
    if (!attached_) return;
    // Cleared before the walk, so a second call (Done, then the destructor) does nothing.
    attached_ = false;
    for (int32_t i = screens_->GetCount() - 1; i >= 0; --i) {
        if (const Ref<IGameScreenSlave> screen = screens_->At(i)) screen->DetachOwner();
    }
}

// ---------------------------------------------------------------------------
// Frames

Ref<IGameScreenSlave> TGame::GetTopScreen() const {
    // The last item is the top; an empty stack gives At(-1), which is null.
    return stack_->At(stack_->GetCount() - 1);
}

Ref<IWidget> TGame::CursorWidget() const {
    if (!cursors_) return nullptr;
    // Null when there is no cursor collection, no current cursor or no widget for it.
    const Ref<ICursor> cursor = cursors_->GetCurrentCursor();
    return cursor ? cursor->GetWidget() : nullptr;
}

void TGame::Update(int32_t elapsedMs) {
    const Ref<TGame> self(this);
    // Nothing is decoded across frames.
    decodeAhead_.Finish();
    // The frames the load runs between its resources show how far it is.
    ReportLoadProgress();
    // Only the top screen gets a full update; covered screens at most step their windows in
    // UpdateClosingScreens.
    const Ref<IGameScreenSlave> top = GetTopScreen();
    if (top) top->Update(elapsedMs);
    UpdateClosingScreens(elapsedMs, top);
    RemoveClosedScreens();
    // During the logo phase nothing else runs; the phase ends on the first frame after the logo
    // screen has left the stack.
    if (logoPhase_) {
        if (!stack_->Exists(splashLogosName_)) logoPhase_ = false;
        return;
    }
    if (startUpPending_) {
        // Cleared first: the start-up runs frames itself, and they must not
        // start it again.
        startUpPending_ = false;
        StartUp();
    }
    // Notices wait until start-up is over and appear one at a time: the next one shows only when
    // no notice screen is on the stack.
    if (!starting_ && !notices_.Empty() && !NoticeOpen()) ShowNextNotice();
    if (const Ref<IWidget> widget = CursorWidget()) {
        if (engine_) {
            // The widget is placed so that its hot spot lies under the mouse: mouse (100, 50) with
            // hot spot (8, 4) puts its corner at (92, 46).
            const TPoint mouse = engine_->GetMousePos();
            const TPoint hotSpot = cursors_->GetCurrentCursor()->GetHotSpot();
            widget->SetLeft(double(mouse.x) - hotSpot.x);
            widget->SetTop(double(mouse.y) - hotSpot.y);
        }
        widget->Update(elapsedMs);
    }
}

void TGame::StackChanged() {
    // RestoreBackdrop compares this count with the one its picture was drawn at, so every push or
    // removal redraws the backdrop.
    ++stackGeneration_;
    if (!InputLogOn()) return;
    // Every change is followed by a word on the top screen at the frame's
    // end, even when the same screen is on top again.
    loggedTop_.clear();
    // The line lists the stack from the bottom up, for example "screens main options".
    std::string line = "screens";
    stack_->ForEachItem([&line](const Ref<IGameScreenSlave>& screen) { line += " " + screen->GetName(); });
    InputLogLine(line);
}

void TGame::LogTopReadiness() {
    const Ref<IGameScreenSlave> top = GetTopScreen();
    // An empty stack gives an empty name, which is recorded but not logged.
    const std::string name = top ? top->GetName() : std::string();
    // Hidden, or still arriving behind an effect that lets no click through.
    const Ref<IWidget> window = top ? top->GetWindowWidget() : nullptr;
    const bool ready = window && window->GetVisible() && window->GetMouseStop();
    // Only a change of the top screen's name or of its readiness writes a line.
    if (name == loggedTop_ && ready == loggedTopReady_) return;
    loggedTop_ = name;
    loggedTopReady_ = ready;
    if (!name.empty()) InputLogLine("top " + name + (ready ? " ready" : " busy"));
}

void TGame::UpdateClosingScreens(int32_t elapsedMs, const Ref<IGameScreenSlave>& top) {
    // closing_ holds screens CloseGameScreen hid that were still visible, that is, still playing a
    // hide effect.
    if (closing_.empty()) return;
    // A step may show and close screens: the list is walked on a copy.
    const std::vector<Weak<IGameScreenSlave>> closing = closing_;
    for (const Weak<IGameScreenSlave>& entry : closing) {
        const Ref<IGameScreenSlave> screen = entry.Lock();
        // Skipped: screens already gone, the top screen (Update stepped it), screens whose hide
        // effect has ended, and screens no longer on the stack under their name.
        if (!screen || screen == top || !screen->IsVisible()) continue;
        if (stack_->GetItem(Variant(screen->GetName())) != screen) continue;
        // Covered, the screen is deactivated and runs nothing of its own:
        // only its window steps, to play the hide effect to its end.
        if (const Ref<IWidget> window = screen->GetWindowWidget()) window->Update(elapsedMs);
    }
    // Entries leave the list once their screen is gone, hidden or off the stack; an entry for a
    // screen now on top stays until one of these holds.
    std::erase_if(closing_, [this](const Weak<IGameScreenSlave>& entry) {
        const Ref<IGameScreenSlave> screen = entry.Lock();
        return !screen || !screen->IsVisible() ||
               stack_->GetItem(Variant(screen->GetName())) != screen;
    });
}

void TGame::EndFrame() {
    const Ref<TGame> self(this);
    // Readiness is logged at the frame's end, after every change of the frame.
    if (InputLogOn()) LogTopReadiness();
    // Every stacked screen, covered ones included, hands its changed areas over once a frame, and
    // the cursor's follow.
    stack_->ForEachItem([](const Ref<IGameScreenSlave>& screen) { screen->CollectDirtyRects(); });
    if (const Ref<IWidget> widget = CursorWidget()) widget->CollectDirtyRects(false, false);
}

void TGame::Render(const Ref<ISurface>& surface) {
    if (!surface) return;
    const Ref<TGame> self(this);
    const int32_t count = stack_->GetCount();
    // Member buffers, reused from frame to frame; covered_ is reset to 0 for each screen.
    bounds_.resize(size_t(count));
    covered_.assign(size_t(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IGameScreenSlave> screen = stack_->At(i);
        bounds_[size_t(i)] = screen ? screen->GetBounds() : TRect{};
    }
    // A screen is covered when any screen above it contains its whole bounds. With full-screen
    // main and options screens around a smaller dialog, main and dialog are covered and only
    // options is drawn directly.
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = count - 1; j > i; --j) {
            if (Contains(bounds_[size_t(j)], bounds_[size_t(i)])) {
                covered_[size_t(i)] = 1;
                break;
            }
        }
    }
    // Only the unbroken run of covered screens at the bottom goes into the backdrop (2 in that
    // example); a covered screen above an uncovered one is not drawn at all.
    int32_t coveredBottom = 0;
    while (coveredBottom < count && covered_[size_t(coveredBottom)]) ++coveredBottom;
    RestoreBackdrop(*surface, coveredBottom);
    for (int32_t i = 0; i < count; ++i) {
        if (covered_[size_t(i)]) continue;
        if (const Ref<IGameScreenSlave> screen = stack_->At(i)) screen->Render(*surface);
    }
    // The cursor is drawn last, over every screen, at its position rounded to whole pixels.
    if (const Ref<IWidget> widget = CursorWidget()) {
        widget->Render(*surface, SaturatingRound<int32_t>(widget->GetLeft()),
                       SaturatingRound<int32_t>(widget->GetTop()));
    }
}

void TGame::RestoreBackdrop(ISurface& surface, int32_t coveredCount) {
    // With nothing covered the picture is kept for the next covered stack,
    // which draws it anew (the stack has changed): a new full-screen
    // picture each time a screen covered the main menu cost a new mapping
    // and its page faults.
    if (coveredCount == 0) return;
    // With at least one covered screen, the picture is redrawn when it does not exist yet, when
    // the number of covered screens or the stack's generation has changed, or when the surface has
    // another size.
    const int32_t width = surface.GetWidth();
    const int32_t height = surface.GetHeight();
    if (!backdrop_ || backdropCount_ != coveredCount || backdropGeneration_ != stackGeneration_ ||
        backdrop_->GetWidth() != width || backdrop_->GetHeight() != height) {
        // The covered screens are deactivated, so their picture holds until
        // the stack changes.
        if (!backdrop_) backdrop_ = Query<ISurface>(CreateAbstractObject(ClassOf<TSurface>()));
        // A new size gives a fresh surface; at the same size the old picture is cleared before the
        // covered screens draw again.
        if (backdrop_->GetWidth() != width || backdrop_->GetHeight() != height) {
            backdrop_->SetSize(width, height);
        } else {
            backdrop_->Clear();
        }
        for (int32_t i = 0; i < coveredCount; ++i) {
            if (const Ref<IGameScreenSlave> screen = stack_->At(i)) screen->Render(*backdrop_);
        }
        // The count and generation are recorded so that the following frames reuse the picture
        // until the stack changes.
        backdropCount_ = coveredCount;
        backdropGeneration_ = stackGeneration_;
    }
    // Drawn into the areas being redrawn only.
    surface.Draw(backdrop_.get(), {0, 0, width, height}, {0, 0, width, height}, 255, bm_BltFast);
}

// ---------------------------------------------------------------------------
// The stack

bool TGame::ShowGameScreen(const std::string& name, const Ref<IParamCollection>& params) {
    // A name is shown at most once at a time: an empty name, a screen already on the stack or an
    // unknown name shows nothing and answers false.
    if (name.empty() || stack_->Exists(name)) return false;
    const Ref<IGameScreenSlave> screen = screens_->GetItem(Variant(name));
    if (!screen) return false;
    // A full-screen screen without the picture it is drawn on would show the
    // screens beneath as if they were live: the player is told instead and
    // stays where they are.
    if (engine_) {
        // MissingBackdrop answers the name of the picture it cannot find, or an empty text when
        // the screen can be shown.
        if (const std::string lost = MissingBackdrop(*screen, *engine_); !lost.empty()) {
            Log("GAME", "The screen \"" + name + "\" is not shown: its picture \"" + lost +
                            "\" is missing or damaged.");
            TellScreenNotShown(*this);
            return false;
        }
    }
    // The old top is deactivated before the new screen is pushed; RemoveClosedScreens activates it
    // again when the screen above it goes.
    if (const Ref<IGameScreenSlave> top = GetTopScreen()) top->Deactivate();
    stack_->Add(screen);
    StackChanged();
    screen->Show(params);
    // Until the next frame the engine's thread waits for its tick: the new
    // screen's first pictures are decoded meanwhile, side by side.
    decodeAhead_.Start(ShownImageResources(screen->GetWindowWidget()));
    // The new screen's whole area is marked for redrawing.
    const TRect bounds = screen->GetBounds();
    if (engine_) engine_->InvalidateRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    return true;
}

bool TGame::CloseGameScreen(const Ref<IGameScreenSlave>& screen,
                            const Ref<IParamCollection>& results) {
    const Ref<IGameScreenSlave> top = GetTopScreen();
    // Only the top screen closes, matched by name; any other request answers false and changes
    // nothing.
    if (!top || !screen || top->GetName() != screen->GetName()) return false;
    top->Hide();
    // A screen still visible after Hide is playing its hide effect: it stays on the stack, listed
    // in closing_, until it is hidden; an already hidden one is removed by the call below.
    if (top->IsVisible()) closing_.push_back(Weak<IGameScreenSlave>(top));
    // The results go to the screen below through ChildScreenClosed when the closed screen leaves
    // the stack.
    lastResults_ = results;
    RemoveClosedScreens();
    return true;
}

void TGame::NoteSaveOutcome(const TPlayerFileSaveOutcome& outcome) {
    // Successful saves are noted too, as notices_.Saved.
    if (outcome.saved) {
        notices_.Saved(outcome.matter);
        return;
    }
    // Without a folder every save fails: the player hears that once.
    if (engine_ && IsSavingOff(engine_)) {
        NoteSavingOff();
        return;
    }
    // Any other failure is queued with what was being saved and why it failed.
    notices_.SaveFailed(outcome.matter, outcome.why);
}

void TGame::NoteDamagedFile(const std::string& keptAs) {
    notices_.DamagedPlayerFile(Translate("%data_damaged_kept%"), keptAs);
}

void TGame::NoteSavingOff() {
    // The first player could not be saved (TurnSavingOff), or there is no
    // folder at all.
    const std::string& turnedOff = WhySavingTurnedOff();
    // A reason recorded when saving was turned off wins; otherwise the notice gives the reason
    // there is no user data folder.
    if (!turnedOff.empty()) {
        notices_.SavingOff("players_not_kept", turnedOff);
    } else {
        notices_.SavingOff("saving_off", WhyNoUserDataDir());
    }
}

void TGame::NoteDamagedDataFile(const std::string& file) {
    notices_.DamagedDataFile(ShownDataFileName(file));
}

std::string TGame::ShownDataFileName(const std::string& file) {
    // Example: ".\data\levels.xml" with the app folder "C:\Game" becomes "data/levels.xml", which
    // LocateDataFile then places in its folder or in the pack holding it.
    std::string shown = file;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    while (shown.starts_with("./")) shown.erase(0, 2);
    std::string folder = engine_ ? engine_->GetAppDir() : std::string();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // A path inside the app folder loses the folder's prefix; a path left starting with '/' lies
    // outside it and is shown whole.
    if (!folder.empty() && shown.starts_with(folder)) shown.erase(0, folder.size());
    if (folder.empty() || shown.starts_with('/')) return shown;
    // A packed file is named inside its pack, where the player finds it.
    const TDataFileLocation where = LocateDataFile(folder, shown);
    return where.pack.empty() ? where.path : where.path + " inside " + where.pack;
}

bool TGame::NoticeOpen() const {
    // A notice counts as open while either notice screen is on the stack, even while it is hiding.
    return stack_->Exists(kSaveFailedScreenName) || stack_->Exists(kDataDamagedScreenName);
}

void TGame::ShowNextNotice() {
    // The notice is taken from the queue first; when its screen cannot be found it goes only to
    // the log.
    TNotice notice = notices_.TakeNext();
    // Damaged files use their own screen; every other kind of notice uses the save-failure screen.
    const bool files = notice.kind == "files_damaged";
    const char* screenName = files ? kDataDamagedScreenName : kSaveFailedScreenName;
    const Ref<IGameScreenSlave> screen = screens_->GetItem(Variant(screenName));
    if (!screen) {
        Log(kPlayerLogModule, "No screen \"" + std::string(screenName) + "\" to tell the player: " +
                                  (files ? JoinLines(notice.files) : notice.reason));
        return;
    }
    const Ref<IWidget> window = screen->GetWindowWidget();
    const Ref<IWidget> label = window ? window->FindWidget("label_reason") : nullptr;
    // The files the label shows are chosen before the screen shows, so that
    // the input log names those the player is shown.
    std::string folder = engine_ ? engine_->GetUserDir() : std::string();
    if (files) {
        // This may cut the list and put the rest back in the queue as a notice of its own.
        TrimToShownFiles(notice, label);
        // A single name too long for the label gives way in its folders.
        const std::string& only = notice.files.front();
        // For a single file with a '/' the folder is its directory, "data/levels/a.xml" giving
        // "data/levels"; for several files, or a bare name, no folder is passed.
        folder = notice.files.size() == 1 && only.rfind('/') != std::string::npos
                     ? only.substr(0, only.rfind('/'))
                     : std::string();
        notice.reason = JoinLines(notice.files);
    }
    if (InputLogOn()) {
        for (const std::string& file : notice.files) InputLogLine("damaged-file " + file);
        InputLogLine("notice " + notice.kind);
    }
    const Ref<IParamCollection> params =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    // Kind "files_damaged" gives the title key "%title_files_damaged%"; the message key is built
    // the same way, without the prefix.
    params->SetValue("title", Variant("%title_" + notice.kind + "%"));
    // One damaged file is spoken of as one.
    const bool oneFile = files && notice.files.size() == 1;
    params->SetValue("label_message", Variant(oneFile ? "%file_damaged%" : "%" + notice.kind + "%"));
    // When the screen is not shown, the label is left as it is and the taken notice is not shown.
    if (!ShowGameScreen(screenName, params)) return;
    // The reason as it is (a path is no data text to translate), its folder
    // fitted to the label: the file's name and the system's words whole.
    ShowFileFailure(label, notice.reason, folder);
}

void TGame::TrimToShownFiles(TNotice& notice, const Ref<IWidget>& label) {
    auto* text = dynamic_cast<TTextWidget*>(label.get());
    // Only a text widget can measure its box; any other label shows the whole list.
    if (!text) return;
    // The count drops from all the files toward one until the joined names fit the label; at least
    // one file is shown, even when it does not fit.
    size_t shown = notice.files.size();
    const auto fits = [&](size_t count) {
        const std::vector<std::string> first(notice.files.begin(),
                                             notice.files.begin() + static_cast<ptrdiff_t>(count));
        return text->FitsBox(UTF8ToWide(JoinLines(first)));
    };
    while (shown > 1 && !fits(shown)) --shown;
    if (shown == notice.files.size()) return;
    // Five files of which three fit: these three are shown, and the other two go back to the front
    // of the queue under the same kind, to be shown next.
    notices_.PutFirst({notice.kind, {},
                       {notice.files.begin() + static_cast<ptrdiff_t>(shown), notice.files.end()}});
    notice.files.resize(shown);
}

void TGame::RemoveClosedScreens() {
    // The screens told here may show and close screens, this walk's own
    // included: the cursor follows every insertion and removal, and the
    // stack and each screen are held while they are called.
    const Ref<TGSCollection> stack = stack_;
    for (TCollectionCursor cursor(stack->Items(), true); cursor.Next();) {
        const Ref<IGameScreenSlave> screen = stack->At(cursor.Position());
        // Only screens that are no longer visible leave the stack; visible ones, hiding or not,
        // stay.
        if (!screen || screen->IsVisible()) continue;
        const std::string name = screen->GetName();
        // The screen's area is collected before it leaves the stack, so the area it covered gets
        // redrawn.
        screen->CollectDirtyRects();
        // Read again after the call, which may have changed the stack; a negative position means
        // the screen is already gone.
        const int32_t position = cursor.Position();
        if (position < 0) continue;  // gone already
        stack->Delete(Variant(position));
        StackChanged();
        const Ref<IGameScreenSlave> below = stack->At(position - 1);
        if (!below) continue;
        // A copy of the results is held so that Activate cannot change what ChildScreenClosed
        // receives.
        const Ref<IParamCollection> results = lastResults_;
        below->Activate();
        below->ChildScreenClosed(name, results);
    }
}

void TGame::StartUp() {
    if (!engine_) return;
    const Ref<TGame> self(this);
    StartupTrace("the logo screen has ended");
    // A splash that cannot be shown leaves start-up to go on without it.
    if (!splashName_.empty()) ShowGameScreen(splashName_, nullptr);
    StartupTrace("the splash screen is shown");
    // The names are known before loading begins, so the frames run between resources can report
    // how many are in.
    loadNames_ = AsynchResourceNames();
    ReportLoadProgress();
    resourceFiles_->ForEachItem([this](const Ref<IResourceFile>& file) {
        // Once a quit is asked for, the remaining asynchronous files are skipped.
        if (file->GetLoadMode() != kResourceFileAsynch || !engine_ || quitWhileStarting_) return;
        engine_->LoadResourceFile(file->GetFileName(), file->GetName(), kResourceFileAsynch);
    });
    loadNames_.clear();
    if (quitWhileStarting_) {
        // The game ends from the splash: no main screen is shown for it.
        starting_ = false;
        return;
    }
    StartupTrace("the resources loaded behind the splash are in");
    // With a splash on the stack, it is closed and shown again with "LoadComplete" set; without
    // one the main screen follows at once.
    const Ref<IGameScreenSlave> splash =
        splashName_.empty() ? nullptr : stack_->GetItem(Variant(splashName_));
    if (!splash) {
        SplashFinished();
    } else {
        CloseGameScreen(splash, nullptr);
        const Ref<IParamCollection> params =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        params->SetValue("LoadComplete", Variant(true));
        ShowGameScreen(splashName_, params);
    }
    // From here notices may show, and QueryQuit asks its question instead of quitting at once.
    starting_ = false;
}

std::vector<std::string> TGame::AsynchResourceNames() {
    std::vector<std::string> names;
    if (!engine_) return names;
    // Names are compared in ASCII lower case and the first spelling is kept: "Music" then "music"
    // lists only "Music".
    std::set<std::string> seen;  // the engine's names ignore ASCII case
    resourceFiles_->ForEachItem([&](const Ref<IResourceFile>& file) {
        if (file->GetLoadMode() != kResourceFileAsynch) return;
        try {
            const std::string text = engine_->ReadTextFile(file->GetFileName(), GetDataFileKey());
            // A file that cannot be read, or has no "content" node, adds no names.
            const Ref<IHierStorage> root = text.empty() ? nullptr : LoadStorageFromXML(text);
            const Ref<IHierStorage> content = root ? root->GetChild("content", 0) : nullptr;
            if (!content) return;
            const int32_t count = content->GetChildCount("resource");
            for (int32_t i = 0; i < count; ++i) {
                const std::string name = ReadString(content->GetChild("resource", i), "name", "");
                std::string key = name;
                // The cast to unsigned char keeps bytes above 127 valid for std::tolower.
                for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (seen.insert(key).second) names.push_back(name);
            }
        } catch (const std::exception&) {
            // The load itself reports a list it cannot read.
        }
    });
    return names;
}

void TGame::ReportLoadProgress() {
    // Progress is reported only while a load lists names and the splash screen implements
    // ILoadProgress.
    if (loadNames_.empty() || !engine_ || splashName_.empty()) return;
    const Ref<ILoadProgress> splash =
        Query<ILoadProgress>(stack_->GetItem(Variant(splashName_)));
    if (!splash) return;
    // A name counts as done once the engine can find its resource: 4 of 10 loaded reports (4, 10).
    int32_t done = 0;
    for (const std::string& name : loadNames_) {
        if (engine_->GetResource(name)) ++done;
    }
    splash->SetLoadProgress(done, static_cast<int32_t>(loadNames_.size()));
}

void TGame::SplashFinished() {
    const Ref<TGame> self(this);
    if (!splashName_.empty()) {
        if (const Ref<IGameScreenSlave> splash = stack_->GetItem(Variant(splashName_))) {
            CloseGameScreen(splash, nullptr);
        }
    }
    // The trace notes are written only when the main screen was in fact shown.
    if (!mainName_.empty() && ShowGameScreen(mainName_, nullptr) && StartupTraceOn()) {
        StartupTrace("the main screen is shown");
        StartupTraceAtPresent("the main screen is presented", true);
    }
}

// ---------------------------------------------------------------------------
// Input

bool TGame::MouseEvent(int32_t code, int32_t x, int32_t y, int32_t buttons) {
    const Ref<TGame> self(this);
    bool handled = false;
    if (const Ref<IGameScreenSlave> top = GetTopScreen()) {
        // The input log notes which screen got the event and, when the screen took it, which
        // widget did.
        if (InputLogOn()) InputLogNoteScreen(top->GetName());
        handled = top->MouseEvent(code, x, y, buttons);
        // Taken, but by no widget: the screen acted on it itself.
        if (handled && InputLogOn() && !InputLogHasTaker()) InputLogNoteTaker("(screen)");
    }
    if (handled && IsButtonDown(code)) {
        // Only a press the top screen took restarts the cursor's animation.
        if (const Ref<IWidget> widget = CursorWidget()) widget->Restart();
    }
    return handled;
}

bool TGame::KeyEvent(int32_t kind, uint8_t character, uint32_t modifiers) {
    const Ref<TGame> self(this);
    bool handled = false;
    if (const Ref<IGameScreenSlave> top = GetTopScreen()) {
        if (InputLogOn()) InputLogNoteScreen(top->GetName());
        // The screen sees every key first; the Command toggles below still run even when the
        // screen took the key.
        handled = top->KeyEvent(kind, character, int32_t(modifiers));
        if (handled && InputLogOn() && !InputLogHasTaker()) InputLogNoteTaker("(screen)");
    }
    const uint8_t lower = uint8_t(std::tolower(character));
    if (kind != kKeyDown) {
        // Releasing the held toggle key lets its next press flip the setting again.
        if (lower == heldToggleKey_) heldToggleKey_ = 0;
        return handled;
    }
    // A Command toggle key answers true even on a repeat that flips nothing, so the key counts as
    // taken.
    if (!(modifiers & kCommandKey)) return handled;
    const char* setting = ToggledSetting(character);
    if (!setting) return handled;
    // A held key repeats its key-down; the setting flips once per press.
    if (lower != heldToggleKey_) {
        heldToggleKey_ = lower;
        const std::string current = engine_ ? engine_->GetOption(setting) : std::string();
        // Only "yes", in any case, counts as on; anything else, an empty answer when there is no
        // engine included, writes "yes".
        const bool on = current.size() == 3 && std::tolower(current[0]) == 'y' &&
                        std::tolower(current[1]) == 'e' && std::tolower(current[2]) == 's';
        SetOption(setting, on ? "no" : "yes");
    }
    return true;
}

void TGame::SetActive(bool active) {
    const Ref<TGame> self(this);
    // A key released while the game was away sends no release.
    if (!active) heldToggleKey_ = 0;
    // Every stacked screen hears of the change, covered ones included.
    stack_->ForEachItem(
        [active](const Ref<IGameScreenSlave>& screen) { screen->SetActive(active); });
}

bool TGame::QueryQuit() {
    // Nothing is in play while the game starts: it ends without a question,
    // and a load in progress stops at its next resource.
    if (starting_) {
        // QueryQuit answers true; StartUp sees the flag, skips the rest of the load and shows no
        // main screen.
        quitWhileStarting_ = true;
        return true;
    }
    // The close query is shown only when it is defined and not already open; the player's answer
    // decides, so false is answered. While it is open, a second request quits.
    if (!closeQueryName_.empty() && !stack_->Exists(closeQueryName_) &&
        screens_->Exists(closeQueryName_)) {
        ShowGameScreen(closeQueryName_, nullptr);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Options

bool TGame::IsGlobalOption(const std::string& name) {
    // The name must appear whole between two ';' in the list, so "FPS" does not match ";ShowFPS;".
    return GetGlobalOptionsList().find(";" + name + ";") != std::string::npos;
}

bool TGame::LoadGlobalOption(const std::string& name) {
    if (!options_ || !engine_) return false;
    std::string text;
    // An empty stored text counts as no stored value, and the defined value stays.
    if (!ReadGlobalOption(name, text) || text.empty()) return false;
    options_->SetValue(name, Variant(text));
    return true;
}

namespace {

// An option's value as the store keeps it; false when it has no text form.
bool OptionText(IParam& option, std::string& text) {
    try {
        // An option whose value has no text form throws here; it is neither saved nor listed as
        // missing.
        text = option.GetValue().ToString();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool TGame::SaveGlobalOption(const std::string& name) {
    if (!options_ || !engine_) return false;
    const Ref<IParam> option = options_->GetParam(Variant(name));
    std::string text;
    // False when there is no such option, its value has no text form, or the write fails.
    return option && OptionText(*option, text) && WriteGlobalOption(name, text);
}

void TGame::LoadGlobalOptions() {
    if (!options_) return;
    const Ref<IParamCollection> options = options_;
    const int32_t count = options->GetCount();
    // The options the store lacks (all of them on a first start) are written
    // in one save.
    std::vector<std::pair<std::string, std::string>> missing;
    // Only global options are read from the store; each one it lacks, all of them on a first
    // start, is written back with its defined value in one WriteGlobalOptions call.
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IParam> option = options->GetParam(Variant(i));
        if (!option || !IsGlobalOption(option->GetName())) continue;
        std::string text;
        if (!LoadGlobalOption(option->GetName()) && OptionText(*option, text)) {
            missing.emplace_back(option->GetName(), std::move(text));
        }
    }
    if (!missing.empty() && engine_) WriteGlobalOptions(missing);
}

void TGame::ApplyOptionsToEngine() {
    if (!options_) return;
    const Ref<IParamCollection> options = options_;
    const int32_t count = options->GetCount();
    // Every option is offered to the engine, global or not; SetEngineOption drops those the engine
    // does not have.
    for (int32_t i = 0; i < count; ++i) {
        if (const Ref<IParam> option = options->GetParam(Variant(i))) {
            SetEngineOption(option->GetName(), option->GetValue());
        }
    }
}

bool TGame::SetEngineOption(const std::string& name, const Variant& value) {
    if (!options_ || !engine_) return false;
    try {
        // The engine answers an empty text for a setting it does not have.
        const std::string current = engine_->GetOption(name);
        // The engine's text and the new value are compared as variants; an equal value answers
        // false and the engine is not written.
        if (current.empty() || Variant(current) == value) return false;
        engine_->SetOption(name, value);
        // True only when the engine had the setting and it was changed; any exception on the way
        // answers false.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TGame::SetOption(const std::string& name, const std::string& value) {
    if (!options_ || !engine_) return;
    const Ref<TGame> self(this);
    // The value is stored, saved when global, and the engine applies its settings only when its
    // own value changed.
    options_->SetValue(name, Variant(value));
    if (IsGlobalOption(name)) SaveGlobalOption(name);
    if (SetEngineOption(name, Variant(value))) engine_->ApplySettings();
}

void TGame::SetOptionValue(const std::string& name, const Variant& value) {
    if (!options_ || !engine_) return;
    // Unlike SetOption, the value is neither saved to the store nor followed by ApplySettings.
    options_->SetValue(name, value);
    SetEngineOption(name, value);
}

Variant TGame::GetOption(const std::string& name) {
    // Null when there are no options or no option by that name.
    if (!options_) return Variant::Null();
    return options_->GetValue(name, Variant::Null());
}

// ---------------------------------------------------------------------------
// The cursor widgets' owner

Ref<IWidget> TGame::CreateFactoryWidget(const std::string& factoryName,
                                        const Ref<IParamCollection>& params) {
    (void)factoryName;
    (void)params;
    // As the owner of the cursor widgets, the game creates no widgets and finds none.
    return nullptr;
}

Ref<IWidget> TGame::FindWidget(std::string_view path) {
    (void)path;
    return nullptr;
}

void TGame::InvalidateRect(const TRect& rect) {
    // Areas the cursor widgets mark go straight to the engine; without an engine they are dropped.
    if (engine_) engine_->InvalidateRect(rect.left, rect.top, rect.right, rect.bottom);
}

// ---------------------------------------------------------------------------

void RegisterGameShellClasses() {
    // The names under which definitions create these classes.
    RegisterObjectClass(ClassOf<TGame>(), "Game");
    RegisterObjectClass(ClassOf<TGameScreen>(), "GameScreen");
    RegisterObjectClass(ClassOf<TResourceFile>(), "ResourceFile");
}
