/*
 * Swaps the pieces of two mosaic cells and animates the swap as a three-state scenario. In
 * "enter", each piece moves into the other cell at once while a snapshot of it flies between the
 * cells. In "flash", pieces that missed home are shown again, and cells whose piece came home get
 * a flash. In "exit", every piece is shown, each cell is marked home (1) or free (0), and the
 * scenario ends. The cells are named by the scenario's "cell1" and "cell2" properties and are held
 * only weakly between states. Meanwhile, cell state 2 marks them busy, and the screen refuses
 * clicks on busy cells.
 */
#include "minigames/MosaicExchange.h"

#include <cmath>
#include <string>

#include "minigames/MosaicValues.h"

using namespace mosaic;

namespace {

// Flight time grows by 5 ms per pixel between the cells and stops at 500 ms. For example, 60 px
// gives 300 ms, and 150 px gives 750, which is cut to 500.
constexpr int32_t kMsPerPixel = 5;
constexpr int32_t kLongestFlightMs = 500;

void SetCellState(const Ref<IWidget>& cell, int32_t state) {
    SetPropertyOf(cell, "state", Variant(state));
}

}  // namespace

// A piece is home when its "row" and "col" equal its cell's; a missing cell or piece is never
// home.
bool IsMosaicPieceHome(const Ref<IWidget>& cell, const Ref<IWidget>& piece) {
    if (!cell || !piece) return false;
    return PropertyOf(piece, "row") == PropertyOf(cell, "row") &&
           PropertyOf(piece, "col") == PropertyOf(cell, "col");
}

int32_t TMosaicExchangeCellsScenario::FlightTime(double distance) {
    const int32_t ms = SaturatingRound<int32_t>(kMsPerPixel * distance);
    return ms >= kLongestFlightMs ? kLongestFlightMs : ms;
}

void TMosaicExchangeCellsScenario::Create() {
    using S = TMosaicExchangeCellsScenario;
    TStateScenario::Create();
    // Each state names the state that follows it; "exit" names none, so it is the last.
    AddState("enter", "flash", &S::ExchangeEnter, &S::CreatedWidgetsGone);
    AddState("flash", "exit", &S::ExchangeFlash, &S::CreatedWidgetsGone);
    AddState("exit", "", &S::ExchangeExit, &S::AlwaysTrue);
}

bool TMosaicExchangeCellsScenario::LockCells(Ref<IWidget>& cellA, Ref<IWidget>& cellB) const {
    cellA = cellA_.Lock();
    cellB = cellB_.Lock();
    return cellA && cellB;
}

void TMosaicExchangeCellsScenario::ExchangeEnter() {
    const std::string nameA = TextOrEmpty(GetProperty("cell1"));
    const std::string nameB = TextOrEmpty(GetProperty("cell2"));
    const auto findCell = [this](const std::string& name) -> Ref<IWidget> {
        // Paths are taken from this scenario two levels up, where cells_group sits beside the
        // scenario group; an empty name finds nothing.
        return name.empty() ? nullptr : FindWidget("../../cells_group/" + name);
    };
    const Ref<IWidget> cellA = findCell(nameA);
    const Ref<IWidget> cellB = findCell(nameB);
    // Both pieces are held here while the cells' lists let them go.
    const Ref<IWidget> pieceA = PieceOf(cellA);
    const Ref<IWidget> pieceB = PieceOf(cellB);
    // A cell that is missing, has no piece, or is both cells leaves the board
    // untouched.
    if (!pieceA || !pieceB || cellA == cellB) return;
    // The cells are stored only after the checks pass. When "enter" returns early, "flash" and
    // "exit" find no cells, and the scenario simply dies.
    cellA_ = Weak<IWidget>(cellA);
    cellB_ = Weak<IWidget>(cellB);

    // Pieces stay hidden while their snapshots fly. Each cell's list is emptied and given the
    // other piece, and state 2 keeps clicks off both cells.
    pieceA->SetVisible(false);
    pieceB->SetVisible(false);
    const Ref<IWidgetCollection> childrenA = cellA->GetChildren();
    const Ref<IWidgetCollection> childrenB = cellB->GetChildren();
    childrenA->Clear();
    childrenB->Clear();
    childrenA->AddWidget(pieceB);
    childrenB->AddWidget(pieceA);
    SetCellState(cellA, 2);
    SetCellState(cellB, 2);

    const double leftA = cellA->GetDrawLeft(), topA = cellA->GetDrawTop();
    const double leftB = cellB->GetDrawLeft(), topB = cellB->GetDrawTop();
    // One lifetime serves both flights; it comes from the straight-line distance between the two
    // cells' drawn corners.
    const Variant lifetime(std::to_string(FlightTime(std::hypot(leftA - leftB, topA - topB))));
    const Ref<IWidget> self(this);
    const Ref<IParamCollection> params = NewParams();
    // Both calls fill the same params collection. Each flight is named after the cell it leaves
    // and carries a snapshot of the piece it moves, so piece A flies from A to B, where it now
    // lives.
    const auto fly = [&](const std::string& name, double x1, double y1, double x2, double y2,
                         const Ref<IWidget>& piece) {
        params->SetValue("name", Variant(name));
        params->SetValue("x1", Variant(x1));
        params->SetValue("y1", Variant(y1));
        params->SetValue("x2", Variant(x2));
        params->SetValue("y2", Variant(y2));
        params->SetValue("lifetime", lifetime);
        if (const Ref<IWidget> flight = CreateChildWidget(self, "move_picture", params, true)) {
            flight->SetProperty("surface", Variant(Ref<IInterface>(piece->GetSnapshot())));
        }
    };
    fly(nameA, leftA, topA, leftB, topB, pieceA);
    fly(nameB, leftB, topB, leftA, topA, pieceB);
}

void TMosaicExchangeCellsScenario::ExchangeFlash() {
    Ref<IWidget> cellA, cellB;
    if (!LockCells(cellA, cellB)) return;
    const Ref<IWidget> self(this);
    const Ref<IParamCollection> params = NewParams();
    bool cameHome = false;
    for (const Ref<IWidget>& cell : {cellA, cellB}) {
        const Ref<IWidget> piece = PieceOf(cell);
        if (!piece) continue;
        if (IsMosaicPieceHome(cell, piece)) {
            // The piece stays hidden, and the cell in the exchange, until
            // "exit": the flash stands in for it meanwhile.
            cell->SetProperty("picture/shadow/visible", Variant(false));
            params->SetValue("name", Variant("mosaic_cell_flash_" + cell->GetName()));
            params->SetValue("anchor_left", Variant(cell->GetDrawLeft()));
            params->SetValue("anchor_top", Variant(cell->GetDrawTop()));
            if (const Ref<IWidget> flash =
                    CreateChildWidget(self, "mosaic_cell_flash", params, true)) {
                flash->SetProperty("surface", PropertyOf(cell, "picture/image"));
            }
            cameHome = true;
        } else {
            // A piece that missed its home is shown now, and its cell becomes free for clicks
            // again.
            piece->SetVisible(true);
            SetCellState(cell, 0);
        }
    }
    // The success sound plays once, even when both pieces came home.
    if (!cameHome) return;
    IWidgetOwner* owner = GetOwner();
    if (const Ref<IWindow> window = owner ? owner->GetWindow() : nullptr) {
        window->PlaySound("sound_correct_click");
    }
}

void TMosaicExchangeCellsScenario::ExchangeExit() {
    Ref<IWidget> cellA, cellB;
    if (LockCells(cellA, cellB)) {
        for (const Ref<IWidget>& cell : {cellA, cellB}) {
            const Ref<IWidget> piece = PieceOf(cell);
            if (piece) piece->SetVisible(true);
            // Cells holding their home piece become 1, which the screen counts toward completion;
            // the others become 0.
            SetCellState(cell, IsMosaicPieceHome(cell, piece) ? 1 : 0);
        }
    }
    // The scenario dies in every case, including when its cells are gone.
    SetDead(true);
}

void RegisterMosaicExchangeClasses() {
    RegisterObjectClass(ClassOf<TMosaicExchangeCellsScenario>(), "scenario_mosaic_exchange_cells");
}
