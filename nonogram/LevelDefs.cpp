/*
 * Defines the stored pieces of a nonogram level. A row holds one string of cell characters, and a
 * row collection keeps the rows. A level definition carries its rows, a level name and extra
 * values unpacked from one string. A catalogue entry names a level and its file: LoadLevelDef
 * reads that file, builds the class its "type" names and copies the entry's params into the
 * result. A replaceable painter shows a location's layers, and registration binds the class names
 * the data uses.
 */
#include "nonogram/LevelDefs.h"

#include <exception>
#include <utility>

#include "core/base/DataDamage.h"
#include "core/base/Log.h"
#include "core/base/ParamStringUtils.h"
#include "core/object/GeneralClasses.h"
#include "core/storage/XMLStorage.h"

namespace {

// Used when a level file gives no "type", and registered as the default level definition type.
constexpr char kDefaultLevelDefClass[] = "QuillmarchLevelDef";

}  // namespace

// ---------------------------------------------------------------------------
// TLevelDefRow

void TLevelDefRow::Create() {
    TPersistObject::Create();
    SetNodeName("row");
}

void TLevelDefRow::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    const WideString wide = ReadTranslatedText(storage, "cells", "");
    std::string cells;
    cells.reserve(wide.size());
    // Each UTF-16 unit below 0x100 becomes one byte and any wider unit becomes '?'. The row string
    // therefore has exactly one char per unit read.
    for (char16_t unit : wide) cells += unit < 0x100 ? static_cast<char>(unit) : '?';
    cells_ = std::move(cells);
}

void TLevelDefRow::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    WriteString(storage, "cells", cells_, true);
}

void TLevelDefRowCollection::Add(const Ref<ILevelDefRow>& row) {
    // A null row is ignored, and a row that TryAdd accepts needs nothing more.
    if (!row || TryAdd(row)) return;
    // Taken name: kept under an automatic one, still in its place.
    InsertItem(Ref<IInterface>(row), true, "");
}

void TLevelDefRowCollection::Create() {
    TTypedCollection::Create();
    SetNodeName("rows");
    SetItemNodeName("row");
    SetItemClass(ClassOf<TLevelDefRow>());
    SetEmptyNamesRepeat(true);
}

// ---------------------------------------------------------------------------
// TQuillmarchLevelDef

void TQuillmarchLevelDef::Create() {
    TLevelDef::Create();
    // Both collections exist from creation, so a definition that never loads can still answer
    // GetProperty and hand out its rows.
    rows_ = Query<ILevelDefRowCollection>(CreateAbstractObject(ClassOf<TLevelDefRowCollection>()));
    extraParams_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
}

void TQuillmarchLevelDef::LoadFrom(const Ref<IHierStorage>& storage) {
    TLevelDef::LoadFrom(storage);
    if (!storage) return;
    LoadChildObject(rows_, storage, "rows", 0);
    levelName_ = ReadString(storage, "LevelName", "");
    const std::string extra = ReadString(storage, "extraparams", "");
    // Without packed extras, the collection already held stays as it is.
    if (extra.empty()) return;
    TTwoArrayOfString pairs;
    // Splits the packed string into name and value pairs; every pair read is set on a fresh
    // collection, which replaces the old one only once it is filled.
    SplitParams(extra, pairs, '\\', '=');
    Ref<IParamCollection> params =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    for (const auto& pair : pairs) params->SetValue(pair[0], Variant(pair[1]));
    extraParams_ = params;
}

Variant TQuillmarchLevelDef::GetProperty(const std::string& name) {
    // "LevelName" comes from its own field. Every other name is looked up in the extras, and an
    // unknown name reads as an empty string, not as unassigned.
    if (name == "LevelName") return Variant(levelName_);
    return extraParams_ ? extraParams_->GetValue(name, Variant(std::string()))
                        : Variant(std::string());
}

int32_t TQuillmarchLevelDef::GetLevelNumber() {
    int64_t number = 0;
    // The level's name is its number: "12" gives 12. A name that is not an integer, or lies
    // outside the int32 range, gives 0.
    if (!TryTextToInt64(GetName(), number) || number < INT32_MIN || number > INT32_MAX) return 0;
    return static_cast<int32_t>(number);
}

void TQuillmarchLevelDef::AssignParams(const Ref<IParamsPropertyObject>& source) {
    const Ref<IParamCollection> from = source ? source->GetParams() : nullptr;
    const Ref<IParamCollection> to = GetParams();
    if (!from || !to) return;
    // Copies by index and overwrites values of the same name. Values found only in the target
    // stay.
    for (int32_t i = 0; i < from->GetCount(); ++i) {
        if (const Ref<IParam> param = from->GetParam(Variant(i))) {
            to->SetValue(param->GetName(), param->GetValue());
        }
    }
}

// ---------------------------------------------------------------------------
// TQuillmarchLevelDefRef

void TQuillmarchLevelDefRef::LoadFrom(const Ref<IHierStorage>& storage) {
    TParamsPropertyObject::LoadFrom(storage);
    // The entry's name is read from the "level" value, which SaveTo writes back.
    if (storage) SetName(ReadString(storage, "level", ""));
}

void TQuillmarchLevelDefRef::SaveTo(const Ref<IHierStorage>& storage) {
    TParamsPropertyObject::SaveTo(storage);
    WriteString(storage, "level", GetName(), true);
}

std::string TQuillmarchLevelDefRef::Text(const std::string& name) {
    const Ref<IParamCollection> params = GetParams();
    if (!params) return {};
    const Variant value = params->GetValue(name, Variant());
    // An absent value reads as an empty string; any other value is converted to text.
    return value.IsUnassigned() ? std::string() : value.ToString();
}

Ref<IQuillmarchLevelDef> TQuillmarchLevelDefRef::LoadLevelDef() {
    const std::string fileName = GetFileName();
    // The file the catalogue names is the game's own: one that is missing or
    // no level is damaged data, reported for the player to hear of (the
    // storage's loader reports only a file there that does not parse).
    const auto refuse = [&](const std::string& why) -> Ref<IQuillmarchLevelDef> {
        // Every refusal is logged. It is reported as damaged data only when the entry names a
        // file.
        Log("LEVEL", "level \"" + GetName() + "\": \"" + fileName + "\" " + why);
        if (!fileName.empty()) ReportDataDamage(fileName, "it " + why);
        return nullptr;
    };
    try {
        const Ref<IHierStorage> root = LoadStorageFromFile(fileName);
        if (!root) return refuse("is missing or cannot be read");
        std::string type = ReadString(root, "type", "");
        // A file without a "type" is read as the default level class.
        if (type.empty()) type = kDefaultLevelDefClass;
        const Ref<INamedObject> object = CreateNamedObject(type, "");
        if (!object) return refuse("names the type \"" + type + "\", which is no class");
        // Checked before loading: another class's reader never runs on a
        // level file.
        Ref<IQuillmarchLevelDef> def = Query<IQuillmarchLevelDef>(object);
        if (!def) return refuse("holds a \"" + type + "\", which is no level definition");
        if (!LoadPersistObject(Ref<IInterface>(object), root))
            return refuse("holds no stored object");
        // Runs after loading, so the catalogue entry's params win over same-named values stored in
        // the level file.
        def->AssignParams(Ref<IParamsPropertyObject>(this));
        return def;
    } catch (const std::exception& e) {
        // An exception while reading also becomes a refusal, so callers see only null or a fully
        // loaded definition.
        return refuse(std::string("does not load: ") + e.what());
    }
}

void TQuillmarchLevelDefRefCollection::Add(const Ref<IQuillmarchLevelDefRef>& entry) {
    // Of two entries with the same name the first stays; the later one is dropped with a log line.
    if (!entry || TryAdd(entry)) return;
    Log("LEVEL", "the catalogue holds the level \"" + entry->GetName() +
                     "\" twice; the first entry is kept");
}

void TQuillmarchLevelDefRefCollection::Create() {
    TTypedCollection::Create();
    SetNodeName("levels");
    SetItemNodeName("level");
    SetItemClass(ClassOf<TQuillmarchLevelDefRef>());
}

namespace {

TLocationLayersPainter& LocationLayersPainter() {
    // A function-local static, so the painter exists on first use and starts empty.
    static TLocationLayersPainter painter;
    return painter;
}

}  // namespace

void ShowLocationLayers(const Ref<IWidget>& widget, const Ref<IUserProfile>& profile,
                        const std::string& locationName) {
    // While no painter is set, ShowLocationLayers does nothing.
    if (const TLocationLayersPainter& painter = LocationLayersPainter())
        painter(widget, profile, locationName);
}

void SetLocationLayersPainter(TLocationLayersPainter painter) {
    LocationLayersPainter() = std::move(painter);
}

void RegisterLevelDefClasses() {
    RegisterObjectClass(ClassOf<TQuillmarchLevelDef>(), "QuillmarchLevelDef");
    RegisterObjectClass(ClassOf<TQuillmarchLevelDefRef>(), "QuillmarchLevelDefRef");
    SetDefaultLevelDefType(kDefaultLevelDefClass);
}
