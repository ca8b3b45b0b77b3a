/*
 * Draws a high-score table as a grid. Each configured column pairs a row field with a child widget
 * that serves as that column's cell. Render reuses one cell widget per column for every row: it
 * sets the widget's fill colour and text, then draws it shifted down by the row height, with the
 * table's LastAdded row in the selected colour. The table is attached through the "recordtable"
 * property or SetRecordTable, and LoadFrom and SaveTo read and write the column layout and sizes.
 */
#include "game/HighScoresGrid.h"

#include <limits>

#include "core/base/SafeConvert.h"
#include "core/base/Utf8.h"
#include "core/object/GeneralClasses.h"
#include "engine/EngineStartup.h"
#include "widgets/TextWidget.h"

// Built once, on first use, on top of the base widget's property table; "recordtable" is read and
// written through the two functions below.
const TPropertyTable& THighScoresGridControl::Table() {
    using G = THighScoresGridControl;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<G>(TControlWidget::Table())
            .Field("rowheight", &G::rowHeight_, 0).SaveAlways().StorageOnly()
            .Field("font_height", &G::fontHeight_, 0).SaveAlways().StorageOnly()
            .Field("color", &G::color_, 0u).Color().SaveAlways().StorageOnly()
            .Field("selectedcolor", &G::selectedColor_, 0u).Color().SaveAlways().StorageOnly()
            .Field("column_name_with_format_number", &G::numberColumn_).StorageOnly()
            .Custom("recordtable", &G::RecordTableProperty, &G::SetRecordTableProperty)
            .Build();
    // clang-format on
    return table;
}

Variant THighScoresGridControl::RecordTableProperty(THighScoresGridControl& grid) {
    // When no table is set, the property reads as an unassigned variant.
    return grid.recordTable_ ? Variant(grid.recordTable_) : Variant();
}

void THighScoresGridControl::SetRecordTableProperty(THighScoresGridControl& grid,
                                                    const Variant& value) {
    Ref<IInterface> object;
    try {
        object = value.ToInterface();
    } catch (const Exception&) {
        // A value that is no object shows no table.
    }
    grid.SetRecordTable(Query<IRecordTable>(object));
}

void THighScoresGridControl::SetRecordTable(const Ref<IRecordTable>& table) {
    recordTable_ = table;
    SetChanged(true);
}

void THighScoresGridControl::LoadFrom(const Ref<IHierStorage>& storage) {
    TControlWidget::LoadFrom(storage);
    if (!storage) return;
    // The defaults depend on the values read before them.
    rowHeight_ = ReadInteger(storage, "rowheight", GetHeight() / 10);
    fontHeight_ = ReadInteger(storage, "font_height", rowHeight_);
    // Columns are rebuilt on each load, so loading again adds no duplicates; without a "columns"
    // element the grid has no columns.
    columns_.clear();
    const Ref<IHierStorage> list = storage->GetChild("columns", 0);
    if (!list) return;
    const int32_t count = list->GetChildCount("column");
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IHierStorage> column = list->GetChild("column", i);
        if (!column) continue;
        columns_.push_back({ReadString(column, "name", ""), ReadString(column, "widgetname", "")});
    }
}

void THighScoresGridControl::SaveTo(const Ref<IHierStorage>& storage) {
    TControlWidget::SaveTo(storage);
    const Ref<IHierStorage> list = storage->AddChild("columns");
    for (const TGridColumn& column : columns_) {
        const Ref<IHierStorage> node = list->AddChild("column");
        node->SetValue("name", Variant(column.fieldName));
        node->SetValue("widgetname", Variant(column.widgetName));
    }
}

void THighScoresGridControl::ClearContent() {
    columns_.clear();
    TControlWidget::ClearContent();
}

bool THighScoresGridControl::CellText(IRecord& row, const std::string& field,
                                      std::string& text) const {
    const Ref<IParamCollection> params = row.GetParams();
    const Ref<IParam> param = params ? params->GetParam(Variant(field)) : nullptr;
    if (!param) return false;
    const Variant value = param->GetValue();
    // Unassigned or empty values answer false, and Render then draws nothing for that cell in that
    // row.
    if (value.IsUnassigned()) return false;
    text = value.ToString();
    if (text.empty()) return false;
    // Only the one configured column is reformatted, and only when its value converts to an
    // integer.
    if (field == numberColumn_) {
        try {
            text = FormatThousands(value.ToInt());
        } catch (const Exception&) {
            // A value that is no integer is shown as it is.
        }
    }
    return true;
}

void THighScoresGridControl::Render(ISurface& surface, int32_t x, int32_t y) {
    if (!recordTable_) return;
    const Ref<IRecordCollection> rows = recordTable_->GetRecords();
    if (!rows) return;
    // Only the row at this position gets selectedColor_; -1 matches no row.
    const int32_t lastAdded = recordTable_->GetLastAdded();
    const int32_t count = rows->GetCount();
    std::string text;
    for (const TGridColumn& column : columns_) {
        // A column whose widget name matches no child is skipped for every row.
        const Ref<IWidget> cell = Children().GetWidgetByName(column.widgetName);
        if (!cell) continue;
        for (int32_t r = 0; r < count; ++r) {
            const Ref<IRecord> row = rows->GetItem(Variant(r));
            if (!row) continue;
            cell->SetProperty("fillcolor",
                              Variant(int64_t{r == lastAdded ? selectedColor_ : color_}));
            if (!CellText(*row, column.fieldName, text)) continue;
            // Players' names are shown as typed.
            ShowName(*cell, UTF8ToWide(text));
            const int64_t left = int64_t{SaturatingRound<int32_t>(cell->GetLeft())} + x;
            // The sum is done in 64 bits so that r * rowHeight_ plus the offsets cannot overflow
            // before clamping. Example: a cell top of 40, y 100, row 2 and row height 30 give 200.
            const int64_t top =
                int64_t{SaturatingRound<int32_t>(cell->GetTop())} + y + int64_t{r} * rowHeight_;
            // The same cell widget is drawn once per row, so after Render its text and colour are
            // those of the last row drawn.
            cell->Render(surface, ClampToInt32(left), ClampToInt32(top));
        }
    }
}

void RegisterHighScoresGrid() {
    // Registering the class lets the control be created by the name "HighScoresGridControl".
    RegisterObjectClass(ClassOf<THighScoresGridControl>(), "HighScoresGridControl");
}
