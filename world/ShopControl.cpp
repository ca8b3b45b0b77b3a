/*
 * Runs a location scene's shop. Its items live under "../locations/<location>/<layer>/items",
 * their prices and texts come from the game's "magic_items" catalogue, and magic points come from
 * the profile. Start loads the location, its current layer and the points, then RefreshItems fills
 * the items and marks lower layers as bought out. Pointer tracking shows hints. Clicking an
 * affordable locked item buys it, records it in the profile and starts a reveal scenario, whose
 * finish command unlocks it. Once every item of a layer is unlocked, OpenNextLayer reveals the
 * next layer; reaching the last one reports the location complete or sends the player to more
 * levels.
 */
#include "world/ShopControl.h"

#include "core/base/Log.h"
#include "engine/EngineStartup.h"  // FormatThousands
#include "engine/InputLog.h"
#include "nonogram/GameServices.h"
#include "nonogram/LevelDefs.h"
#include "widgets/GroupStorage.h"
#include "world/ItemReveal.h"
#include "world/LocationScene.h"
#include "world/MapObjects.h"

using namespace mapdetail;

namespace {

// Layer numbers run from 1 to 3. ShopLayerNumber reads kShopLayers at indices 0 to 2.
constexpr int32_t kLastLayer = 3;

// Gives null without a game owner, or when the option's conversion throws EVariantError.
Ref<IGroupsStorage> Catalogue(IWidgetOwner* owner) {
    const Ref<IGameScreenOwner> game = GameOwnerOf(owner);
    if (!game) return nullptr;
    try {
        return Query<IGroupsStorage>(game->GetOption("magic_items").ToInterface());
    } catch (const EVariantError&) {
        return nullptr;  // an option that holds no catalogue
    }
}

std::string State(const Ref<IWidget>& item) {
    return TextOrEmpty(item->GetProperty("state"));
}

// The item's price; -1 (not for sale) when it is no number of at least 0.
int64_t Cost(const Ref<IWidget>& item) {
    // Example: a cost of "abc" or -5 gives -1, and 0 is a free item.
    const int64_t cost = Whole(item->GetProperty("cost"), -1);
    return cost < 0 ? -1 : cost;
}

// An item on sale that the points reach.
bool Affordable(const Ref<IWidget>& item, int64_t points) {
    const int64_t cost = Cost(item);
    return cost >= 0 && cost <= points;
}

// A flag given as a Boolean, a number or the texts "yes" and "true".
bool IsTrue(const Variant& value) {
    // Text counts only as exactly "yes" or "true". Numbers count when they are not zero.
    if (value.IsUnassigned() || value.IsNull()) return false;
    if (value.Type() == varBoolean) return value.ToBool();
    if (value.IsNumeric()) return value.ToDouble() != 0.0;
    const std::string text = TextOrEmpty(value);
    return text == "yes" || text == "true";
}

// Calls visit for each child of a group; nothing for a null one.
template <class Visit>
void ForEachItem(const Ref<IWidget>& group, Visit visit) {
    const Ref<IWidgetCollection> items = group ? group->GetChildren() : nullptr;
    if (!items) return;
    // GetCount is read again on each pass. Null entries are skipped.
    for (int32_t i = 0; i < items->GetCount(); ++i) {
        if (const Ref<IWidget> item = items->GetWidgetByIndex(i)) visit(item);
    }
}

void CopyEntry(const Ref<IWidget>& item, const Ref<IItemCollection>& entry) {
    // The cost goes through Whole with a default of 0, so a catalogue entry without a cost sells
    // for 0.
    item->SetProperty("cost", Variant(Whole(entry->GetValue("cost", Variant(0)), 0)));
    item->SetProperty("title", entry->GetValue("title", Variant(0)));
    item->SetProperty("desc", entry->GetValue("desc", Variant(0)));
}

}  // namespace

// Unknown names give 0. For example, kShopLayers[1] gives 2.
int32_t ShopLayerNumber(const std::string& layer) {
    for (int32_t i = 0; i < kLastLayer; ++i) {
        if (layer == kShopLayers[i]) return i + 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// TQuillmarchControlSceneShop

void TQuillmarchControlSceneShop::Detach() {
    // The hovered item is forgotten, so no hint is reset after detaching.
    hovered_ = nullptr;
    TControlGameWidget::Detach();
}

Ref<IUserProfile> TQuillmarchControlSceneShop::Profile() {
    const Ref<IGameScreenOwner> game = GameOwnerOf(GetOwner());
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    return profiles ? profiles->GetCurrent() : nullptr;
}

Ref<IParamCollection> TQuillmarchControlSceneShop::ProfileParams() {
    return CurrentProfileParams(GetOwner());
}

void TQuillmarchControlSceneShop::Post(int32_t code, const Ref<IParamCollection>& params) {
    // The event is sent with this control as the sender. Without a handler it is dropped.
    if (const Ref<IEventHandler> handler = OwnerEventHandler())
        handler->HandleEvent(Ref<IWidget>(this), code, params);
}

void TQuillmarchControlSceneShop::SaveProfiles() {
    const Ref<IGameScreenOwner> game = GameOwnerOf(GetOwner());
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    if (profiles) profiles->Save(game->GetEngine());
}

Ref<IWidget> TQuillmarchControlSceneShop::LayerItems(const std::string& layer) {
    // An empty location would make the path name the locations group's
    // own layers.
    if (location_.empty()) return nullptr;
    return FindWidget("../locations/" + location_ + "/" + layer + "/items");
}

void TQuillmarchControlSceneShop::SetMagicPoints(int64_t points) {
    magicPoints_ = points;
    if (const Ref<IWidget> counter = FindWidget("../mana_counter"))
        counter->SetProperty("text", Variant(FormatThousands(points)));
}

// --- Commands

void TQuillmarchControlSceneShop::ExecuteCommand(int32_t command,
                                                 const Ref<IParamCollection>& params) {
    // The base class handles every command first. self keeps the control alive while a command may
    // remove scenarios or widgets.
    TControlGameWidget::ExecuteCommand(command, params);
    const Ref<IWidget> self(this);
    switch (command) {
        case kCommandShopStart:
            Start(params);
            break;
        case kCommandRevealFinished:
            ScenarioFinished(params);
            break;
        case kCommandShopNextLayer:
            OpenNextLayer();
            break;
        default:
            break;
    }
}

void TQuillmarchControlSceneShop::Start(const Ref<IParamCollection>& params) {
    if (const Ref<IWidget> group = GetScenarioGroup()) {
        // Scenarios left from an earlier visit are removed before the new location is loaded.
        if (const Ref<IWidgetCollection> children = group->GetChildren()) children->Clear();
    }
    // Without params the location is empty, so LayerItems returns null and no items are touched.
    location_ = params ? TextOrEmpty(params->GetValue("active_map_part", Variant(""))) : "";
    const Ref<IParamCollection> profile = ProfileParams();
    // A location with no stored layer starts at "layer_1".
    layer_ = ProfileText(profile, "location_layer_" + location_, "layer_1");
    SetMagicPoints(Whole(profile ? profile->GetValue("magic_points", Variant(0)) : Variant(0), 0));
    RefreshItems();
}

// Without a catalogue nothing changes. Unlocked items of the current layer keep their values. Here
// "available" is set even when it is unchanged, unlike in MarkAffordable.
void TQuillmarchControlSceneShop::RefreshItems() {
    const Ref<IGroupsStorage> catalogue = Catalogue(GetOwner());
    if (!catalogue) return;
    ForEachItem(LayerItems(layer_), [&](const Ref<IWidget>& item) {
        if (State(item) == "unlocked") return;
        const Ref<IItemCollection> entry = catalogue->GetItem(location_, layer_, item->GetName());
        if (entry) {
            CopyEntry(item, entry);
        } else {
            Log("WORLD", "shop " + location_ + ": no catalogue entry for \"" + layer_ + "/" +
                             item->GetName() + "\"; it is not for sale");
            item->SetProperty("cost", Variant(-1));
        }
        item->SetProperty("available", Variant(Affordable(item, magicPoints_)));
    });
    // Every layer below the current one is bought out.
    const int32_t current = ShopLayerNumber(layer_);
    // Example: on layer 3, layers 1 and 2 are marked unlocked. An unknown layer (number 0) marks
    // none.
    for (int32_t below = 1; below < current; ++below) {
        const std::string layer = kShopLayers[below - 1];
        ForEachItem(LayerItems(layer), [&](const Ref<IWidget>& item) {
            item->SetProperty("state", Variant("unlocked"));
            if (const Ref<IItemCollection> entry =
                    catalogue->GetItem(location_, layer, item->GetName()))
                CopyEntry(item, entry);
            item->SetProperty("available", Variant(false));
        });
    }
    ShowBuyingHint();
}

// Only locked items of the current layer are touched. Items that are unlocked or being revealed
// keep their sparkle state.
void TQuillmarchControlSceneShop::MarkAffordable() {
    ForEachItem(LayerItems(layer_), [&](const Ref<IWidget>& item) {
        if (State(item) != "locked") return;
        const bool affordable = Affordable(item, magicPoints_);
        // Set only on a change: setting it starts the sparkle afresh.
        if (IsTrue(item->GetProperty("available")) != affordable)
            item->SetProperty("available", Variant(affordable));
    });
}

void TQuillmarchControlSceneShop::ShowBuyingHint() {
    const Ref<IWidget> banner = FindWidget("../shop_hint");
    if (!banner) return;
    bool onSale = false, affordable = false;
    ForEachItem(LayerItems(layer_), [&](const Ref<IWidget>& item) {
        // Only locked items with a price of at least 0 count as on sale.
        if (State(item) != "locked" || Cost(item) < 0) return;
        onSale = true;
        affordable = affordable || Affordable(item, magicPoints_);
    });
    // A layer below the last that is bought out opens the next one, which
    // has items again.
    const char* text = "%shop_how_to_buy%";
    // The remaining case, some items affordable or an empty layer below the last, keeps the "how
    // to buy" text.
    if (!onSale && ShopLayerNumber(layer_) == kLastLayer) {
        text = "%shop_all_bought%";
    } else if (onSale && !affordable) {
        text = "%shop_too_dear%";
    }
    banner->SetProperty("text", Variant(text));
}

// --- Pointer

Ref<IWidget> TQuillmarchControlSceneShop::ItemAt(int32_t x, int32_t y) {
    // The first child in order that contains the point wins. The current layer is tested with
    // visibility respected, and lower layers ignore it.
    const auto find = [&](const std::string& layer, bool ignoreVisible) -> Ref<IWidget> {
        const Ref<IWidget> group = LayerItems(layer);
        if (!group) return nullptr;
        // The items test points in their group's content.
        TPoint point{x, y};
        // The point stays in screen coordinates when the group is not a widget owner.
        if (const Ref<IWidgetOwner> content = Query<IWidgetOwner>(group))
            point = content->ScreenToClient(x, y);
        Ref<IWidget> found;
        ForEachItem(group, [&](const Ref<IWidget>& item) {
            if (!found && item->ContainsPoint(point.x, point.y, ignoreVisible)) found = item;
        });
        return found;
    };
    if (Ref<IWidget> item = find(layer_, false)) return item;
    // Layers below the current one count even where they are hidden; those
    // above it never do.
    const int32_t current = ShopLayerNumber(layer_);
    for (int32_t below = 1; below < current; ++below) {
        if (Ref<IWidget> item = find(kShopLayers[below - 1], true)) return item;
    }
    return nullptr;
}

void TQuillmarchControlSceneShop::DoUpdate(int32_t elapsedMs) {
    const Ref<IWidget> self(this);
    TControlGameWidget::DoUpdate(elapsedMs);
    TrackPointer();
}

// Runs on every update. Without an engine no item is found, so any hint is hidden. The hint
// changes only when the item under the pointer changes, compared by identity.
void TQuillmarchControlSceneShop::TrackPointer() {
    IWidgetOwner* owner = GetOwner();
    const Ref<IEngine> engine = owner ? owner->GetEngine() : nullptr;
    Ref<IWidget> item;
    if (engine) {
        const TPoint point = engine->GetMousePos();
        item = ItemAt(point.x, point.y);
    }
    const Ref<IWidget> hovered = hovered_.Lock();
    if (item.get() == hovered.get()) return;
    if (hovered) ShowItemHint(hovered, false);
    hovered_ = Weak<IWidget>(item);
    if (item) ShowItemHint(item, true);
}

bool TQuillmarchControlSceneShop::MouseDown(int32_t x, int32_t y, int32_t shift, int32_t button) {
    const Ref<IWidget> self(this);
    // The base result is returned unchanged, whether or not an item reacted.
    const bool handled = TControlGameWidget::MouseDown(x, y, shift, button);
    const Ref<IWidget> item = ItemAt(x, y);
    if (!item) return handled;
    const std::string state = State(item);
    if (state == "unlocked") {
        // A bought item shows its details again with "after_buy" set to "no".
        PostItemInfo(item, nullptr, false);
        ShowItemHint(item, false);
    } else if (state == "locked") {
        // A locked item the points do not reach ignores the click, with no sound.
        if (!Affordable(item, magicPoints_)) return handled;
        if (const Ref<IWindow> window = OwnerWindow()) window->PlaySound("sound_buy_item");
        BuyItem(item);
    }
    // An item whose reveal runs (no state) waits for it.
    return handled;
}

void TQuillmarchControlSceneShop::ShowItemHint(const Ref<IWidget>& item, bool show) {
    const std::string state = item ? State(item) : std::string();
    // An unlocked item uses "hint_big" and everything else uses "hint". Hiding a hint therefore
    // hides the panel that matches the item's current state.
    const Ref<IWidget> panel = FindWidget(state == "unlocked" ? "hint_big" : "hint");
    if (!panel) return;
    if (show && state == "locked") {
        const bool affordable = Affordable(item, magicPoints_);
        panel->SetProperty("title", item->GetProperty("title"));
        panel->SetProperty("cost", Variant(FormatThousands(Cost(item))));
        panel->SetProperty("icon_105", item->GetProperty("icon_105"));
        if (const Ref<IWidget> buy = panel->FindWidget("click_to_buy")) buy->SetVisible(affordable);
        if (const Ref<IWidget> short_ = panel->FindWidget("not_enough_points"))
            short_->SetVisible(!affordable);
        panel->SetVisible(true);
    } else if (show && state == "unlocked") {
        panel->SetProperty("title", item->GetProperty("title"));
        panel->SetProperty("icon_105", item->GetProperty("icon_105"));
        panel->SetProperty("desc", item->GetProperty("desc"));
        panel->SetVisible(true);
    } else {
        panel->SetVisible(false);
    }
}

// --- Buying

void TQuillmarchControlSceneShop::PostItemInfo(const Ref<IWidget>& item,
                                               Ref<IParamCollection> params, bool afterBuy) {
    // A given params collection is filled in place, so it keeps whatever it already carried.
    if (!params) params = NewParams();
    for (const char* name : {"title", "icon_170", "desc"})
        params->SetValue(name, item->GetProperty(name));
    params->SetValue("after_buy", Variant(afterBuy ? "yes" : "no"));
    Post(kEventShowItemInfo, params);
}

void TQuillmarchControlSceneShop::BuyItem(const Ref<IWidget>& item) {
    const Ref<IParamCollection> profile = ProfileParams();
    const int64_t cost = item ? Cost(item) : -1;
    // Nothing is sold that could not be written down or paid for.
    if (!profile || cost < 0 || cost > magicPoints_) return;
    const Ref<IWidget> self(this);
    // Example: location "forest" and layer "layer_2" give "items_forestlayer_2". Each purchase
    // appends the item's name followed by a comma.
    const std::string key = "items_" + location_ + layer_;
    profile->SetValue(key, Variant(ProfileText(profile, key, "") + item->GetName() + ","));
    // The new total reaches the rest of the game only through kEventMagicPointsChanged with
    // "mana_points".
    SetMagicPoints(magicPoints_ - cost);

    const Ref<IParamCollection> params = NewParams();
    params->SetValue("mana_points", Variant(magicPoints_));
    Post(kEventMagicPointsChanged, params);

    // The same collection goes on to the reveal, so it also carries "mana_points".
    params->SetValue("name", Variant(item->GetName()));
    params->SetValue("item_name", Variant(location_ + "/" + layer_ + "/items/" + item->GetName()));
    if (StartReveal("scenario_show_item", params)) {
        // While the reveal runs, the empty state makes clicks and hints ignore the item. When no
        // reveal starts, the item unlocks at once and its details open.
        item->SetProperty("state", Variant(""));
    } else {
        item->SetProperty("state", Variant("unlocked"));
        PostItemInfo(item, params, true);
    }
    ShowItemHint(item, false);
    // The points went down: the items they no longer reach stop sparkling.
    MarkAffordable();
    ShowBuyingHint();
    SaveProfiles();
}

void TQuillmarchControlSceneShop::ScenarioFinished(const Ref<IParamCollection>& params) {
    const auto value = [&params](const char* name) {
        return params ? TextOrEmpty(params->GetValue(name, Variant(""))) : std::string();
    };
    const std::string name = value("scenario_to_finalize");
    if (InputLogOn()) InputLogLine("shop reveal " + name + " ended");
    // Any name containing "scenario_show_item" counts as an item reveal. A layer reveal must match
    // exactly.
    if (name.find("scenario_show_item") != std::string::npos) {
        const std::string path = value("item_name");
        IWidgetOwner* owner = GetOwner();
        // "item_name" is the location/layer/items/name path built in BuyItem, resolved below the
        // owner's "locations".
        const Ref<IWidget> item =
            owner && !path.empty() ? owner->FindWidget("locations/" + path) : nullptr;
        if (!item) {
            Log("WORLD", "shop " + location_ + ": the revealed item \"" + path + "\" is not there");
            return;
        }
        item->SetProperty("state", Variant("unlocked"));
        // The finishing params are passed on, so the details open with "after_buy" set to "yes".
        PostItemInfo(item, params, true);
    } else if (name == "scenario_show_layer") {
        const std::string layer = value("layer");
        // Only a layer of the picture is stored: anything else would leave
        // the location without a picture for good.
        if (ShopLayerNumber(layer) == 0) {
            Log("WORLD", "shop " + location_ + ": a layer reveal named \"" + layer +
                             "\", which is no layer; ignored");
            return;
        }
        const Ref<IUserProfile> profile = Profile();
        if (profile) profile->GetParams()->SetValue("location_layer_" + location_, Variant(layer));
        // The new layer is stored first and then made current, so RefreshItems fills its items and
        // marks the lower layers bought out.
        layer_ = layer;
        ShowLocationLayers(Ref<IWidget>(this), profile, location_);
        RefreshItems();
        SaveProfiles();
        if (ShopLayerNumber(layer) == kLastLayer) ReachLastLayer();
    }
}

void TQuillmarchControlSceneShop::OpenNextLayer() {
    const int32_t current = ShopLayerNumber(layer_);
    // The last layer opens nothing: the location ends there.
    if (current == 0 || current >= kLastLayer) return;
    const Ref<IWidget> group = LayerItems(layer_);
    if (!group) return;
    bool complete = true;
    // A group with no items counts as complete, so its next layer opens.
    ForEachItem(group, [&](const Ref<IWidget>& item) {
        if (State(item) != "unlocked") complete = false;
    });
    if (!complete) return;
    // kShopLayers[current] is the name of layer number current + 1, because the array starts at
    // index 0.
    const std::string next = kShopLayers[current];
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("layer", Variant(next));
    params->SetValue("layer_path", Variant(location_ + "/" + next));
    if (const Ref<IWindow> window = OwnerWindow()) window->PlaySound("sound_change_shop_layer");
    StartReveal("scenario_show_layer", params);
}

bool TQuillmarchControlSceneShop::StartReveal(const std::string& factoryName,
                                              const Ref<IParamCollection>& params) {
    if (!CreateScenario(factoryName, params, false)) return false;
    if (InputLogOn()) InputLogLine("shop reveal " + factoryName + " started");
    return true;
}

void TQuillmarchControlSceneShop::ReachLastLayer() {
    const Ref<IParamCollection> profile = ProfileParams();
    const Ref<IGameScreenOwner> game = GameOwnerOf(GetOwner());
    // Example: with "lvlcnt_forest" at 5, a current level of 6 completes the location, while 4
    // sends kEventCompleteLevels. Without a profile the location is never completed here.
    const int64_t cur = Whole(Variant(ProfileText(profile, "current_level_" + location_, "1")), 1);
    const int64_t count = game ? Whole(game->GetOption("lvlcnt_" + location_), 0) : 0;
    if (profile && cur > count) {
        const Ref<IParamCollection> params = NewParams();
        params->SetValue("location_name", Variant(location_));
        params->SetValue("location_expert",
                         Variant(ProfileText(profile, "expert_location_" + location_, "no")));
        params->SetValue("location_completed", Variant("yes"));
        // Stored before the completed screen opens, so that what it shows
        // counts this location.
        MarkLocationCompleted(profile, location_);
        SaveProfiles();
        Post(kEventLocationCompleted, params);
    } else {
        Post(kEventCompleteLevels, nullptr);
    }
}

// ---------------------------------------------------------------------------
// TQuillmarchMagicItem

void TQuillmarchMagicItem::SetProperty(const std::string& name, const Variant& value) {
    // "state" and "available" are handled here and are never passed to the base class. Their
    // values are kept as extra params.
    if (name == "state") {
        const bool unlocked = TextOrEmpty(value) == "unlocked";
        if (const Ref<IWidget> part = FindWidget("unlocked")) part->SetVisible(unlocked);
        if (const Ref<IWidget> part = FindWidget("locked")) part->SetVisible(!unlocked);
        SetExtraParam("state", value);
    } else if (name == "available") {
        const bool available = IsTrue(value);
        // Particles are created only when the item becomes available. When it is not available,
        // Sparkle only returns particles that already exist.
        const Ref<IWidget> particles = Sparkle(available);
        if (particles) particles->ExecuteCommand(2, nullptr);
        SetExtraParam("available", Variant(available ? "yes" : "no"));
        if (particles) {
            if (available) {
                // The silhouette's current snapshot is given to the particles each time the item
                // becomes available.
                if (const Ref<IWidget> shadow = FindWidget("locked/shadow"))
                    particles->SetProperty("surface", Variant(shadow->GetSnapshot()));
            }
            particles->SetVisible(available);
            particles->SetPaused(!available);
        }
        // Every change of "available" makes the item visible.
        SetVisible(true);
    } else {
        TVisualGroupWidget::SetProperty(name, value);
    }
}

Ref<IWidget> TQuillmarchMagicItem::Sparkle(bool make) {
    // Existing particles are reused, so repeated calls add at most one emitter.
    if (Ref<IWidget> particles = FindWidget("locked/ps_shadowitem")) return particles;
    const Ref<IWidget> locked = FindWidget("locked");
    const Ref<IWidget> shadow = FindWidget("locked/shadow");
    const Ref<IWidgetCollection> parts = locked ? locked->GetChildren() : nullptr;
    if (!make || !shadow || !parts) return nullptr;
    const Ref<IParamCollection> params = NewParams();
    // The emitter is sized to the silhouette it covers.
    params->SetValue("width", Variant(shadow->GetWidth()));
    params->SetValue("height", Variant(shadow->GetHeight()));
    const Ref<IWidget> particles = CreateFactoryWidget("ps_shadowitem", params);
    if (!particles) return nullptr;
    // After the silhouette, so drawn over it.
    parts->AddWidget(particles);
    return particles;
}

void RegisterShopControlClasses() {
    RegisterObjectClass(ClassOf<TQuillmarchControlSceneShop>(), "QuillmarchControlSceneShop");
    RegisterObjectClass(ClassOf<TQuillmarchMagicItem>(), "QuillmarchMagicItem");
}
