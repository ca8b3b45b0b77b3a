// Resting: a tree with nothing to do is passed over by the frame's walks,
// reports nothing, keeps its ages exact, and every way a widget can get work
// again brings it back in the very next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/storage/XMLStorage.h"
#include "tests/support/AllocationCount.h"
#include "tests/widgets/WidgetTestClasses.h"

namespace widgettest {
namespace {

using Rects = std::vector<TRect>;
using Names = std::vector<std::string>;

// A leaf that rests whenever a plain widget may, and counts its steps.
class TRestingLeaf : public TSingleWidget {
public:
    bool Rests() override { return RestsPlainly(); }
    void DoUpdate(int32_t elapsedMs) override {
        TSingleWidget::DoUpdate(elapsedMs);
        ++steps;
    }
    int steps = 0;
};

Ref<TRestingLeaf> RestingLeaf(const std::string& name, double left, bool visible, int32_t z = 0) {
    Ref<TRestingLeaf> leaf = CreateObject<TRestingLeaf>();
    leaf->SetName(name);
    leaf->SetLeft(left);
    leaf->SetWidth(10);
    leaf->SetHeight(10);
    leaf->SetVisible(visible);
    leaf->SetZ(z);
    return leaf;
}

Rects Sorted(Rects rects) {
    std::sort(rects.begin(), rects.end(), [](const TRect& x, const TRect& y) {
        return std::tie(x.left, x.top, x.right, x.bottom) <
               std::tie(y.left, y.top, y.right, y.bottom);
    });
    return rects;
}

Names NamesOf(IWidgetCollection& list) {
    Names names;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetWidgetByIndex(i)->GetName());
    return names;
}

// A root (held by the owner, as a screen holds its window) with a group "g"
// at (100, 50) holding the leaves "a" (0, 0), "b" (20, 0) and an invisible
// "hidden" (40, 0), each 10 × 10. Every frame steps 10 ms.
struct TTree {
    TTree() {
        root->SetVisible(true);
        g->SetName("g");
        g->SetVisible(true);
        g->SetLeft(100);
        g->SetTop(50);
        g->GetChildren()->AddWidget(a);
        g->GetChildren()->AddWidget(b);
        g->GetChildren()->AddWidget(hidden);
        root->GetChildren()->AddWidget(g);
        root->Attach(owner.get());
    }
    ~TTree() { root->Detach(); }
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    void Frame() {
        root->Update(10);
        root->CollectDirtyRects(false, false);
        ++frames;
    }
    // The first frames paint everything; then the tree sleeps.
    void Settle() {
        for (int i = 0; i < 3; ++i) Frame();
        owner->rects.clear();
    }
    int32_t Age() const { return 10 * frames; }

    Ref<TRecordingOwner> owner = MakeRef<TRecordingOwner>();
    Ref<TVisualGroupWidget> root = CreateObject<TVisualGroupWidget>();
    Ref<TVisualGroupWidget> g = CreateObject<TVisualGroupWidget>();
    Ref<TRestingLeaf> a = RestingLeaf("a", 0, true);
    Ref<TRestingLeaf> b = RestingLeaf("b", 20, true);
    Ref<TRestingLeaf> hidden = RestingLeaf("hidden", 40, false);
    int frames = 0;
};

const TRect kA{100, 50, 110, 60};
const TRect kB{120, 50, 130, 60};
const TRect kHidden{140, 50, 150, 60};
const TRect kG{100, 50, 130, 60};

TEST(Resting, AnIdleTreeSleepsReportsNothingAllocatesNothingAndKeepsItsAgesExact) {
    TTree tree;
    tree.Settle();
    for (IWidget* widget : {(IWidget*)tree.g.get(), (IWidget*)tree.a.get(), (IWidget*)tree.b.get(),
                            (IWidget*)tree.hidden.get()}) {
        EXPECT_TRUE(dynamic_cast<TAbstractWidget&>(*widget).GetAsleep()) << widget->GetName();
    }
    EXPECT_FALSE(tree.root->GetAsleep());  // held outside a list: always walked
    const int steps = tree.a->steps;

    long allocations = 0;
    {
        const TAllocationCount count;
        for (int i = 0; i < 50; ++i) tree.Frame();
        allocations = count.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(tree.owner->rects.empty());
    EXPECT_EQ(tree.a->steps, steps);  // passed over
    EXPECT_FALSE(tree.a->GetUpdated());

    // The skipped frames count, read either way, and reading wakes nothing.
    EXPECT_EQ(tree.a->GetCurrentTime(), tree.Age());
    EXPECT_EQ(tree.hidden->GetProperty("currenttime").ToInt(), tree.Age());
    EXPECT_EQ(tree.g->GetCurrentTime(), tree.Age());
    EXPECT_EQ(tree.root->GetCurrentTime(), tree.Age());
    EXPECT_TRUE(tree.a->GetAsleep());
    EXPECT_TRUE(tree.g->GetAsleep());
    // Read again after more frames, by a path through the sleeping group.
    tree.Frame();
    tree.Frame();
    EXPECT_EQ(tree.root->GetProperty("g/b/currenttime").ToInt(), tree.Age());
    EXPECT_EQ(tree.b->GetCurrentTime(), tree.Age());

    // A paused leaf does not age while it sleeps; its sleeping siblings do.
    tree.b->Pause();
    const int32_t pausedAt = tree.b->GetCurrentTime();
    for (int i = 0; i < 5; ++i) tree.Frame();
    EXPECT_TRUE(tree.b->GetAsleep());
    EXPECT_EQ(tree.b->GetCurrentTime(), pausedAt);
    EXPECT_EQ(tree.a->GetCurrentTime(), tree.Age());
    tree.b->Resume();
    tree.Frame();
    EXPECT_EQ(tree.b->GetCurrentTime(), pausedAt + 10);
    EXPECT_TRUE(tree.owner->rects.empty());
}

// Each way a sleeping widget gets work again, and what the next frame must
// do: the rectangles reported (in any order) and the leaf a's age.
struct TWakeCase {
    const char* name;
    std::function<void(TTree&)> act;
    Rects rects;
    // The age of a after the frame; unset: every frame counted.
    std::function<std::optional<int32_t>(TTree&)> age;
    // Anything else to check after the frame.
    std::function<void(TTree&)> check;
};

TEST(Resting, EveryWayOfGettingWorkWakesTheWidgetForTheNextFrame) {
    const auto noAge = [](TTree&) -> std::optional<int32_t> { return std::nullopt; };
    int32_t saved = 0;
    const TWakeCase cases[] = {
        {"move", [](TTree& t) { t.a->SetLeft(5); }, {kA, {105, 50, 115, 60}}, {}, {}},
        {"moved flag", [](TTree& t) { t.a->SetMoved(true); }, {kA, kA}, {}, {}},
        {"change", [](TTree& t) { t.a->SetChanged(true); }, {kA}, {}, {}},
        {"invalidate", [](TTree& t) { t.a->Invalidate(); }, {kA}, {}, {}},
        {"transparency", [](TTree& t) { t.a->SetTransparentLevel(100); }, {kA}, {}, {}},
        {"hide", [](TTree& t) { t.a->SetVisible(false); }, {kA}, {}, {}},
        {"show", [](TTree& t) { t.hidden->SetVisible(true); }, {kHidden}, {}, {}},
        {"show and run", [](TTree& t) { t.hidden->SetActive(true); }, {kHidden}, {}, {}},
        {"property",
         [](TTree& t) { t.a->SetProperty("width", Variant(20)); },
         {kA, {100, 50, 120, 60}},
         {},
         {}},
        {"z",
         [](TTree& t) { t.a->SetZ(5); },
         {kA},
         {},
         [](TTree& t) {
             EXPECT_EQ(NamesOf(*t.g->GetChildren()), (Names{"b", "hidden", "a"}));
         }},
        {"dead",
         [](TTree& t) { t.a->SetDead(true); },
         {kA},
         [](TTree& t) -> std::optional<int32_t> { return t.Age() - 10; },  // not stepped dead
         [](TTree& t) {
             EXPECT_EQ(t.g->GetChildren()->GetCount(), 2);
             EXPECT_EQ(t.a->GetOwner(), nullptr);
         }},
        {"child added",
         [](TTree& t) { t.g->GetChildren()->AddWidget(RestingLeaf("c", 60, true)); },
         {{160, 50, 170, 60}},
         {},
         [](TTree& t) {
             auto& c = dynamic_cast<TRestingLeaf&>(*t.g->GetChild(Variant("c")));
             EXPECT_EQ(c.steps, 1);
             EXPECT_EQ(c.GetCurrentTime(), 10);
         }},
        {"child removed", [](TTree& t) { t.g->GetChildren()->Delete(Variant("b")); }, {kB}, {}, {}},
        {"group moved",
         [](TTree& t) { t.g->SetLeft(200); },
         {kA, {200, 50, 210, 60}, kB, {220, 50, 230, 60}, kG, {200, 50, 230, 60}},
         {},
         {}},
        {"group hidden", [](TTree& t) { t.g->SetVisible(false); }, {kA, kB, kG}, {}, {}},
        {"group invalidated", [](TTree& t) { t.g->Invalidate(); }, {kA, kB, kG}, {}, {}},
        {"age set",
         [](TTree& t) { t.a->SetProperty("currenttime", Variant(5)); },
         {kA},
         [](TTree&) -> std::optional<int32_t> { return 15; },
         {}},
        {"time rate",
         [](TTree& t) { t.a->SetProperty("time_rate", Variant(0.5)); },
         {},
         [](TTree& t) -> std::optional<int32_t> { return t.Age() - 5; },
         [](TTree& t) { EXPECT_FALSE(t.a->GetAsleep()); }},
        {"lifetime",
         [&saved](TTree& t) {
             saved = t.a->GetCurrentTime();
             t.a->SetProperty("timetolive", Variant(saved + 10));
         },
         {kA},
         noAge,
         [&saved](TTree& t) {
             EXPECT_EQ(t.a->GetCurrentTime(), saved + 10);
             EXPECT_TRUE(t.a->GetDead());
             EXPECT_EQ(t.g->GetChildren()->GetCount(), 2);
         }},
        {"restart",
         [&saved](TTree& t) {
             saved = t.a->steps;
             t.a->Restart();
         },
         {},
         // The restart's own step stands for the frame's, as it always has.
         [](TTree&) -> std::optional<int32_t> { return 0; },
         [&saved](TTree& t) {
             EXPECT_EQ(t.a->steps, saved + 1);
             t.Frame();
             EXPECT_EQ(t.a->GetCurrentTime(), 10);
         }},
        {"resume",
         [&saved](TTree& t) {
             t.a->Pause();
             saved = t.a->GetCurrentTime();
             t.Frame();
             t.Frame();
             EXPECT_TRUE(t.a->GetAsleep());
             t.owner->rects.clear();
             t.a->Resume();
         },
         {},
         [&saved](TTree&) -> std::optional<int32_t> { return saved + 10; },
         {}},
        {"age read",
         [](TTree& t) {
             EXPECT_EQ(t.a->GetCurrentTime(), t.Age());
             EXPECT_EQ(t.a->GetProperty("currenttime").ToInt(), t.Age());
         },
         {},
         {},
         [](TTree& t) { EXPECT_TRUE(t.a->GetAsleep()); }},
        {"function object",
         [&saved](TTree& t) {
             saved = t.a->steps;
             t.a->LoadFrom(LoadStorageFromXML(
                 R"(<widget name="a" visible="yes" width="10" height="10">
                      <function_widget type="test_function" outputs="anchor_left" offset="30"/>
                    </widget>)"));
             // Attached again, the function gets its parameters and steps once.
             t.a->Detach();
             t.a->Attach(t.g.get());
         },
         {kA, {130, 50, 140, 60}},
         [](TTree&) -> std::optional<int32_t> { return 10; },  // loading resets the age
         [&saved](TTree& t) {
             EXPECT_EQ(t.a->steps, saved + 1);
             EXPECT_EQ(t.a->GetLeft(), 30.0);
             EXPECT_EQ(t.owner->rects.size(), 2u);
             t.Frame();
             EXPECT_FALSE(t.a->GetAsleep());  // a function steps every frame
         }},
    };
    for (const TWakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTree tree;
        tree.Settle();
        ASSERT_TRUE(tree.a->GetAsleep());
        ASSERT_TRUE(tree.g->GetAsleep());
        // Some frames skipped before the change.
        for (int i = 0; i < 4; ++i) tree.Frame();
        c.act(tree);
        tree.Frame();
        EXPECT_EQ(Sorted(tree.owner->rects), Sorted(c.rects));
        const std::optional<int32_t> age = c.age ? c.age(tree) : std::optional(tree.Age());
        if (age) {
            EXPECT_EQ(tree.a->GetCurrentTime(), *age);
        }
        if (c.check) c.check(tree);
        // The other leaves kept their ages all along.
        if (tree.b->GetOwner()) {
            EXPECT_EQ(tree.b->GetCurrentTime(), tree.Age());
        }
        EXPECT_EQ(tree.hidden->GetCurrentTime(), tree.Age());
    }
}

// A widget that never rests changes its sleeping siblings while the update
// walk runs: one the walk went past, one it has yet to reach; then it
// removes one, kills one and adds one.
TEST(Resting, SiblingsChangedDuringTheUpdateWalkAreSteppedOnceAndAgeExactly) {
    TTree tree;
    const Ref<TRestingLeaf> before = RestingLeaf("before", 60, true, -1);
    const Ref<TRestingLeaf> after = RestingLeaf("after", 80, true, 1);
    const Ref<TTestWidget> busy = CreateObject<TTestWidget>();
    busy->SetName("busy");
    tree.g->GetChildren()->AddWidget(before);
    tree.g->GetChildren()->AddWidget(busy);
    tree.g->GetChildren()->AddWidget(after);
    tree.Settle();
    tree.Frame();
    ASSERT_TRUE(before->GetAsleep());
    ASSERT_TRUE(after->GetAsleep());
    ASSERT_FALSE(busy->GetAsleep());
    ASSERT_FALSE(tree.g->GetAsleep());  // busy keeps its group awake

    const int beforeSteps = before->steps;
    const int afterSteps = after->steps;
    busy->onUpdate = [&](TTestWidget&) {
        before->SetChanged(true);
        after->SetChanged(true);
    };
    tree.Frame();
    EXPECT_EQ(Sorted(tree.owner->rects), Sorted({{160, 50, 170, 60}, {180, 50, 190, 60}}));
    EXPECT_EQ(before->steps, beforeSteps);    // passed this frame: counts as stepped
    EXPECT_EQ(after->steps, afterSteps + 1);  // stepped when the walk reached it
    EXPECT_EQ(before->GetCurrentTime(), tree.Age());
    EXPECT_EQ(after->GetCurrentTime(), tree.Age());

    // Let them sleep again, then change the list itself during the walk.
    busy->onUpdate = nullptr;
    tree.Frame();
    tree.Frame();
    ASSERT_TRUE(before->GetAsleep());
    ASSERT_TRUE(after->GetAsleep());
    Ref<TRestingLeaf> added;
    busy->onUpdate = [&](TTestWidget& self) {
        self.onUpdate = nullptr;
        tree.g->GetChildren()->Delete(Variant("after"));
        before->SetDead(true);
        added = RestingLeaf("added", 100, true, 2);
        tree.g->GetChildren()->AddWidget(added);
    };
    tree.Frame();
    // Removed before the walk reached it: its age stops short of this frame.
    EXPECT_EQ(after->GetOwner(), nullptr);
    EXPECT_EQ(after->GetCurrentTime(), tree.Age() - 10);
    EXPECT_EQ(before->GetOwner(), nullptr);
    EXPECT_EQ(before->GetCurrentTime(), tree.Age());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->steps, 1);
    EXPECT_EQ(added->GetCurrentTime(), 10);
    EXPECT_EQ(NamesOf(*tree.g->GetChildren()), (Names{"a", "b", "hidden", "busy", "added"}));
}

// The children of a hidden group are stepped once more and then stand
// still, since no end-of-frame pass clears their updated marks; sleeping
// ones keep the same age as the others.
TEST(Resting, TheChildrenOfAHiddenGroupStopAgingTogether) {
    TTree tree;
    tree.Settle();
    tree.Frame();
    tree.g->SetVisible(false);
    tree.Frame();
    tree.Frame();
    const int32_t frozen = tree.Age();
    EXPECT_TRUE(tree.hidden->GetAsleep());
    for (int i = 0; i < 3; ++i) tree.Frame();
    EXPECT_EQ(tree.a->GetCurrentTime(), frozen);
    EXPECT_EQ(tree.hidden->GetCurrentTime(), frozen);
    EXPECT_EQ(tree.g->GetCurrentTime(), tree.Age());

    // So too when the hidden group sleeps, its children all asleep.
    TTree quiet;
    quiet.g->GetChildren()->Delete(Variant("a"));
    quiet.g->GetChildren()->Delete(Variant("b"));
    quiet.Settle();
    quiet.g->SetVisible(false);
    quiet.Frame();
    quiet.Frame();
    const int32_t stopped = quiet.Age();
    for (int i = 0; i < 3; ++i) quiet.Frame();
    EXPECT_TRUE(quiet.g->GetAsleep());
    EXPECT_EQ(quiet.hidden->GetCurrentTime(), stopped);
    EXPECT_EQ(quiet.g->GetCurrentTime(), quiet.Age());
}

// Only the plain group rests: a class built on it may have work each frame.
TEST(Resting, GroupsBuiltOnThePlainGroupNeverRest) {
    class TBusyGroup : public TVisualGroupWidget {};
    TTree tree;
    const Ref<TBusyGroup> busy = CreateObject<TBusyGroup>();
    busy->SetVisible(true);
    tree.root->GetChildren()->AddWidget(busy);
    tree.Settle();
    tree.Frame();
    EXPECT_TRUE(tree.g->GetAsleep());
    EXPECT_FALSE(busy->GetAsleep());
}

}  // namespace
}  // namespace widgettest
