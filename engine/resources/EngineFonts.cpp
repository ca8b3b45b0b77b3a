/*
 * Glyph records, their collection and bitmap fonts, read from and written to hierarchical storage,
 * plus a substitute font that chains other fonts. A font finds a glyph by turning its code into
 * decimal text and looking that name up in the collection. GetDrawnSymbol falls back to the
 * missing-character marks. The substitute font resolves its list at SetOwner, so lookups before an
 * owner find nothing. Each lookup moves currentFont_, so width, height and surface answer for the
 * font that supplied the last glyph and are read after GetSymbol or GetSymbolByCode.
 */
#include <algorithm>
#include <charconv>
#include <climits>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/base/ParamStringUtils.h"
#include "core/persist/ValueText.h"
#include "engine/resources/EngineImages.h"

// ---------------------------------------------------------------------------
// TSymbol

void TSymbol::Create() {
    TPersistObject::Create();
    SetNodeName("symbol");
}

void TSymbol::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    // The name is the raw text, so a stored "065" names a glyph that the "65" built by
    // GetSymbolByCode never finds.
    const std::string codeText = ReadString(storage, "scancode", "");
    SetName(codeText);
    // A glyph without a usable code keeps an empty rectangle.
    int64_t code;
    // Text outside the int32 range fails to parse, leaving scanCode_ and the rectangle unchanged.
    // An empty code returns without a log line.
    if (!ParseIntegerText(codeText, INT32_MIN, INT32_MAX, code)) {
        if (!codeText.empty()) {
            LogUnconvertedText(storage, "scancode", {}, codeText, TValueForm::kInteger, {});
        }
        return;
    }
    scanCode_ = static_cast<int32_t>(code);
    const int32_t left = ReadInteger(storage, "left", 0);
    const int32_t top = ReadInteger(storage, "top", 0);
    // Width and height are added in 64 bits and clamped. For example, left 2147483000 plus width
    // 1000 gives right INT32_MAX instead of wrapping negative.
    const int64_t right = int64_t{left} + ReadInteger(storage, "width", 0);
    const int64_t bottom = int64_t{top} + ReadInteger(storage, "height", 0);
    rect_ = {left, top, static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX)),
             static_cast<int32_t>(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX))};
    wLeft_ = ReadInteger(storage, "wleft", 0);
    wRight_ = ReadInteger(storage, "wright", 0);
}

void TSymbol::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    // Code, width and height are always written. The other keys are written only when they are
    // non-zero, which matches the load defaults of 0.
    WriteInteger(storage, "scancode", scanCode_, true);
    WriteInteger(storage, "left", rect_.left, rect_.left != 0);
    WriteInteger(storage, "top", rect_.top, rect_.top != 0);
    WriteInteger(storage, "width", GetWidth(), true);
    WriteInteger(storage, "height", GetHeight(), true);
    WriteInteger(storage, "wleft", wLeft_, wLeft_ != 0);
    WriteInteger(storage, "wright", wRight_, wRight_ != 0);
}

// ---------------------------------------------------------------------------
// TSymbolCollection

void TSymbolCollection::Create() {
    TStaticCreationPersistItemCollection::Create();
    SetNodeName("symbols");
    SetItemNodeName("symbol");
    SetItemClass(ClassOf<TSymbol>());
}

// ---------------------------------------------------------------------------
// TFontResource

void TFontResource::Create() {
    TImageResource::Create();
    symbols_ = CreateObject<TSymbolCollection>();
}

Ref<ISymbol> TFontResource::GetSymbol(const WideString& text) {
    if (text.empty()) return nullptr;
    return GetSymbolByCode(text[0]);
}

Ref<ISymbol> TFontResource::GetSymbolByCode(char16_t code) {
    // Glyphs are named by the plain decimal code ("A" is "65").
    char name[8];
    // A char16_t is at most 65535, five digits, so eight bytes always suffice and no terminator is
    // needed, because the length comes from end.
    const auto end = std::to_chars(name, name + sizeof name, static_cast<uint32_t>(code)).ptr;
    return Query<ISymbol>(
        symbols_->Items().GetItemByName(std::string_view(name, static_cast<size_t>(end - name))));
}

void TFontResource::LoadFrom(const Ref<IHierStorage>& storage) {
    TImageResource::LoadFrom(storage);
    // With no storage the table stays as it was, but the height is still recomputed from it.
    if (storage) LoadChildObject(Ref<IPersistObject>(symbols_), storage, "symbols", 0);
    CalcHeight();
}

void TFontResource::SaveTo(const Ref<IHierStorage>& storage) {
    TImageResource::SaveTo(storage);
    SaveChildObject(Ref<IPersistObject>(symbols_), storage, "symbols");
}

void TFontResource::CalcHeight() {
    // Starting at 0 makes an empty table, or glyphs with negative height, give 0.
    fontHeight_ = 0;
    const int32_t count = symbols_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (Ref<ISymbol> symbol = Query<ISymbol>(symbols_->Items().GetItemAt(i)))
            fontHeight_ = std::max(fontHeight_, symbol->GetHeight());
    }
}

Ref<ISymbol> GetDrawnSymbol(IFontResource& font, char16_t code, char16_t* drawn) {
    // Set first so that the caller sees the requested code even when null is returned.
    if (drawn) *drawn = code;
    if (Ref<ISymbol> symbol = font.GetSymbolByCode(code)) return symbol;
    // Control characters get no mark, so a line feed draws nothing instead of "?".
    if (code < u' ') return nullptr;
    for (const char16_t mark : kMissingCharacterMarks) {
        if (Ref<ISymbol> symbol = font.GetSymbolByCode(mark)) {
            if (drawn) *drawn = mark;
            return symbol;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// TFontSubstituteResource

int32_t TFontSubstituteResource::GetWidth() {
    return currentFont_ ? currentFont_->GetWidth() : 0;
}

int32_t TFontSubstituteResource::GetHeight() {
    return currentFont_ ? currentFont_->GetHeight() : 0;
}

Ref<ISurface> TFontSubstituteResource::GetSurface() {
    return currentFont_ ? currentFont_->GetSurface() : nullptr;
}

int32_t TFontSubstituteResource::GetFontHeight() {
    // A nested call through a font that lists this one adds 0, so the outer maximum comes from the
    // other fonts.
    if (inLookup_) return 0;  // a chain that reaches itself
    inLookup_ = true;
    int32_t height = 0;
    for (const Ref<IFontResource>& font : fontList_)
        height = std::max(height, font->GetFontHeight());
    inLookup_ = false;
    return height;
}

Ref<ISymbol> TFontSubstituteResource::GetSymbol(const WideString& text) {
    if (text.empty()) {
        // Asked of every font in turn, none has a glyph: the last one stays.
        if (!fontList_.empty()) currentFont_ = fontList_.back();
        return nullptr;
    }
    return GetSymbolByCode(text[0]);
}

Ref<ISymbol> TFontSubstituteResource::GetSymbolByCode(char16_t code) {
    // Re-entry finds nothing, so a cycle ends instead of recursing.
    if (inLookup_) return nullptr;  // a chain that reaches itself
    inLookup_ = true;
    Ref<ISymbol> symbol;
    for (const Ref<IFontResource>& font : fontList_) {
        // Set before each query, so after the loop it is the font that answered or, on a miss, the
        // last one.
        currentFont_ = font;
        symbol = font->GetSymbolByCode(code);
        if (symbol) break;
    }
    inLookup_ = false;
    return symbol;
}

void TFontSubstituteResource::SetOwner(const Ref<IResourceOwner>& owner) {
    TResource::SetOwner(owner);
    // Cleared first, so a null owner or a new owner never keeps fonts resolved through the old
    // one.
    fontList_.clear();
    currentFont_ = nullptr;
    if (!owner) return;
    TOneArrayOfString names;
    if (Split(fonts_, names, ',') == 0) return;
    for (const std::string& piece : names) {
        const std::string_view name = Trim(piece);
        if (name.empty()) continue;
        Ref<IFontResource> font = Query<IFontResource>(owner->GetResource(std::string(name)));
        if (!font) {
            Log("FONT", "The font list of \"" + GetName() + "\" names \"" + std::string(name) +
                            "\", which is no font; it is skipped.");
            continue;
        }
        // The font itself is skipped. With inLookup_ this keeps a self-listing from looping.
        if (font.get() == static_cast<IFontResource*>(this)) continue;
        bool listed = false;
        // A repeated name keeps its first position in the order of asking.
        for (const Ref<IFontResource>& other : fontList_) listed = listed || other == font;
        if (!listed) fontList_.push_back(std::move(font));
    }
}

void TFontSubstituteResource::Detach() {
    // References are dropped before the base detaches, so no listed font is held past detach.
    fontList_.clear();
    currentFont_ = nullptr;
    TResource::Detach();
}

const TPropertyTable& TFontSubstituteResource::Table() {
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<TFontSubstituteResource>(TResource::Table())
            .Field("fonts", &TFontSubstituteResource::fonts_)
            .Build();
    // clang-format on
    return table;
}
