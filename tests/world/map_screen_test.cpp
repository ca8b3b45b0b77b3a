#include <gtest/gtest.h>

#include <string>

#include "engine/surface/EngineSurface.h"
#include "tests/world/MapTestSupport.h"

namespace maptest {
namespace {

class MapScreenTest : public MapTest {
protected:
    // The screen told as a control named by senderPath would tell it.
    void Report(const std::string& senderPath, int32_t code,
                const Ref<IParamCollection>& params) const {
        // The sender is looked up as a widget by path, so a test can pretend an event came from
        // any widget, which the sender filtering test relies on.
        const Ref<IEventHandler> handler = Query<IEventHandler>(Harness().Screen("GS_Map"));
        handler->HandleEvent(Widget(senderPath), code, params);
    }
    void Close(const std::string& screen, const Ref<IParamCollection>& results = nullptr) {
        // An ASSERT inside this void helper ends only the helper on failure; the calling test goes
        // on with its next line.
        ASSERT_TRUE(Game().CloseGameScreen(Harness().Screen(screen), results));
    }
};

TEST_F(MapScreenTest, TheMapHelpOpensOnAProfilesFirstVisitOnly) {
    // With show_map "no" the map counts as a first visit: it opens the help above itself and
    // stores "yes", so the second showing below finds "yes" and opens no help.
    StartGame({}, {{"show_map", "no"}});
    ShowMap();
    EXPECT_EQ(Harness().StackNames(), "GS_Map GS_MapFirstTime");
    EXPECT_EQ(Text("show_map"), "yes");
    Close("GS_MapFirstTime");
    Close("GS_Map");
    ShowMap();
    EXPECT_EQ(Harness().StackNames(), "GS_Map");
}

TEST_F(MapScreenTest, EachArrivalSwitchesChangedLocationsAtOnce) {
    StartOnMap();
    Close("GS_Map");
    // Progress made elsewhere shows at the next arrival, without animation.
    Profile()->SetValue("location_state_a", Variant("completed"));
    // The state was changed while the map was closed, so on arrival a must read completed and b
    // available at once, with no scenario started and enter_to_map left at "no".
    ShowMap();
    EXPECT_EQ(States(), "completed available locked");
    EXPECT_EQ(ScenarioCount(), 0);
    EXPECT_EQ(Text("enter_to_map"), "no");
}

TEST_F(MapScreenTest, ArrivingWithAScrollShowsThePictureAndStartsTheScrollUp) {
    StartGame();
    const Ref<ISurface> picture = MakeRef<TSurface>();
    picture->SetSize(1024, 768);
    ASSERT_TRUE(Game().ShowGameScreen(
        "GS_Map", Params({{"surface", Variant(picture)}, {"show_scroll", Variant("yes")}})));
    const Ref<IWidget> surface = Widget("map_surface");
    EXPECT_TRUE(surface->GetVisible());
    EXPECT_EQ(surface->GetProperty("surface").ToInterface().get(),
              static_cast<IInterface*>(picture.get()));
    EXPECT_EQ(surface->GetProperty("shifttop").ToInt(), 0);
    EXPECT_EQ(surface->GetProperty("height").ToInt(), 768);
    EXPECT_DOUBLE_EQ(surface->GetTop(), 0.0);
    EXPECT_DOUBLE_EQ(Widget("scroll")->GetTop(), -200.0);  // its "start_y"
    EXPECT_TRUE(Scenario("scenario_scroll_up"));

    // Coming back from a scene hides the picture and puts the edge back.
    Harness().Step(1, 10);
    // One 10 ms frame and one 400 ms frame let the scroll-up run before a scene is opened and
    // closed over the map.
    Harness().Step(1, 400);
    ASSERT_TRUE(Game().ShowGameScreen("GS_Scene", nullptr));
    Close("GS_Scene");
    EXPECT_FALSE(surface->GetVisible());
    EXPECT_DOUBLE_EQ(Widget("scroll")->GetTop(), -200.0);
    EXPECT_EQ(surface->GetProperty("height").ToInt(), 768);
}

TEST_F(MapScreenTest, EnteringALocationOpensItsSceneAndItsMosaicUntilTheMosaicIsDone) {
    struct Case {
        const char* mosaicDone;  // empty: the key is absent
        const char* stack;
        const char* sceneScroll;  // what the scene reads when all is open
    };
    // Only "yes" keeps the mosaic shut; an absent key and "no" open it alike.
    for (const Case& c : {Case{"", "GS_Map GS_Scene GS_GameBigMosaic", "yes"},
                          Case{"no", "GS_Map GS_Scene GS_GameBigMosaic", "yes"},
                          Case{"yes", "GS_Map GS_Scene", "yes"}}) {
        SCOPED_TRACE(c.mosaicDone);
        StartOnMap();
        // An empty entry leaves the key unset, so the first case tests a profile that has never
        // stored it.
        if (*c.mosaicDone) Profile()->SetValue("big_mosaic_completed_a", Variant(c.mosaicDone));
        Report("map_control", kEventEnterLocation, Params({{"active_map_part", Variant("a")}}));
        EXPECT_EQ(Harness().StackNames(), c.stack);
        const bool mosaic = std::string(c.mosaicDone) != "yes";
        // The scene opened without a scroll when the mosaic opened above it.
        EXPECT_TRUE(gametest::JournalHas(
            std::string("show GS_Scene active_map_part=a,surface=<surface 1024x768>,show_scroll=") +
            (mosaic ? "no" : "yes")));
        // Comparing the bool with mosaic checks both ways: the mosaic line appears exactly when
        // the mosaic is expected.
        EXPECT_EQ(gametest::JournalHas("show GS_GameBigMosaic active_map_part=a,surface=<surface "
                                       "1024x768>,show_scroll=yes"),
                  mosaic);
        // Both got the same collection.
        const Ref<IParamCollection> scene = StandInScreen("GS_Scene").shownWith;
        // The scene's journal line says show_scroll=no when the mosaic opened, yet it reads "yes"
        // in every case: the mosaic's later show_scroll=yes lands in the collection both screens
        // share.
        EXPECT_EQ(scene->GetValue("show_scroll", Variant()).ToString(), c.sceneScroll);
        if (mosaic) {
            EXPECT_EQ(StandInScreen("GS_GameBigMosaic").shownWith.get(), scene.get());
        }
    }
}

TEST_F(MapScreenTest, TheSnapshotIsTheMapAsItIsDrawn) {
    StartOnMap({{"big_mosaic_completed_a", "yes"}});
    Report("map_control", kEventEnterLocation, Params({{"active_map_part", Variant("a")}}));
    const Ref<ISurface> snapshot = Query<ISurface>(
        StandInScreen("GS_Scene").shownWith->GetValue("surface", Variant()).ToInterface());
    ASSERT_TRUE(snapshot);
    uint32_t background = 0, location = 0;
    // The point at 120,120 lies on location a; both it and the background point must hold the same
    // value in the snapshot.
    snapshot->GetPixel(900, 700, background);
    snapshot->GetPixel(120, 120, location);
    EXPECT_EQ(background, 0xFF406080u);
    EXPECT_EQ(location, 0xFF406080u);
}

// Each entry draws the map into the one snapshot the screen keeps: what it
// held before is gone, and it is what a fresh picture of the map shows.
TEST_F(MapScreenTest, EachEntryDrawsTheMapAnewIntoTheSameSnapshot) {
    StartOnMap({{"big_mosaic_completed_a", "yes"}});
    const auto enter = [&] {
        Report("map_control", kEventEnterLocation, Params({{"active_map_part", Variant("a")}}));
        return Query<ISurface>(
            StandInScreen("GS_Scene").shownWith->GetValue("surface", Variant()).ToInterface());
    };
    const Ref<ISurface> first = enter();
    ASSERT_TRUE(first);
    // Every pixel of the first snapshot is overwritten, so any pixel the next entry fails to
    // redraw would differ from the fresh render below.
    for (int32_t y = 0; y < first->GetHeight(); ++y)
        for (int32_t x = 0; x < first->GetWidth(); ++x) first->GetScanLine(y)[x] = 0x7F00FF00u;
    Close("GS_Scene");
    const Ref<ISurface> second = enter();
    ASSERT_TRUE(second);
    EXPECT_EQ(second.get(), first.get()) << "a new 3 MB picture for each entry";

    const Ref<TSurface> fresh = MakeRef<TSurface>();
    fresh->SetSize(1024, 768);
    // The map is rendered into a separate surface of the same size; zero differing pixels means
    // the reused snapshot was fully redrawn.
    Harness().Screen("GS_Map")->Render(*fresh);
    ASSERT_EQ(second->GetWidth(), fresh->GetWidth());
    ASSERT_EQ(second->GetHeight(), fresh->GetHeight());
    size_t differing = 0;
    for (int32_t y = 0; y < fresh->GetHeight(); ++y)
        for (int32_t x = 0; x < fresh->GetWidth(); ++x)
            differing += second->GetScanLine(y)[x] != fresh->GetScanLine(y)[x];
    EXPECT_EQ(differing, 0u);
}

TEST_F(MapScreenTest, AnEnteringEventWithoutParametersStillOpensTheScene) {
    StartOnMap();
    // Without parameters the scene's show line has no active_map_part, and the mosaic still opens
    // because this profile lacks big_mosaic_completed_a.
    Report("map_control", kEventEnterLocation, nullptr);
    EXPECT_TRUE(gametest::JournalHas("show GS_Scene surface=<surface 1024x768>,show_scroll=no"));
    EXPECT_EQ(Harness().StackNames(), "GS_Map GS_Scene GS_GameBigMosaic");
}

TEST_F(MapScreenTest, OnlyTheMapControlsEventsAreActedOn) {
    StartOnMap();
    // The first two events come from the wrong sender, the third from the right one with a code
    // the map ignores; none may change the stack.
    Report("background", kEventEnterLocation, Params({{"active_map_part", Variant("a")}}));
    Report("background", kEventAllLocationsCompleted, nullptr);
    Report("map_control", 0x8003, Params({{"active_map_part", Variant("a")}}));
    EXPECT_EQ(Harness().StackNames(), "GS_Map");
    Report("map_control", kEventAllLocationsCompleted, nullptr);
    EXPECT_EQ(Harness().StackNames(), "GS_Map GS_Final");
    // "-" is the journal's text for null show parameters.
    EXPECT_TRUE(gametest::JournalHas("show GS_Final -"));
}

TEST_F(MapScreenTest, AClosingSceneHasChangedLocationsPlayTheirCompletion) {
    StartOnMap({{"big_mosaic_completed_a", "yes"}});
    Report("map_control", kEventEnterLocation, Params({{"active_map_part", Variant("a")}}));
    Profile()->SetValue("location_state_a", Variant("completed"));  // the scene completed a
    Close("GS_Scene");
    EXPECT_TRUE(Scenario("scenario_complete_a"));
    EXPECT_TRUE(Scenario("scenario_complete_b"));  // b opens with it
    // Scroll-up must not run on a return from the scene; the states keep their old values until
    // the next 10 ms frame.
    EXPECT_FALSE(Scenario("scenario_scroll_up"));
    EXPECT_EQ(States(), "available locked locked");
    Harness().Step(1, 10);
    EXPECT_EQ(States(), "completed available locked");
}

TEST_F(MapScreenTest, TheMosaicsResultGoesToTheControl) {
    StartOnMap();
    Report("map_control", kEventEnterLocation, Params({{"active_map_part", Variant("a")}}));
    // The mosaic closes onto the scene, not the map, so the map must not store the result.
    Close("GS_GameBigMosaic",
          Params({{"level_completed", Variant("yes")}, {"active_map_part", Variant("a")}}));
    // The scene was below it, so the scene is told; the map records it only
    // when the mosaic closes straight onto the map.
    EXPECT_EQ(Text("big_mosaic_completed_a"), "");
    Close("GS_Scene");
    // Opened straight over the map, this mosaic's result is stored by the map when it closes.
    ASSERT_TRUE(Game().ShowGameScreen("GS_GameBigMosaic", nullptr));
    Close("GS_GameBigMosaic",
          Params({{"level_completed", Variant("yes")}, {"active_map_part", Variant("a")}}));
    EXPECT_EQ(Text("big_mosaic_completed_a"), "yes");
}

TEST_F(MapScreenTest, WithoutAProfileNoHelpAndNoMosaicOpen) {
    StartGame();
    Game().GetUserProfiles()->SetCurrent("");
    // No profile is current from here on.
    ASSERT_FALSE(Game().GetUserProfiles()->GetCurrent());
    ShowMap();
    EXPECT_EQ(Harness().StackNames(), "GS_Map");
    EXPECT_EQ(States(), "locked locked locked");
    Report("map_control", kEventEnterLocation, Params({{"active_map_part", Variant("a")}}));
    // With no profile the help is skipped, every location reads locked, and entering opens the
    // scene without the mosaic.
    EXPECT_EQ(Harness().StackNames(), "GS_Map GS_Scene");
}

}  // namespace
}  // namespace maptest
