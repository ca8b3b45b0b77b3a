/*
 * Keeps a widget list's items and a parallel array of entries in step, and runs the per-frame work
 * over them. TSimpleWidgetCollection observes its own items: each add or removal arrives at
 * ItemAdded or ItemRemoved, which update the entries (the item, its IWidget and its
 * TAbstractWidget, cast once) and each concrete widget's list_ back-link. TWidgetCollection
 * attaches joining widgets to its owner, inserts them by z, and runs the frame in a fixed order:
 * UpdateAll steps the awake children, RemoveDead drops the dead, and CollectDirtyRects reports
 * rectangles and puts idle children to rest. Resting children are skipped by the walks;
 * elapsedSum_ keeps their age so that Rouse or CatchUpChild can add the skipped time later.
 */
#include "widgets/WidgetCollections.h"

#include <algorithm>
#include <limits>

#include "core/base/Log.h"
#include "widgets/WidgetClasses.h"

namespace {

// A child that keeps adding or moving widgets every time it is updated would
// make the update pass repeat for ever; this many passes end the frame.
constexpr int kMaxUpdatePasses = 64;

}  // namespace

// ---------------------------------------------------------------------------
// TSimpleWidgetCollection

TSimpleWidgetCollection::TSimpleWidgetCollection() {
    // The list observes itself, so every insertion and removal in Items(), whatever path caused
    // it, passes through ItemAdded and ItemRemoved.
    SetMembershipObserver(this);
    SetEmptyNamesRepeat(true);
}

TSimpleWidgetCollection::~TSimpleWidgetCollection() {
    // Called here, while this class's ItemRemoved still runs, so every child's list_ back-link is
    // cleared before the list is gone.
    CloseItems();
}

void TSimpleWidgetCollection::Create() {
    TTypedCollection::Create();
    SetNodeName("widgets");
    SetItemNodeName("widget");
}

// An unregistered type comes back null and is logged; a registered type that is not an IWidget is
// logged and dropped, so the result is a widget or null.
Ref<IInterface> TSimpleWidgetCollection::CreateItem(const Ref<IHierStorage>& node) {
    Ref<IInterface> item = TTypedCreationPersistItemCollection::CreateItem(node);
    if (!item) {
        Log("WIDGET", node->GetPath() + ": the type \"" + ReadString(node, "type", "") +
                          "\" is not registered; the widget is skipped");
    } else if (!Query<IWidget>(item)) {
        Log("WIDGET", node->GetPath() + ": the type \"" + ReadString(node, "type", "") +
                          "\" is no widget; it is skipped");
        return nullptr;
    }
    return item;
}

// An item that is not an IWidget queries to null, which AddWidget ignores.
void TSimpleWidgetCollection::AddItem(const Ref<IInterface>& item) {
    AddWidget(Query<IWidget>(item));
}

Ref<IWidget> TSimpleWidgetCollection::GetWidget(const Variant& key) {
    return Find(key);
}

Ref<IWidget> TSimpleWidgetCollection::GetWidgetByIndex(int32_t index) {
    return Ref<IWidget>(WidgetAtIndex(index));
}

Ref<IWidget> TSimpleWidgetCollection::GetWidgetByName(std::string_view name) {
    // A name that is not held gives a position outside the entries, and WidgetAtIndex answers null
    // for it.
    return Ref<IWidget>(WidgetAtIndex(Items().IndexOf(name)));
}

// Reads the cached entry rather than casting the item; the assertion checks that the entry still
// belongs to the item at the same position.
IWidget* TSimpleWidgetCollection::WidgetAtIndex(int32_t index) const {
    if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
    QM_ASSERT(entries_[size_t(index)].item == Items().GetDataAt(index),
              "A widget list's entries fell out of step with its items.");
    return entries_[size_t(index)].widget;
}

int32_t TSimpleWidgetCollection::IndexOfWidget(const IWidget* widget) const {
    if (!widget) return -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].widget == widget) return int32_t(i);
    }
    return -1;
}

// The widget joins under its own name; a refused join (see TakeIn) leaves it where it was.
void TSimpleWidgetCollection::AddWidget(const Ref<IWidget>& widget) {
    if (!widget) return;
    const std::string name = widget->GetName();
    if (TakeIn(widget, name)) Place(widget, name, -1);
}

void TSimpleWidgetCollection::AddWidgetAs(const Ref<IWidget>& widget, const std::string& name) {
    if (TakeIn(widget, name)) Place(widget, name, -1);
}

// Refuses a widget that is already in this list, and a non-empty name that is already used. Both
// checks come before the widget is taken out of its former list, so a refused widget stays there.
// Concrete widgets name their list through list_; other widgets can only be found in this one.
bool TSimpleWidgetCollection::TakeIn(const Ref<IWidget>& widget, std::string_view name) {
    if (!widget) return false;
    TSimpleWidgetCollection* former = nullptr;
    if (auto* concrete = dynamic_cast<TAbstractWidget*>(widget.get())) {
        former = concrete->list_;
    } else if (IndexOfWidget(widget.get()) >= 0) {
        former = this;
    }
    if (former == this) return false;
    if (!name.empty() && Items().Exists(name)) return false;
    if (former) {
        // A widget has one list: moving it takes it out of the first.
        const int32_t position = former->IndexOfWidget(widget.get());
        if (position >= 0) former->Delete(Variant(position));
    }
    return true;
}

// joinPosition_ tells ItemAdded where the item lands, so it skips its search; -1 means the end,
// which is GetCount().
void TSimpleWidgetCollection::Place(const Ref<IWidget>& widget, std::string_view name,
                                    int32_t position) {
    // Room first, so that ItemAdded never allocates.
    entries_.reserve(entries_.size() + 1);
    joinPosition_ = position < 0 ? GetCount() : position;
    InsertItem(Ref<IInterface>(widget), false, name, position);
    joinPosition_ = -1;
}

void TSimpleWidgetCollection::ItemAdded(TInterfaceCollection& collection,
                                        IInterface& item) noexcept {
    (void)collection;
    // Trusts the hint only when the item at that position really is this item; otherwise it
    // searches from the back, where appended items land.
    int32_t position = joinPosition_;
    if (position < 0 || Items().GetDataAt(position) != &item) {
        const int32_t count = Items().GetCount();
        for (position = count - 1; position >= 0; --position) {
            if (Items().GetDataAt(position) == &item) break;
        }
    }
    auto* widget = dynamic_cast<IWidget*>(&item);
    auto* concrete = dynamic_cast<TAbstractWidget*>(&item);
    // Both casts are stored once here, so the per-frame walks never need dynamic_cast. Widgets
    // that are not TAbstractWidget are counted in foreignWidgets_.
    entries_.insert(entries_.begin() + position, TEntry{&item, widget, concrete});
    if (concrete) {
        QM_ASSERT(!concrete->list_ || concrete->list_ == this,
                  "A widget joined a second child list; widgets join lists through AddWidget, "
                  "which takes them out of the first.");
        concrete->list_ = this;
    } else {
        ++foreignWidgets_;
    }
    if (widget) WidgetJoined(*widget);
}

void TSimpleWidgetCollection::ItemRemoved(TInterfaceCollection& collection,
                                          IInterface& item) noexcept {
    (void)collection;
    auto* concrete = dynamic_cast<TAbstractWidget*>(&item);
    // A sleeping widget's age is counted by this list: it catches up first.
    if (concrete && concrete->list_ == this) concrete->WakeUp();
    // Lists empty from the back, so the search starts there.
    IWidget* widget = nullptr;
    for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].item == &item) {
            widget = entries_[i].widget;
            entries_.erase(entries_.begin() + ptrdiff_t(i));
            break;
        }
    }
    // This method is noexcept, so an exception thrown by a widget's Detach is logged here and goes
    // no further.
    if (widget) {
        try {
            WidgetLeft(*widget);
        } catch (const std::exception& e) {
            Log("WIDGET", std::string("A widget leaving its list failed to detach: ") + e.what());
        }
    }
    // The back-link is cleared only if it still points here.
    if (concrete) {
        if (concrete->list_ == this) concrete->list_ = nullptr;
    } else {
        --foreignWidgets_;
    }
}

// ---------------------------------------------------------------------------
// TWidgetCollection

TWidgetCollection::~TWidgetCollection() {
    // The children are told while this part of the list is whole; they leave
    // without reporting an area, since whoever let the list go repaints it.
    closing_ = true;
    CloseItems();
}

void TWidgetCollection::Create() {
    TSimpleWidgetCollection::Create();
    // Lists of this class sort their children by z unless SetSortByZ turns it off.
    sortByZ_ = true;
}

// listChanged_ is set even for a refused widget, so a running UpdateAll makes one more pass. The
// widget is moved to this list's owner and reports its new rectangle before it is placed.
// Searching from the back, it goes after the last child whose z is not above its own. For zs
// [0,2,2,5], a new z of 2 lands at position 3, after the existing 2s; when no child qualifies it
// goes first.
void TWidgetCollection::AddWidget(const Ref<IWidget>& widget) {
    listChanged_ = true;
    if (!widget) return;
    const std::string name = widget->GetName();
    if (!TakeIn(widget, name)) return;
    if (widget->GetOwner() != owner_) {
        if (widget->GetOwner()) widget->Detach();
        if (owner_) widget->Attach(owner_);
    }
    widget->CollectDirtyRects(false, true);
    invalidated_ = true;
    int32_t position = -1;
    if (sortByZ_) {
        const int32_t z = widget->GetZ();
        position = 0;
        for (int32_t i = GetCount() - 1; i >= 0; --i) {
            IWidget* child = WidgetAtIndex(i);
            if (child && child->GetZ() <= z) {
                position = i + 1;
                break;
            }
        }
    }
    Place(widget, name, position);
}

// Marks the list changed so that an update walk in progress makes another pass.
void TWidgetCollection::Delete(const Variant& key) {
    listChanged_ = true;
    TSimpleWidgetCollection::Delete(key);
}

// The new child may break the z order, and it is awake, so the list and its holder are woken.
void TWidgetCollection::WidgetJoined(IWidget& widget) {
    (void)widget;
    listChanged_ = true;
    orderKnown_ = false;
    Stir();
}

// A widget without an owner simply leaves. One with an owner reports its old area, unless the list
// is closing, and is then detached.
void TWidgetCollection::WidgetLeft(IWidget& widget) {
    listChanged_ = true;
    Stir();
    if (!widget.GetOwner()) return;
    if (!closing_) {
        widget.CollectDirtyRects(true, false);
        invalidated_ = true;
    }
    widget.Detach();
}

void TWidgetCollection::SetSortByZ(bool value) {
    sortByZ_ = value;
    orderKnown_ = false;
    Stir();
}

// anyAwake_ stops the next walk and end-of-frame pass from skipping the list; waking holder_ also
// wakes its resting ancestors.
void TWidgetCollection::Stir() {
    anyAwake_ = true;
    if (holder_) holder_->WakeUp();
}

// Gives the sum a resting child's age should reach. Example: elapsedSum_ 1000 and a 16 ms walk, so
// walkStartSum_ is 1000 and elapsedSum_ is 1016. A child woken after the walk passed it, or when
// no walk is running, reaches 1016. One woken before the walk reaches it gets 1000, and the walk
// then steps it by 16.
int64_t TWidgetCollection::SumFor(const TAbstractWidget& child, bool& passed) {
    // A sleeping holder's skipped time reaches this list first.
    if (holder_ && holder_->asleep_) holder_->CatchUpAge();
    passed = stepped_ && (walkDepth_ == 0 || child.walkStamp_ == walkStamp_);
    return passed || !stepped_ ? elapsedSum_ : walkStartSum_;
}

// The updated flag stops the walk in progress from stepping the child a second time.
void TWidgetCollection::Rouse(TAbstractWidget& child) {
    bool passed = false;
    child.CatchUpTo(SumFor(child, passed));
    child.asleep_ = false;
    // The walk went past it this frame: it counts as stepped, as it was.
    if (passed && !child.paused_ && !child.dead_) child.updated_ = true;
}

void TWidgetCollection::WakeChild(TAbstractWidget& child) {
    Rouse(child);
    Stir();
}

void TWidgetCollection::CatchUpChild(TAbstractWidget& child) {
    bool passed = false;
    child.CatchUpTo(SumFor(child, passed));
}

// A pass that finds the zs already non-decreasing returns at once; a null child counts as having
// the previous z.
void TWidgetCollection::SortChildren() {
    orderKnown_ = true;
    const int32_t count = GetCount();
    if (count < 2) return;
    bool sorted = true;
    int32_t previous = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < count && sorted; ++i) {
        IWidget* child = WidgetAtIndex(i);
        const int32_t z = child ? child->GetZ() : previous;
        sorted = z >= previous;
        previous = z;
    }
    if (sorted) return;

    // Each item's key is its z and its present position, so the sort keeps
    // children of equal z in their order whatever the sort does. The keys sit
    // in a small open-addressed table found by the item's address, so the
    // sort's comparisons look them up in constant time.
    int bits = 4;
    while ((size_t{1} << bits) < 2 * size_t(count)) ++bits;
    // The table size is the smallest power of two of at least twice the count, and at least 16: 10
    // children give 32 slots. The slot comes from the top bits of a multiplied address, with
    // linear probing after a collision.
    sortKeys_.assign(size_t{1} << bits, TSortKey{TEntry{nullptr, nullptr, nullptr}, 0});
    const size_t mask = (size_t{1} << bits) - 1;
    const auto slotOf = [this, bits, mask](const void* item) {
        size_t slot = size_t(
            (uint64_t(reinterpret_cast<uintptr_t>(item)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (sortKeys_[slot].entry.item && sortKeys_[slot].entry.item != item) {
            slot = (slot + 1) & mask;
        }
        return slot;
    };
    for (int32_t i = 0; i < count; ++i) {
        const TEntry& entry = entries_[size_t(i)];
        const int64_t z = entry.widget ? entry.widget->GetZ() : 0;
        // The key puts z above the position: z 1 at positions 3 and 7 keeps that order, and any z
        // of -1 sorts before every z of 0, since positions stay below 2^32.
        sortKeys_[slotOf(entry.item)] = {entry, z * (int64_t{1} << 32) + i};
    }
    SortItems([this, &slotOf](void* a, void* b) -> int32_t {
        const int64_t ka = sortKeys_[slotOf(a)].key;
        const int64_t kb = sortKeys_[slotOf(b)].key;
        return ka < kb ? -1 : ka > kb ? 1 : 0;
    });
    // The entries are rebuilt in the sorted item order from the table, without casting anything
    // again.
    for (int32_t i = 0; i < count; ++i) {
        const TSortKey& found = sortKeys_[slotOf(Items().GetDataAt(i))];
        entries_[size_t(i)] = found.entry;
    }
}

// self keeps the list alive if a child removes it during the walk. Only the outermost walk (depth
// 0) records the start sum and a new stamp.
void TWidgetCollection::UpdateAll(int32_t elapsedMs) {
    const Ref<TCollection> self(this);
    invalidated_ = false;
    if (walkDepth_ == 0) {
        walkStartSum_ = elapsedSum_;
        ++walkStamp_;
    }
    // Without an end-of-frame pass since the last walk, the children that
    // walk stepped are still marked updated and are passed over; the
    // sleeping ones would have been among them.
    if (!stepped_) elapsedSum_ += elapsedMs;
    stepped_ = true;
    if (!anyAwake_) return;
    struct TDepth {
        int& depth;
        explicit TDepth(int& d) : depth(d) { ++depth; }
        ~TDepth() { --depth; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;
    } depth(walkDepth_);
    listChanged_ = true;
    // Passes repeat while children join or leave during the walk. Children stepped in an earlier
    // pass are marked updated and skipped, so later passes step only newcomers. After
    // kMaxUpdatePasses passes the frame's update stops.
    for (int pass = 0; listChanged_; ++pass) {
        if (pass == kMaxUpdatePasses) {
            Log("WIDGET",
                "The children of a group kept changing while they were updated; the "
                "frame's update pass stopped after " +
                    std::to_string(kMaxUpdatePasses) + " rounds");
            listChanged_ = false;
            break;
        }
        listChanged_ = false;
        for (TCollectionCursor cursor(Items()); cursor.Next();) {
            const int32_t position = cursor.Position();
            if (TAbstractWidget* concrete = ConcreteAtIndex(position)) {
                if (concrete->asleep_) {
                    // The stamp records that this walk went past the sleeping child, which SumFor
                    // later reads.
                    concrete->walkStamp_ = walkStamp_;
                    continue;
                }
                if (concrete->paused_ || concrete->dead_ || concrete->updated_) continue;
                const Ref<IWidget> hold(concrete);
                concrete->Update(elapsedMs);
            } else if (IWidget* child = WidgetAtIndex(position)) {
                const Ref<IWidget> hold(child);
                if (!child->GetPaused() && !child->GetDead() && !child->GetUpdated()) {
                    child->Update(elapsedMs);
                }
            }
        }
    }
}

void TWidgetCollection::RemoveDead() {
    // A sleeping child is alive: a death wakes it.
    if (!anyAwake_) return;
    // Resting children are skipped, because a death wakes a child and so no resting child is dead.
    // Delete goes through WidgetLeft, which reports the old area.
    const Ref<TCollection> self(this);
    for (TCollectionCursor cursor(Items(), true); cursor.Next();) {
        const TAbstractWidget* concrete = ConcreteAtIndex(cursor.Position());
        if (concrete && concrete->asleep_) continue;
        IWidget* child = WidgetAtIndex(cursor.Position());
        if (!child || !child->GetDead()) continue;
        // A child without an owner reports nothing when it leaves; one with an
        // owner reports its last area there.
        Delete(Variant(cursor.Position()));
        invalidated_ = true;
    }
}

void TWidgetCollection::SetPropertyForAll(const std::string& name, const Variant& value) {
    ForEachWidget([&](IWidget& child) { child.SetProperty(name, value); });
}

// Clearing stepped_ lets the next UpdateAll add its time to elapsedSum_. A list without a holder
// never rests, so its anyAwake_ starts true.
void TWidgetCollection::CollectDirtyRects(bool force, bool forceNew) {
    stepped_ = false;
    if (!anyAwake_ && !force && !forceNew) return;
    const Ref<TCollection> self(this);
    // Set again by every child that stays awake, and by any that joins or
    // wakes meanwhile.
    anyAwake_ = !holder_;
    for (TCollectionCursor cursor(Items()); cursor.Next();) {
        const int32_t position = cursor.Position();
        TAbstractWidget* concrete = ConcreteAtIndex(position);
        if (concrete && concrete->asleep_) {
            // Forced, it reports (and decides afresh) unless it is one the
            // pass does not look at.
            if ((!force && !forceNew) || (!concrete->GetVisible() && !concrete->GetWasShown())) {
                continue;
            }
            Rouse(*concrete);
        }
        IWidget* child = WidgetAtIndex(position);
        if (!child) continue;
        const Ref<IWidget> hold(child);
        child->SetUpdated(false);
        if (child->GetVisible() || child->GetWasShown()) {
            child->CollectDirtyRects(force, forceNew);
            if (child->GetInvalidated()) invalidated_ = true;
        }
        // Only a child that belongs to this list, in a list with a holder, may rest. restMark_ is
        // taken from elapsedSum_, so the time it skips later is elapsedSum_ minus restMark_.
        if (holder_ && concrete && concrete->list_ == this && concrete->MayFallAsleep()) {
            concrete->asleep_ = true;
            concrete->restMark_ = elapsedSum_;
        } else {
            anyAwake_ = true;
        }
    }
}

// owner_ is kept so that AddWidget can attach widgets that join later.
void TWidgetCollection::AttachAll(IWidgetOwner* owner) {
    owner_ = owner;
    ForEachWidget([owner](IWidget& child) { child.Attach(owner); });
}

void TWidgetCollection::DetachAll() {
    owner_ = nullptr;
    ForEachWidget([](IWidget& child) { child.Detach(); });
}
