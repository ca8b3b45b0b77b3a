/*
 * Keeps per-level records in named tables and saves them as a nested document: TLevelRecords holds
 * a collection of tables, each table holds a collection of records, and each record holds a
 * collection of named text parameters. Tables are declared through SetParam with
 * "level_record_table" before loading. When a table is loaded from storage, it is matched by name
 * to a declared table rather than created. A record is named by its level in decimal, so lookups
 * turn the level into text and GetLevel turns it back. Load reads the player's own copy first and
 * falls back to the shipped copy only when the player's copy is missing.
 */
#include "game/LevelRecords.h"

#include <exception>

#include "core/persist/ValueText.h"
#include "game/GameConfig.h"

namespace {

// Accepts only text that ParseIntegerText takes as an integer within the int32_t range; on false,
// value keeps whatever the caller put in it.
bool DecimalValue(const std::string& text, int32_t& value) {
    int64_t number = 0;
    if (!ParseIntegerText(text, INT32_MIN, INT32_MAX, number)) return false;
    value = static_cast<int32_t>(number);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TLevelRecord

void TLevelRecord::Create() {
    TPersistObject::Create();
    SetNodeName("levelrecord");
    // All of the record's values live in this parameter collection, which LoadFrom and SaveTo
    // persist as the "params" child.
    params_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
}

// Numbers are kept as decimal text so that GetInt can read them back through DecimalValue;
// SetInt("score", -5) stores "-5".
void TLevelRecord::SetInt(const std::string& name, int32_t value) {
    params_->SetValue(name, Variant(std::to_string(value)));
}

void TLevelRecord::SetString(const std::string& name, const std::string& value) {
    params_->SetValue(name, Variant(value));
}

// A stored value that is not a decimal int32_t yields defaultValue but is not replaced;
// storeDefault writes only when the name is absent.
int32_t TLevelRecord::GetInt(const std::string& name, int32_t defaultValue, bool storeDefault) {
    if (Ref<IParam> param = params_->GetParam(Variant(name))) {
        int32_t value = defaultValue;
        return DecimalValue(TextOrEmpty(param->GetValue()), value) ? value : defaultValue;
    }
    if (storeDefault) SetInt(name, defaultValue);
    return defaultValue;
}

std::string TLevelRecord::GetString(const std::string& name, const std::string& defaultValue,
                                    bool storeDefault) {
    if (Ref<IParam> param = params_->GetParam(Variant(name))) return TextOrEmpty(param->GetValue());
    if (storeDefault) SetString(name, defaultValue);
    return defaultValue;
}

// Reads the record's name as its level: a record named "12" gives 12, and a name that is not a
// decimal integer gives -1.
int32_t TLevelRecord::GetLevel() {
    int32_t level = -1;
    return DecimalValue(Name(), level) ? level : -1;
}

void TLevelRecord::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    LoadChildObject(params_, storage, "params", 0);
}

void TLevelRecord::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    SaveChildObject(params_, storage, "params");
}

// ---------------------------------------------------------------------------
// TLevelRecordCollection

void TLevelRecordCollection::Create() {
    TStaticCreationPersistItemCollection::Create();
    SetNodeName("levelrecords");
    SetItemNodeName("levelrecord");
    SetItemClass(ClassOf<TLevelRecord>());
}

// ---------------------------------------------------------------------------
// TLevelRecordTable

void TLevelRecordTable::Create() {
    TPersistObject::Create();
    SetNodeName("levelrecordtable");
    records_ = CreateObject<TLevelRecordCollection>();
}

void TLevelRecordTable::SetParam(const std::string& name, const std::string& value) {
    if (name == "name") SetName(value);
}

// Looks up by the same decimal text that FindOrAddRecord names records with, so level 7 finds the
// record named "7".
Ref<ILevelRecord> TLevelRecordTable::GetRecord(int32_t level) {
    return records_->GetItem(Variant(std::to_string(level)));
}

Ref<ILevelRecord> TLevelRecordTable::FindOrAddRecord(int32_t level,
                                                     const Ref<IParamCollection>& values) {
    Ref<ILevelRecord> record = GetRecord(level);
    if (!record) {
        record = Query<ILevelRecord>(CreateAbstractObject(ClassOf<TLevelRecord>()));
        record->SetName(std::to_string(level));
        records_->Add(record);
    }
    // Each named parameter of values is copied over the record's own, replacing one of the same
    // name and leaving the rest; unnamed ones are skipped, and null values leaves an existing
    // record as it was.
    if (values) {
        const Ref<IParamCollection> own = record->GetParams();
        const int32_t count = values->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            Ref<IParam> param = values->GetParam(Variant(i));
            if (param && !param->GetName().empty())
                own->SetValue(param->GetName(), param->GetValue());
        }
    }
    return record;
}

void TLevelRecordTable::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    LoadChildObject(records_, storage, "levelrecords", 0);
}

void TLevelRecordTable::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    SaveChildObject(records_, storage, "levelrecords");
}

// ---------------------------------------------------------------------------
// TLevelRecordTableCollection

void TLevelRecordTableCollection::Create() {
    TPersistItemCollection::Create();
    SetNodeName("levelrecordtables");
    SetItemNodeName("levelrecordtable");
}

Ref<IInterface> TLevelRecordTableCollection::CreateItem(const Ref<IHierStorage>& node) {
    // Loading makes no new table here: a stored table node is matched by its "name" attribute to a
    // table already in the collection.
    return GetItem(Variant(ReadString(node, "name", "")));
}

void TLevelRecordTableCollection::ClearContent() {
    // Empties each table but keeps the tables themselves, so the declared set stays in place.
    ForEach([](const Ref<IInterface>& item) {
        if (Ref<IPersistObject2> table = Query<IPersistObject2>(item)) table->ClearContent();
    });
}

// ---------------------------------------------------------------------------
// TLevelRecords

void TLevelRecords::Create() {
    TPersistObject::Create();
    SetNodeName("highscores");
    tables_ = CreateObject<TLevelRecordTableCollection>();
}

void TLevelRecords::SetParam(const std::string& name, const std::string& value) {
    if (name != "level_record_table") return;
    // The value goes to the new table's creation; tables are later found by name through
    // tables_->GetItem.
    tables_->Add(
        Query<ILevelRecordTable>(CreateAbstractObject(ClassOf<TLevelRecordTable>(), value)));
}

Ref<ILevelRecord> TLevelRecords::GetRecord(const Ref<IParamCollection>& values,
                                           const std::string& tableName, int32_t level) {
    Ref<ILevelRecordTable> table = tables_->GetItem(Variant(tableName));
    // An undeclared table name gives nullptr and adds no record anywhere.
    return table ? table->FindOrAddRecord(level, values) : nullptr;
}

void TLevelRecords::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    LoadChildObject(tables_, storage, "levelrecordtables", 0);
}

void TLevelRecords::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    SaveChildObject(tables_, storage, "levelrecordtables");
}

TPlayerFileFormat TLevelRecords::FileFormat() {
    return {kRecordsFileName, "highscores", GetRecordsFileKey()};
}

TPlayerFileLoad TLevelRecords::Load(const Ref<IEngine>& engine) {
    // Without an engine, nothing is read and the result is kMissing.
    if (!engine) return TPlayerFileLoad::kMissing;
    const TPlayerFileFormat format = FileFormat();
    const TPlayerFileLoad result = LoadUserPlayerFile(engine, format, *this);
    if (result != TPlayerFileLoad::kMissing) return result;
    // The shipped copy is only ever read.
    return LoadPlayerFile(engine->GetAppDir() + format.fileName, format, false, *this);
}

bool TLevelRecords::Save(const Ref<IEngine>& engine) {
    return SavePlayerFile(engine, FileFormat(), Ref<IPersistObject>(this));
}
