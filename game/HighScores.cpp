/*
 * Keeps named score tables of ranked rows. THighScores holds tables built from its creation text.
 * Each TRecordTable holds TRecord rows whose fields come from the table's record structure text,
 * and it uses TRecordCollection's positional moves to sort them. Scores enter through AddScore,
 * AddPlayerScore or SubmitScore, which parse "Score", check it with IsHighScore and check the
 * "Player" text, then copy the given fields into a fresh row and hand it to AddRecord to append,
 * rank, mark LastAdded and trim. Loading and saving walk the same hierarchy, and each table
 * re-adds its loaded rows through AddRecord. Row names come from a process-wide counter, so name
 * lookups within a run find exactly one row.
 */
#include "game/HighScores.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "core/base/DataDamage.h"
#include "core/base/Log.h"
#include "core/persist/ValueText.h"
#include "game/GameConfig.h"

namespace {

// These field names are shared by all rows, but a row holds one only when the table's record
// structure lists it; a row without "Score" has GetScore -1.
constexpr char kScore[] = "Score";
constexpr char kPlayer[] = "Player";
constexpr char kConst[] = "Const";

// Shared by every table and every THighScores instance, so row names stay unique across all of
// them in one run, even when rows are created on several threads.
std::atomic<uint32_t> g_recordCounter{0};

// A score's integer: integers as they are, texts in the stored integer form.
// False for anything else (an empty text, "abc", an unassigned value).
bool ScoreValue(const Variant& value, int32_t& score) {
    if (value.IsUnassigned()) return false;
    if (value.IsString()) {
        int64_t number = 0;
        // The int32 bounds are passed to the parser, so when it succeeds the cast below keeps the
        // value.
        if (!ParseIntegerText(value.ToString(), INT32_MIN, INT32_MAX, number)) return false;
        score = static_cast<int32_t>(number);
        return true;
    }
    // For non-text variants a conversion that throws becomes false, so callers see a missing score
    // instead of an exception.
    try {
        score = value.ToInt();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The field's text, or fallback when params lack it.
std::string FieldText(const Ref<IParamCollection>& params, const char* name,
                      const std::string& fallback) {
    // A null collection behaves like one that lacks the field.
    if (!params) return fallback;
    Ref<IParam> param = params->GetParam(Variant(name));
    // Only an absent field gets the fallback; a present field with an empty value gives its text.
    return param ? TextOrEmpty(param->GetValue()) : fallback;
}

// A "Player" the high-score file could not give back as it is refuses the
// row, with a log line.
bool HasStorablePlayer(const Ref<IParamCollection>& params) {
    // Checked on the text FieldText gives, so the same rule covers a given "Player" and a missing
    // one.
    if (IsStorableText(FieldText(params, kPlayer, ""))) return true;
    Log(kPlayerLogModule, "No high score is entered for a player name that is not UTF-8 text");
    return false;
}

// A row that a player owns: its "Player" is the player and it is not marked
// "Const" = "yes" (shipped rows that must stay).
bool IsOrdinaryRowOf(const Ref<IRecord>& row, const std::string& player) {
    const Ref<IParamCollection> fields = row->GetParams();
    // A missing "Const" counts as "no", so rows without it are ordinary; both comparisons are
    // exact, so "Yes" protects nothing and player names match case-sensitively.
    return FieldText(fields, kPlayer, "") == player && FieldText(fields, kConst, "no") != "yes";
}

}  // namespace

uint32_t NextRecordNumber() {
    // fetch_add answers the value before the increment, hence the +1: the first call sees 0 and
    // answers 1.
    return g_recordCounter.fetch_add(1) + 1;
}

// ---------------------------------------------------------------------------
// TRecord

void TRecord::Create() {
    TPersistObject::Create();
    SetNodeName("record");
    // SetParam writes fields into this collection, so it must exist before any "param" creation
    // parameter is applied.
    params_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    // The base SetName is called directly because this class's own SetName ignores names, so a
    // name read from a file later cannot replace this one.
    TPersistObject::SetName("Record" + std::to_string(NextRecordNumber()));
}

void TRecord::SetParam(const std::string& name, const std::string& value) {
    // Other parameter names and empty values are ignored; each field starts as empty text, which
    // GetScore reads as no integer until a score is copied in.
    if (name == "param" && !value.empty()) params_->SetValue(value, Variant(std::string()));
}

int32_t TRecord::GetScore() {
    Ref<IParam> param = params_->GetParam(Variant(kScore));
    int32_t score = 0;
    // Example: a "Score" of "120" gives 120, while "abc" or no field gives -1, which ranks the row
    // below every positive score.
    if (!param || !ScoreValue(param->GetValue(), score)) return -1;
    return score;
}

void TRecord::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    // Without a "params" element every field keeps its created value.
    Ref<IHierStorage> fields = storage ? storage->GetChild("params", 0) : nullptr;
    if (!fields) return;
    const int32_t count = fields->GetChildCount("param");
    for (int32_t i = 0; i < count; ++i) {
        Ref<IHierStorage> field = fields->GetChild("param", i);
        if (!field) continue;
        const std::string name = ReadString(field, "name", "");
        // Stored texts are taken as they are: a player's name is no
        // language key.
        Ref<IParam> param = name.empty() ? nullptr : params_->GetParam(Variant(name));
        // Only fields the record structure created are filled: an element naming a field the row
        // lacks finds no param and is dropped, so a file cannot add fields.
        if (param) param->SetValue(Variant(TextOrEmpty(field->GetText())));
    }
}

void TRecord::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    // Each field is written in collection order as a "param" child, with the name as an attribute
    // and the value as text, which is the form LoadFrom reads back.
    Ref<IHierStorage> fields = storage->AddChild("params");
    const int32_t count = params_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        Ref<IParam> param = params_->GetParam(Variant(i));
        if (!param) continue;
        Ref<IHierStorage> field = fields->AddChild("param");
        field->SetValue("name", Variant(param->GetName()));
        field->SetText(Variant(TextOrEmpty(param->GetValue())));
    }
}

// ---------------------------------------------------------------------------
// TRecordCollection

void TRecordCollection::Insert(const Ref<IRecord>& row, const Variant& position) {
    // The row must be the very object stored under its name; a different object sharing the name,
    // or a row not in the collection, leaves everything unchanged.
    if (!row || Find(Variant(row->GetName())) != row) return;
    const int32_t count = GetCount();
    // A non-numeric position becomes -1 and fails the range check. Example with count 3: positions
    // 0 to 2 pass, and 2 puts the row last once it has been taken out.
    const int64_t target = position.IsNumeric() ? position.ToInt64() : -1;
    // After the removal the positions run from 0 to count - 1, the last
    // appending.
    if (target < 0 || target >= count) return;
    const std::string name = row->GetName();
    // The removal comes first, so InsertItem works on count - 1 rows and target indexes that
    // shorter list.
    TCollection::Delete(Variant(name));
    InsertItem(Ref<IInterface>(row), false, name, int32_t(target));
}

// ---------------------------------------------------------------------------
// TRecordTable

void TRecordTable::Create() {
    TPersistObject::Create();
    SetNodeName("recordtable");
    records_ = Query<IRecordCollection>(CreateAbstractObject(ClassOf<TRecordCollection>()));
}

void TRecordTable::SetParam(const std::string& name, const std::string& value) {
    if (name == "name") {
        SetName(value);
    } else if (name == "record_structure") {
        recordStructure_ = value;
    } else if (name == "max_records") {
        int64_t number = 0;
        // A value outside int32, or any non-number, falls back to 10; negative numbers are kept,
        // and AddRecord treats them as 0.
        maxRecords_ = ParseIntegerText(value, INT32_MIN, INT32_MAX, number)
                          ? static_cast<int32_t>(number)
                          : 10;
    }
}

Ref<IRecord> TRecordTable::NewRecord() const {
    // Each row is built from the record structure text, so it gets exactly that structure's fields
    // with empty values.
    return Query<IRecord>(CreateAbstractObject(ClassOf<TRecord>(), recordStructure_));
}

bool TRecordTable::IsHighScore(int32_t score) {
    // Zero and negative scores never qualify, even in an empty table.
    if (score <= 0) return false;
    const int32_t count = records_->GetCount();
    // While there is room, any positive score qualifies; with maxRecords_ at 0 or below, the table
    // stays empty and this never holds.
    if (count < maxRecords_) return true;
    Ref<IRecord> last = count > 0 ? records_->GetItem(Variant(count - 1)) : nullptr;
    if (!last) return false;
    Ref<IParam> param = last->GetParams()->GetParam(Variant(kScore));
    if (!param) return false;
    int32_t lastScore = 0;
    // A last row whose Score is no integer counts as 0, so any positive score beats it; a last row
    // lacking the field blocks entry. Example: with max 3 and rows 90, 50, 20, a score of 20 is
    // refused as a tie and 21 enters.
    if (!ScoreValue(param->GetValue(), lastScore)) lastScore = 0;
    return lastScore < score;
}

void TRecordTable::AddRecord(const Ref<IRecord>& row) {
    if (!row) return;
    // Because every row name comes from the counter, Add always appends here.
    records_->Add(row);
    SortRecords();
    // The row is looked up by name after sorting, so LastAdded is its ranked position; it is set
    // before trimming.
    lastAdded_ = records_->IndexOf(row->GetName());
    // A limit below 0 keeps no row, like 0.
    const int32_t limit = std::max(maxRecords_, 0);
    while (records_->GetCount() > limit) records_->Delete(Variant(records_->GetCount() - 1));
}

// Descending by score. Rows of equal score end in the order this procedure
// leaves them, which is not a stable sort: a new row can end before an older
// one of the same score. Rankings that players have seen depend on it, so it
// is kept as it is.
bool TRecordTable::SortRecords() {
    // The first pass looks for any neighbouring pair that rises in score; a table already ranked
    // is left alone and answers false, so tied rows keep their order.
    const int32_t count = records_->GetCount();
    bool outOfOrder = false;
    for (int32_t i = 0; i + 1 < count && !outOfOrder; ++i) {
        outOfOrder = records_->GetItem(Variant(i))->GetScore() <
                     records_->GetItem(Variant(i + 1))->GetScore();
    }
    if (!outOfOrder) return false;
    // Each pass moves the best of the rows not yet placed behind those
    // already placed.
    for (int32_t n = count - 1; n >= 0; --n) {
        // The unplaced rows sit at positions 0 to n. best starts at position 0 and is replaced
        // only by a strictly higher score met while scanning down from n, so among tied best rows,
        // position 0 wins if it is one of them, otherwise the highest index does.
        Ref<IRecord> best = records_->GetItem(Variant(0));
        for (int32_t j = n; j >= 1; --j) {
            Ref<IRecord> row = records_->GetItem(Variant(j));
            if (best->GetScore() < row->GetScore()) best = row;
        }
        // Moving best to the last position puts it after the rows already placed. Example: scores
        // 5, 3, 7; pass n=2 moves 7 to the end (5, 3, 7), n=1 moves 5 (3, 7, 5), and n=0 moves 3,
        // giving 7, 5, 3.
        records_->Insert(best, Variant(count - 1));
    }
    return true;
}

Ref<IRecord> TRecordTable::AddScore(const Ref<IParamCollection>& params) {
    if (!params) return nullptr;
    Ref<IParam> scoreParam = params->GetParam(Variant(kScore));
    int32_t score = 0;
    // A missing or non-integer score returns null without any log line.
    if (!scoreParam || !ScoreValue(scoreParam->GetValue(), score)) return nullptr;
    // The player check runs last, so its log line is written only for scores that would otherwise
    // enter.
    if (score <= 0 || !IsHighScore(score) || !HasStorablePlayer(params)) return nullptr;
    Ref<IRecord> row = NewRecord();
    if (!row) return nullptr;
    const Ref<IParamCollection> fields = row->GetParams();
    const int32_t count = fields->GetCount();
    // Fields are copied by the row's own names: given params that the structure lacks are dropped,
    // and structure fields that are not given stay empty.
    for (int32_t i = 0; i < count; ++i) {
        Ref<IParam> field = fields->GetParam(Variant(i));
        Ref<IParam> given = field ? params->GetParam(Variant(field->GetName())) : nullptr;
        if (given) field->SetValue(given->GetValue());
    }
    // Because IsHighScore passed, the new row ranks above any row that trimming removes, so the
    // returned row is still in the table.
    AddRecord(row);
    return row;
}

bool TRecordTable::CanAddForPlayer(const std::string& player) {
    const int32_t count = records_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        Ref<IRecord> row = records_->GetItem(Variant(i));
        if (row && IsOrdinaryRowOf(row, player)) return false;
    }
    return true;
}

Ref<IRecord> TRecordTable::AddPlayerScore(const Ref<IParamCollection>& params) {
    // The player check runs before AddScore's score checks, so a player who already has an
    // ordinary row gets null whatever the score; "Const" rows with the same name do not block.
    if (!params || !CanAddForPlayer(FieldText(params, kPlayer, ""))) return nullptr;
    return AddScore(params);
}

bool TRecordTable::SubmitScore(const Ref<IParamCollection>& params) {
    if (!params) return false;
    const std::string player = FieldText(params, kPlayer, "");
    Ref<IParam> scoreParam = params->GetParam(Variant(kScore));
    int32_t score = 0;
    // A missing or non-integer score becomes 0, which IsHighScore refuses, so the call answers
    // false.
    if (scoreParam && !ScoreValue(scoreParam->GetValue(), score)) score = 0;
    if (!IsHighScore(score) || !HasStorablePlayer(params)) return false;

    Ref<IRecord> own;
    const int32_t count = records_->GetCount();
    // Rows are ranked, so the first ordinary row found is the player's best-placed one.
    for (int32_t i = 0; i < count && !own; ++i) {
        Ref<IRecord> row = records_->GetItem(Variant(i));
        if (row && IsOrdinaryRowOf(row, player)) own = row;
    }
    // When the player has no row yet, the answer is whether AddScore added one, and AddScore
    // repeats the checks above.
    if (!own) return AddScore(params) != nullptr;

    // A player's row keeps the best score they reached: a lower or equal
    // score changes nothing.
    if (score <= own->GetScore()) return false;
    const Ref<IParamCollection> fields = own->GetParams();
    const int32_t fieldCount = fields->GetCount();
    for (int32_t i = 0; i < fieldCount; ++i) {
        Ref<IParam> field = fields->GetParam(Variant(i));
        Ref<IParam> given = field ? params->GetParam(Variant(field->GetName())) : nullptr;
        if (given) field->SetValue(given->GetValue());
    }
    // The update copies every field the params give, not only "Score". The answer is true only
    // when the sort moved rows, so a raised score that keeps its place answers false.
    const bool reordered = SortRecords();
    lastAdded_ = records_->IndexOf(own->GetName());
    // LastAdded points at the updated row even when nothing moved.
    return reordered;
}

void TRecordTable::Clear() {
    ResetLastAdded();
    records_->Clear();
}

void TRecordTable::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    // The file holds the whole table: its rows replace those in memory, so
    // loading twice does not double them.
    records_->Clear();
    // Without a "records" element the table stays empty after the clear.
    Ref<IHierStorage> rows = storage ? storage->GetChild("records", 0) : nullptr;
    if (rows) {
        const int32_t count = rows->GetChildCount("record");
        for (int32_t i = 0; i < count; ++i) {
            Ref<IHierStorage> element = rows->GetChild("record", i);
            Ref<IRecord> row = element ? NewRecord() : nullptr;
            if (!row) continue;
            LoadPersistObject(row, element);
            // Each row goes through AddRecord, so the loaded rows are ranked and trimmed to the
            // table's current limit as they arrive.
            AddRecord(row);
        }
    }
    // AddRecord marked the last loaded row; a load is not an addition, so the mark is dropped.
    lastAdded_ = -1;
}

void TRecordTable::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    Ref<IHierStorage> rows = storage->AddChild("records");
    const int32_t count = records_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        SaveChildObject(records_->GetItem(Variant(i)), rows, "record");
    }
}

// ---------------------------------------------------------------------------
// THighScores

void THighScores::Create() {
    TPersistObject::Create();
    SetNodeName("highscores");
    tables_ =
        Query<IRecordTableCollection>(CreateAbstractObject(ClassOf<TRecordTableCollection>()));
}

void THighScores::SetParam(const std::string& name, const std::string& value) {
    if (name != "record_table") return;
    // The value is the table's whole creation text, and each "record_table" parameter appends one
    // table, in order.
    tables_->Add(Query<IRecordTable>(CreateAbstractObject(ClassOf<TRecordTable>(), value)));
}

Ref<IRecordTable> THighScores::Table(const std::string& name) const {
    // An unknown name gives null, which every caller below turns into false or null.
    return tables_->GetItem(Variant(name));
}

bool THighScores::IsHighScore(int32_t score, const std::string& tableName) {
    Ref<IRecordTable> table = Table(tableName);
    return table && table->IsHighScore(score);
}

Ref<IRecord> THighScores::AddScore(const Ref<IParamCollection>& params,
                                   const std::string& tableName) {
    Ref<IRecordTable> table = Table(tableName);
    return table ? table->AddScore(params) : nullptr;
}

Ref<IRecord> THighScores::AddPlayerScore(const Ref<IParamCollection>& params,
                                         const std::string& tableName) {
    Ref<IRecordTable> table = Table(tableName);
    return table ? table->AddPlayerScore(params) : nullptr;
}

bool THighScores::SubmitScore(const Ref<IParamCollection>& params, const std::string& tableName) {
    Ref<IRecordTable> table = Table(tableName);
    return table && table->SubmitScore(params);
}

void THighScores::ClearAll() {
    const int32_t count = tables_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (Ref<IRecordTable> table = tables_->GetItem(Variant(i))) table->Clear();
    }
}

void THighScores::ResetLastAdded() {
    const int32_t count = tables_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (Ref<IRecordTable> table = tables_->GetItem(Variant(i))) table->ResetLastAdded();
    }
}

void THighScores::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    Ref<IHierStorage> list = storage ? storage->GetChild("recordtables", 0) : nullptr;
    if (!list) return;
    const int32_t count = list->GetChildCount("recordtable");
    for (int32_t i = 0; i < count; ++i) {
        Ref<IHierStorage> element = list->GetChild("recordtable", i);
        if (!element) continue;
        // File elements are matched to the tables the definition created; rows of an unmatched
        // element are dropped, and tables the file omits keep their rows.
        Ref<IRecordTable> table = Table(ReadString(element, "name", ""));
        if (table) LoadPersistObject(table, element);
    }
}

void THighScores::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    Ref<IHierStorage> list = storage->AddChild("recordtables");
    const int32_t count = tables_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        SaveChildObject(tables_->GetItem(Variant(i)), list, "recordtable");
    }
}

TPlayerFileFormat THighScores::FileFormat() {
    // The same format serves reading the player's copy, reading the shipped copy and writing.
    return {kHighScoresFileName, "highscores", GetHighScoresFileKey()};
}

TPlayerFileLoad THighScores::Load(const Ref<IEngine>& engine, bool useDefault) {
    if (!engine) return TPlayerFileLoad::kMissing;
    const TPlayerFileFormat format = FileFormat();
    if (!useDefault) {
        // Only kMissing falls through to the shipped copy, and useDefault skips the player's copy
        // entirely.
        const TPlayerFileLoad result = LoadUserPlayerFile(engine, format, *this);
        // A damaged copy was set aside: the player's scores start empty
        // rather than as the shipped ones.
        if (result != TPlayerFileLoad::kMissing) return result;
    }
    // The shipped copy is only ever read. It is part of the game's data:
    // without it every table starts empty, and the player is told, as of
    // any file of the data that cannot be read.
    const std::string shipped = engine->GetAppDir() + format.fileName;
    const TPlayerFileLoad result = LoadPlayerFile(shipped, format, false, *this);
    // Only a missing shipped copy is reported here; every result, including kMissing, is returned
    // to the caller.
    if (result == TPlayerFileLoad::kMissing) ReportDataDamage(shipped, "it is missing or no file");
    return result;
}

bool THighScores::Save(const Ref<IEngine>& engine) {
    // The file is written from this object's SaveTo, and the answer is SavePlayerFile's.
    return SavePlayerFile(engine, FileFormat(), Ref<IPersistObject>(this));
}
