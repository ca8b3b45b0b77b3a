/*
 * Drives the headless platform's Tick and Run by injecting SDL events and recording, through a
 * client, what reaches the engine. A Tick returns Event when it delivers one pending SDL event
 * that the engine sees. With nothing pending it runs a frame and returns Frame, and after QuitLoop
 * it returns Quitting. Mouse moves never take a tick: they are coalesced, and the latest is
 * delivered before whatever does. The client's hooks let a test call Tick again from inside an
 * event or a frame. The last tests check the platform's records of displays, titles, cursor calls,
 * URLs and presented frames, and its simulated failures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/HeadlessPlatform.h"

namespace {

// Writes down every event and frame the platform hands over.
struct TRecorder final : IPlatformClient {
    // Each entry is one callback, in order: "mouse code x,y bbuttons", "key kind character", a
    // single word for the other kinds, or "frame".
    std::vector<std::string> log;
    // The hooks run after the entry is logged, so a Tick re-entered from a hook logs its entries
    // after the one that triggered it.
    std::function<void(const TPlatformEvent&)> onEvent;
    std::function<void()> onFrame;

    void OnPlatformEvent(const TPlatformEvent& e) override {
        switch (e.kind) {
            case TPlatformEventKind::Mouse:
                log.push_back("mouse " + std::to_string(e.code) + " " + std::to_string(e.x) + "," +
                              std::to_string(e.y) + " b" + std::to_string(e.buttons));
                break;
            case TPlatformEventKind::Key:
                log.push_back("key " + std::to_string(e.keyKind) + " " +
                              std::to_string(e.character));
                break;
            case TPlatformEventKind::Activate:
                log.push_back("activate");
                break;
            case TPlatformEventKind::Deactivate:
                log.push_back("deactivate");
                break;
            case TPlatformEventKind::CloseRequest:
                log.push_back("close");
                break;
            case TPlatformEventKind::QuitRequest:
                log.push_back("quit");
                break;
        }
        if (onEvent) onEvent(e);
    }
    void OnPlatformFrame() override {
        log.push_back("frame");
        if (onFrame) onFrame();
    }
};

class HeadlessTick : public ::testing::Test {
protected:
    void SetUp() override {
        platform.SetClient(&client);
        // An ASSERT inside SetUp stops the test before its body runs if the display cannot be
        // made.
        ASSERT_TRUE(platform.CreateDisplay({640, 480, false}));
    }
    THeadlessPlatform platform;
    TRecorder client;
};

using Log = std::vector<std::string>;

TEST_F(HeadlessTick, APendingEventTakesTheTickInsteadOfAFrame) {
    // Four SDL events follow: left press, A pressed with the text it typed, A released, left
    // released.
    platform.InjectMouseButton(SDL_BUTTON_LEFT, true, 10, 20);
    platform.InjectKey(SDL_SCANCODE_A, SDLK_a, true, 0, "a");
    platform.InjectKey(SDL_SCANCODE_A, SDLK_a, false);
    platform.InjectMouseButton(SDL_BUTTON_LEFT, false, 10, 20);

    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);
    // The key press and its text are consumed together and logged as one key event of kind 1 with
    // character 97.
    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);  // the key and the text it typed
    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);  // the release: two calls, one tick
    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);
    // With the queue empty, the fifth tick runs a frame.
    EXPECT_EQ(platform.Tick(), TTickOutcome::Frame);
    EXPECT_EQ(client.log, (Log{"mouse 11 10,20 b0", "key 1 97", "key 2 97", "key 3 97",
                               "mouse 12 10,20 b0", "frame"}));
}

TEST_F(HeadlessTick, EventsTheEngineDoesNotSeeDoNotTakeTheTick) {
    // None of these three produce an engine event: exposing and moving have no translation, and
    // the zeroed wheel carries no notches. They are consumed without taking the tick, so the first
    // Tick is already a frame.
    platform.InjectWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    platform.InjectWindowEvent(SDL_WINDOWEVENT_MOVED);
    SDL_Event wheel{};
    wheel.wheel.type = SDL_MOUSEWHEEL;
    platform.Inject(wheel);
    EXPECT_EQ(platform.Tick(), TTickOutcome::Frame);
    EXPECT_EQ(platform.PendingEvents(), 0u);
    EXPECT_EQ(client.log, (Log{"frame"}));
}

TEST_F(HeadlessTick, AFloodOfMovesDoesNotStarveTheFrames) {
    for (int tick = 0; tick < 10; ++tick) {
        // Fifty moves per pass. For tick 3, x runs from 300 to 349 and y from 0 to 49, and all but
        // the 349,49 move are dropped.
        for (int i = 0; i < 50; ++i) platform.InjectMouseMove(tick * 100 + i, i);
        client.log.clear();
        // Moves never take the tick, so every pass still ends in a frame.
        EXPECT_EQ(platform.Tick(), TTickOutcome::Frame) << tick;
        // Only the latest move of the run reaches the engine, then the frame.
        EXPECT_EQ(client.log,
                  (Log{"mouse 10 " + std::to_string(tick * 100 + 49) + ",49 b0", "frame"}));
    }
}

TEST_F(HeadlessTick, MovesBeforeAPressAreDeliveredAndThePressTakesTheTick) {
    platform.InjectMouseMove(1, 1);
    platform.InjectMouseMove(2, 2);
    // Moves 1,1 and 2,2 coalesce. 2,2 is delivered just before the right press, which takes the
    // tick as code 17.
    platform.InjectMouseButton(SDL_BUTTON_RIGHT, true, 2, 2);
    // This move comes after the press, so it waits for the next tick. It goes out with the held
    // right button as 2, ahead of that tick's frame.
    platform.InjectMouseMove(3, 3);  // a drag: the right button is held
    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);
    EXPECT_EQ(platform.Tick(), TTickOutcome::Frame);
    EXPECT_EQ(client.log, (Log{"mouse 10 2,2 b0", "mouse 17 2,2 b0", "mouse 10 3,3 b2", "frame"}));
}

TEST_F(HeadlessTick, ATickReenteredFromAFrameRunsAnEventOrANestedFrame) {
    int depth = 0;
    std::vector<TTickOutcome> nested;
    client.onFrame = [&] {
        // The depth guard keeps the nested frame from re-entering again without end.
        if (depth > 0) return;
        ++depth;
        platform.InjectKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        nested.push_back(platform.Tick());  // takes the key
        nested.push_back(platform.Tick());  // nothing pending: a whole nested frame
        --depth;
        client.log.push_back("outer frame ends");
    };
    EXPECT_EQ(platform.Tick(), TTickOutcome::Frame);
    EXPECT_EQ(nested, (std::vector<TTickOutcome>{TTickOutcome::Event, TTickOutcome::Frame}));
    // The nested key and nested frame are logged inside the outer frame's callback, between its
    // "frame" entry and its closing entry.
    EXPECT_EQ(client.log, (Log{"frame", "key 1 27", "frame", "outer frame ends"}));
}

TEST_F(HeadlessTick, ATickReenteredFromAnEventTakesTheNextEvent) {
    platform.InjectMouseButton(SDL_BUTTON_LEFT, true, 0, 0);
    platform.InjectMouseButton(SDL_BUTTON_LEFT, false, 0, 0);
    bool nestedOnce = false;
    client.onEvent = [&](const TPlatformEvent&) {
        if (nestedOnce) return;
        nestedOnce = true;
        // The nested Tick delivers the release while the press is still being delivered. The outer
        // Tick then returns Event without running a frame.
        EXPECT_EQ(platform.Tick(), TTickOutcome::Event);
    };
    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);
    // Each event is logged once, so the nested tick took the release off the queue rather than
    // repeating the press.
    EXPECT_EQ(client.log, (Log{"mouse 11 0,0 b0", "mouse 12 0,0 b0"}));
}

TEST_F(HeadlessTick, ActivationPressesTheHeldButtonsAgain) {
    platform.InjectMouseButton(SDL_BUTTON_LEFT, true, 30, 40);
    platform.InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // Focus comes back while left is still held, so activation is followed by the left press again
    // at the held position.
    platform.InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    platform.InjectMouseButton(SDL_BUTTON_LEFT, false, 30, 40);
    // With the button up, this second activation presses nothing again.
    platform.InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Five SDL events give five Event ticks; each press repeated on activation goes out in the
    // same tick as that activation.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(platform.Tick(), TTickOutcome::Event) << i;
    EXPECT_EQ(client.log, (Log{"mouse 11 30,40 b0", "deactivate", "activate", "mouse 11 30,40 b0",
                               "mouse 12 30,40 b0", "activate"}));
}

TEST_F(HeadlessTick, EventsOfADestroyedWindowAreDropped) {
    // The focus loss and the move below are sent while the first window is open.
    platform.InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // addressed to window 1
    platform.InjectMouseMove(5, 5);
    // Re-creating the display replaces the window, and everything queued for the old one is
    // discarded.
    ASSERT_TRUE(platform.CreateDisplay({640, 480, true}));  // window 2
    platform.InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // The close of the new window takes the first tick, and the dropped move is not delivered
    // ahead of it.
    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);
    EXPECT_EQ(client.log, (Log{"close"}));
}

TEST_F(HeadlessTick, QuittingStopsTheTicks) {
    platform.InjectQuit();
    client.onEvent = [&](const TPlatformEvent& e) {
        // Agreeing to quit from inside the event marks the loop as quitting.
        if (e.kind == TPlatformEventKind::QuitRequest) platform.QuitLoop();
    };
    EXPECT_EQ(platform.Tick(), TTickOutcome::Event);
    platform.InjectMouseButton(SDL_BUTTON_LEFT, true, 0, 0);
    // After QuitLoop, Tick reports Quitting without consuming anything, so the press injected
    // afterwards stays queued.
    EXPECT_EQ(platform.Tick(), TTickOutcome::Quitting);
    EXPECT_TRUE(platform.QuitRequested());
    EXPECT_EQ(client.log, (Log{"quit"}));
    EXPECT_EQ(platform.PendingEvents(), 1u);
}

TEST_F(HeadlessTick, RunAsksAtEveryCloseAndQuitAndEndsOnlyWhenAllowed) {
    // The close box and the application's quit both reach the engine, which
    // refuses twice and then agrees.
    int asked = 0;
    // Only close and quit requests are counted, and the engine agrees on the third.
    client.onEvent = [&](const TPlatformEvent& e) {
        if (e.kind != TPlatformEventKind::CloseRequest && e.kind != TPlatformEventKind::QuitRequest)
            return;
        if (++asked == 3) platform.QuitLoop();
    };
    // The clock starts at 1000 ms, and each tick of Run(10) advances it by 10.
    platform.SetClock(1000);
    // The hook receives each tick's index before that tick runs, so an event injected here is what
    // that tick takes.
    platform.SetBeforeTick([&](uint64_t tick) {
        if (tick == 2) platform.InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
        if (tick == 4) platform.InjectQuit();
        if (tick == 6) platform.InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    });
    // Ticks 0, 1, 3 and 5 are frames; ticks 2 and 4 are refused requests. Tick 6's close is
    // accepted, so Run stops after 7 ticks with the clock at 1000 + 7 × 10 = 1070.
    platform.Run(10);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(platform.TicksRun(), 7u);
    EXPECT_EQ(platform.TickCountMs(), 1070u);
    EXPECT_EQ(client.log, (Log{"frame", "frame", "close", "frame", "quit", "frame", "close"}));
}

TEST_F(HeadlessTick, RunStopsAtItsTickLimit) {
    // Nothing is injected, so every tick is a frame and only the limit ends the loop: 25 ticks of
    // 10 ms from a clock at 0 give 250.
    platform.SetRunTickLimit(25);
    platform.Run(10);
    EXPECT_EQ(platform.TicksRun(), 25u);
    EXPECT_EQ(platform.TickCountMs(), 250u);
    EXPECT_EQ(client.log.size(), 25u);
}

TEST(HeadlessPlatform, RecordsDisplaysTitlesCursorAndUrls) {
    THeadlessPlatform platform;
    EXPECT_FALSE(platform.HasDisplay());
    EXPECT_TRUE(platform.CreateDisplay({640, 480, false}));
    EXPECT_EQ(platform.WindowTitle(), "ZentoGameEngineWindow");
    EXPECT_EQ(platform.WindowPosition(), (TPlatformPoint{192, 144}));  // centred
    // The line break and the stray byte are replaced in the stored title, which then carries over
    // to displays made later.
    platform.SetTitle("Quillmarch \xC3\xA9t\xC3\xA9\n\xFF");
    EXPECT_EQ(platform.WindowTitle(), "Quillmarch \xC3\xA9t\xC3\xA9 \xEF\xBF\xBD");
    platform.MoveWindow({50, 60});
    // The request to hide the cursor is kept across display changes.
    platform.SetSystemCursorVisible(false);

    EXPECT_TRUE(platform.CreateDisplay({800, 600, true}));
    EXPECT_FALSE(platform.SystemCursorShown());
    platform.SetSystemCursorVisible(true);
    EXPECT_FALSE(platform.SystemCursorShown());  // full screen hides it whatever is asked
    EXPECT_EQ(platform.WindowTitle(), "Quillmarch \xC3\xA9t\xC3\xA9 \xEF\xBF\xBD");

    EXPECT_TRUE(platform.CreateDisplay({640, 480, false}));
    EXPECT_EQ(platform.WindowPosition(), (TPlatformPoint{50, 60}));  // where it was left
    // Back in a window, the last request, visible, applies again.
    EXPECT_TRUE(platform.SystemCursorShown());
    platform.DestroyDisplay();

    EXPECT_EQ(platform.DisplaysCreated(),
              (std::vector<TDisplayMode>{{640, 480, false}, {800, 600, true}, {640, 480, false}}));
    // Each CreateDisplay after the first destroys the previous display, and DestroyDisplay adds
    // the third.
    EXPECT_EQ(platform.DisplaysDestroyed(), 3);
    // Only the two explicit visibility calls are recorded, not the hiding that full screen does.
    EXPECT_EQ(platform.CursorCalls(), (std::vector<bool>{false, true}));
    // One title was set explicitly; the default title and its carry-over to later displays do not
    // count as calls.
    EXPECT_EQ(platform.TitlesSet().size(), 1u);

    EXPECT_TRUE(platform.OpenURL("https://example.org/?a=1&b=2"));
    // A string that is not a URL is refused yet still recorded.
    EXPECT_FALSE(platform.OpenURL("--help"));
    // From here every OpenURL reports failure, and the record keeps all three attempts in order.
    platform.SetOpenUrlResult(false);
    EXPECT_FALSE(platform.OpenURL("https://example.org/"));
    EXPECT_EQ(platform.OpenedUrls(), (std::vector<std::string>{"https://example.org/?a=1&b=2",
                                                               "--help", "https://example.org/"}));
}

TEST(HeadlessPlatform, EveryPresentedFrameCanBeRead) {
    THeadlessPlatform platform;
    const uint32_t pixels[6] = {0xFF000001, 0xFF000002, 0xFF000003,
                                0xFF000004, 0xFF000005, 0x80FFFFFF};
    // Presenting without a display is ignored and not counted.
    platform.PresentPixels(pixels, 3, 2, true);  // no display: nothing presented
    EXPECT_EQ(platform.FramesPresented(), 0u);

    ASSERT_TRUE(platform.CreateDisplay({3, 2, false}));
    // Only the last two presented frames are kept, while the hook still sees every one.
    platform.SetFrameHistory(2);
    std::vector<uint32_t> seen;
    std::vector<bool> told;
    platform.SetPresentHook([&](const THeadlessPlatform::TFrame& f) {
        seen.push_back(f.pixels.back());
        told.push_back(f.changed);
    });
    for (uint32_t i = 0; i < 3; ++i) {
        platform.SetClock(i * 10);
        // Each pass presents one 1×1 frame taken from the next pixel, flagged unchanged only on
        // the second pass, with the clock value current when it was presented.
        platform.PresentPixels(pixels + i, 1, 1, i != 1);
        platform.SwapBuffers();
    }
    // The final 3×2 frame is presented without a swap, so swaps number one fewer than frames.
    platform.PresentPixels(pixels, 3, 2, true);
    EXPECT_EQ(platform.FramesPresented(), 4u);
    EXPECT_EQ(platform.Swaps(), 3u);
    ASSERT_EQ(platform.Frames().size(), 2u);
    EXPECT_EQ(platform.Frames()[0].pixels, (std::vector<uint32_t>{0xFF000003}));
    // The third 1×1 frame, presented at clock 20, is the older of the two kept.
    EXPECT_EQ(platform.Frames()[0].clock, 20u);
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, true}));
    const auto& last = platform.Frames().back();
    EXPECT_EQ(last.width, 3);
    // Pixel reads row by row: (0, 1) is index 0 + 1 × 3 = 3 of the array, and (2, 1) is index 5.
    EXPECT_EQ(last.Pixel(0, 1), 0xFF000004u);
    EXPECT_EQ(last.Pixel(2, 1), 0x80FFFFFFu);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0xFF000001, 0xFF000002, 0xFF000003, 0x80FFFFFF}));
    // x equal to the width is one past the last column.
    EXPECT_THROW(last.Pixel(3, 0), std::out_of_range);
}

TEST(HeadlessPlatform, SimulatedDisplayFailures) {
    THeadlessPlatform platform;
    // The first flag makes display creation fail; the second lets creation succeed but makes
    // presenting impossible.
    platform.SetDisplayFailure(true, false);
    EXPECT_FALSE(platform.CreateDisplay({640, 480, false}));
    EXPECT_FALSE(platform.HasDisplay());
    EXPECT_FALSE(platform.LastError().empty());

    platform.SetDisplayFailure(false, true);
    EXPECT_TRUE(platform.CreateDisplay({640, 480, false}));
    EXPECT_FALSE(platform.CanPresent());
    const uint32_t pixel = 0;
    // Frames sent to a display that cannot present are not counted.
    platform.PresentPixels(&pixel, 1, 1, true);
    EXPECT_EQ(platform.FramesPresented(), 0u);

    platform.SetDisplayFailure(false, false);
    // A zero width is refused even with no simulated failure.
    EXPECT_FALSE(platform.CreateDisplay({0, 480, false}));
}

}  // namespace
