/*
 * Lays out and draws a text in the glyphs of the widget's image resource taken as a font. Describe
 * turns each UTF-16 unit into a TSymbolInfo (glyph size, side room, place in the font picture),
 * and Layout places the symbols on one line or wraps them, hiding what does not fit and reporting
 * it in a TLayoutFit. Relayout runs both after every change to the text, font or layout settings
 * and keeps symbols_, textRect_ and fitsBox_. PrepareTextSurface draws the shown glyphs once into
 * a cached surface, redrawn only when surfaceDirty_ is set, and Render copies that surface. Free
 * helpers shorten names to a width with an ellipsis.
 */
#include "widgets/TextWidget.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/base/SafeConvert.h"
#include "core/base/Utf8.h"
#include "core/lang/MultiLanguages.h"
#include "widgets/WidgetInternal.h"

namespace {

TRect MakeRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // Layout works in 64 bits; each coordinate is clamped into the 32-bit rectangle here.
    return {ClampToInt32(left), ClampToInt32(top), ClampToInt32(right), ClampToInt32(bottom)};
}

// Where a line of lineWidth starts in a box of width.
int64_t LineStart(const std::string& align, int64_t width, int64_t lineWidth) {
    // With width 100 and a line of 40: "right" starts at 60, "center" at 30, anything else at 0; a
    // line wider than the box starts left of it.
    if (align == "right") return width - lineWidth;
    if (align == "center") return (width - lineWidth) / 2;
    return 0;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The glyph drawn for text[i] (see GetDrawnSymbol), and its code in drawn; a
// character beyond U+FFFF is drawn once, for its first half.
Ref<ISymbol> DrawnGlyphAt(IFontResource& font, const WideString& text, size_t i, char16_t& drawn) {
    // Cleared first so a character without a glyph leaves 0.
    drawn = 0;
    // The second half of a surrogate pair gives no glyph, so such a character is measured and
    // drawn once.
    if (i > 0 && IsLowSurrogate(text[i]) && IsHighSurrogate(text[i - 1])) return nullptr;
    return GetDrawnSymbol(font, text[i], &drawn);
}

// Whether a line may end just after symbols[i]: a slash or a hyphen that
// follows a character of its word on the line begun at first (one that
// begins a word, "/home" or "-5", stays with it).
bool BreaksAfter(const std::vector<TSymbolInfo>& symbols, int64_t first, int64_t i) {
    const char16_t c = symbols[size_t(i)].character;
    // i <= first means the mark begins the line, which gives no place to end it.
    if ((c != u'/' && c != u'-') || i <= first) return false;
    const char16_t before = symbols[size_t(i - 1)].character;
    return before != u' ' && before != u'\n';
}

}  // namespace

WideString EllipsisFor(ITextWidget& widget) {
    // The single ellipsis character when the font has it, else three full stops.
    return widget.HasGlyph(u'\u2026') ? WideString(u"\u2026") : WideString(u"...");
}

WideString FitWithEllipsis(ITextWidget& widget, const WideString& name,
                           const std::function<WideString(const WideString& name)>& around) {
    // around wraps the name (in quotes, say), and the wrapped result is what must fit the widget's
    // width.
    const int64_t room = widget.GetWidth();
    const auto fits = [&](const WideString& text) { return widget.GetTextWidth(text) <= room; };
    WideString whole = around(name);
    // An empty name or one that fits whole comes back as it is, so the search below only tries
    // strictly shorter starts.
    if (name.empty() || fits(whole)) return whole;
    const WideString dots = EllipsisFor(widget);
    // The name's start of keep characters, a character beyond U+FFFF whole,
    // and the ellipsis.
    const auto cut = [&](size_t keep) {
        // Keeping a lone first half of a pair would split the character, so it goes too.
        if (keep > 0 && IsHighSurrogate(name[keep - 1])) --keep;
        // Trailing blanks before the ellipsis read as a gap, not as the cut.
        while (keep > 0 && name[keep - 1] == u' ') --keep;
        return name.substr(0, keep) + dots;
    };
    // The longest start that fits; the ellipsis alone when none does.
    size_t low = 0, high = name.size() - 1;
    while (low < high) {
        const size_t middle = high - (high - low) / 2;
        if (fits(around(cut(middle)))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return around(cut(low));
}

WideString FitWithEllipsis(ITextWidget& widget, const WideString& name) {
    return FitWithEllipsis(widget, name, [](const WideString& text) { return text; });
}

void ShowName(IWidget& widget, const WideString& name) {
    if (auto* text = dynamic_cast<ITextWidget*>(&widget)) {
        // A text widget gets the fitted name through SetText, which skips the language tables;
        // other widgets get it unshortened as "text_utf8".
        text->SetText(FitWithEllipsis(*text, name));
    } else {
        widget.SetProperty("text_utf8", Variant(WideToUTF8(name)));
    }
}

WideString TranslateDisplayText(const std::string& utf8) {
    const std::string text = Translate(utf8);
    WideString wide = UTF8ToWide(text);
    // When the UTF-8 conversion yields nothing for a non-empty text, the text is widened by
    // StringToWide instead.
    if (wide.empty() && !text.empty()) return StringToWide(text);
    return wide;
}

// Each layout setting is listed twice under one name: the accessor, not stored, makes runtime sets
// go through the setter and relayout, while the storage-only field is read and written directly.
const TPropertyTable& TTextWidget::Table() {
    using W = TTextWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TImageWidget::Table())
            .Custom("text", &W::TextProperty, &W::SetTextProperty)
            .Custom("text_utf8", &W::TextUtf8Property, &W::SetTextUtf8Property)
            .Accessor("multiline", &W::GetMultiline, &W::SetMultiline).NotStored().NoAssign()
            .Accessor("usefixedwidth", &W::GetUseFixedWidth, &W::SetUseFixedWidth).NotStored().NoAssign()
            .Accessor("fixedwidth", &W::GetFixedWidth, &W::SetFixedWidth).NotStored().NoAssign()
            .Accessor("textalign", &W::GetTextAlign, &W::SetTextAlign).NotStored().NoAssign()
            .Accessor("textvertalign", &W::GetTextVertAlign, &W::SetTextVertAlign).NotStored().NoAssign()
            .Field("textlineheight", &W::textLineHeight_, 0).SaveAlways()
            .Field("usefixedwidth", &W::useFixedWidth_, false).SaveAlways().StorageOnly()
            .Field("multiline", &W::multiline_, false).SaveAlways().StorageOnly()
            .Field("fixedwidth", &W::fixedWidth_, 0).SaveAlways().StorageOnly()
            .Field("textalign", &W::textAlign_, std::string("left")).SaveAlways().StorageOnly()
            .Field("textvertalign", &W::textVertAlign_, std::string("top")).SaveAlways().StorageOnly()
            .Build();
    // clang-format on
    return table;
}

Variant TTextWidget::TextProperty(TTextWidget& widget) {
    return Variant(widget.text_);
}

void TTextWidget::SetTextProperty(TTextWidget& widget, const Variant& value) {
    // Both text setters pass the value through the language tables; both getters answer text_ as
    // held.
    widget.SetText(TranslateDisplayText(WideToUTF8(value.ToWideString())));
}

Variant TTextWidget::TextUtf8Property(TTextWidget& widget) {
    return Variant(WideToUTF8(widget.text_));
}

void TTextWidget::SetTextUtf8Property(TTextWidget& widget, const Variant& value) {
    widget.SetText(TranslateDisplayText(value.ToString()));
}

void TTextWidget::LoadFrom(const Ref<IHierStorage>& storage) {
    TImageWidget::LoadFrom(storage);
    // The stored text is translated when read.
    text_ = ReadTranslatedText(storage, "text", "");
    // With fixedWidth_ 0 every glyph would advance by 0 and the text would pile up on one spot.
    if (fixedWidth_ == 0) useFixedWidth_ = false;
}

void TTextWidget::Attach(IWidgetOwner* owner) {
    TImageWidget::Attach(owner);
    // Laid out again now that the widget is attached.
    Relayout();
}

void TTextWidget::Invalidate() {
    // Layout comes before the base invalidation so the repaint sees the new places.
    Relayout();
    TImageWidget::Invalidate();
}

void TTextWidget::SetChanged(bool value) {
    TImageWidget::SetChanged(value);
    // Any change needs the cached picture redrawn.
    if (value) surfaceDirty_ = true;
}

void TTextWidget::SetResourceName(const std::string& name) {
    TImageWidget::SetResourceName(name);
    // Also under the same name: the resource behind it may have been replaced.
    Relayout();
}

void TTextWidget::SetText(const WideString& text) {
    // Every setter below returns early on an equal value, so a repeated set costs no layout.
    if (text == text_) return;
    text_ = text;
    Relayout();
}

void TTextWidget::SetFixedWidth(int32_t value) {
    if (value == fixedWidth_) return;
    fixedWidth_ = value;
    Relayout();
}

void TTextWidget::SetUseFixedWidth(bool value) {
    if (value == useFixedWidth_) return;
    useFixedWidth_ = value;
    Relayout();
}

void TTextWidget::SetTextAlign(const std::string& value) {
    if (value == textAlign_) return;
    textAlign_ = value;
    Relayout();
}

void TTextWidget::SetMultiline(bool value) {
    if (value == multiline_) return;
    multiline_ = value;
    Relayout();
}

void TTextWidget::SetTextVertAlign(const std::string& value) {
    if (value == textVertAlign_) return;
    textVertAlign_ = value;
    Relayout();
}

Ref<IFontResource> TTextWidget::GetFont() {
    // Null when the resource is not a font; widths, heights and layouts then give nothing.
    return Query<IFontResource>(GetImageResource());
}

int32_t TTextWidget::GetTextWidth(const WideString& text) {
    const Ref<IFontResource> font = GetFont();
    if (!font) return 0;
    int64_t width = 0;
    char16_t drawn = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (const Ref<ISymbol> glyph = DrawnGlyphAt(*font, text, i, drawn)) {
            // Only advances count, with no side room; a character without a glyph adds nothing and
            // a character beyond U+FFFF counts once.
            width += useFixedWidth_ ? fixedWidth_ : glyph->GetWidth();
        }
    }
    return ClampToInt32(width);
}

int32_t TTextWidget::GetTextHeight(const WideString& text) {
    const Ref<IFontResource> font = GetFont();
    if (!font) return 0;
    int32_t height = 0;
    char16_t drawn = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (const Ref<ISymbol> glyph = DrawnGlyphAt(*font, text, i, drawn)) {
            // The tallest glyph, 0 for a text with none.
            height = std::max(height, glyph->GetHeight());
        }
    }
    return height;
}

bool TTextWidget::GetSymbolPosition(int32_t index, TRect& rect) {
    // index counts UTF-16 units from 1; a hidden symbol (cut, wrapped away or without a glyph) has
    // no place.
    if (index < 1 || size_t(index) > symbols_.size()) return false;
    const TSymbolInfo& symbol = symbols_[size_t(index) - 1];
    if (!symbol.shown) return false;
    // Symbol places are relative to the widget; the answer is moved to where it is drawn.
    rect = ShiftRect(symbol.rect, RoundToInt(GetDrawLeft()), RoundToInt(GetDrawTop()));
    return true;
}

int32_t TTextWidget::Advance(const TSymbolInfo& symbol, bool withRoom) const {
    // A fixed width replaces every advance, side room included.
    if (useFixedWidth_) return fixedWidth_;
    const int32_t width = ClampToInt32(symbol.rect.Width());
    if (!withRoom) return width;
    // Side room counts only when asked: width 10, wLeft 1, wRight 2 give 13, which multiline
    // layout uses and a single line does not.
    return ClampToInt32(int64_t{symbol.wLeft} + width + symbol.wRight);
}

void TTextWidget::Describe(IFontResource& font, const WideString& text, TSymbols& symbols) {
    // A text repeats its characters: each ASCII glyph is asked of the font
    // once per layout.
    struct TGlyphEntry {
        bool known = false;
        TSymbolInfo info;
    };
    std::array<TGlyphEntry, 128> ascii{};
    const auto describe = [&font, &text](size_t i) {
        TSymbolInfo info;
        char16_t drawn = 0;
        if (const Ref<ISymbol> glyph = DrawnGlyphAt(font, text, i, drawn)) {
            // A substitute glyph (drawn differs from the character) is still shown but not counted
            // as the font's own.
            info.inFont = drawn == text[i];
            info.shown = true;
            info.drawn = drawn;
            info.rect = {0, 0, glyph->GetWidth(), glyph->GetHeight()};
            info.wLeft = glyph->GetWLeft();
            info.wRight = glyph->GetWRight();
            info.glyph = glyph->GetRect();
        }
        return info;
    };
    symbols.clear();
    symbols.reserve(text.size());
    // The cache is keyed by the character only; character and index are written after the copy, so
    // each symbol keeps its own.
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t character = text[i];
        if (character < ascii.size()) {
            TGlyphEntry& entry = ascii[character];
            if (!entry.known) {
                entry.info = describe(i);
                entry.known = true;
            }
            symbols.push_back(entry.info);
        } else {
            symbols.push_back(describe(i));
        }
        TSymbolInfo& symbol = symbols.back();
        symbol.character = character;
        // 1-based, matching GetSymbolPosition.
        symbol.index = ClampToInt32(int64_t(i) + 1);
    }
}

TTextWidget::TLayoutFit TTextWidget::Layout(TSymbols& symbols, int32_t fontHeight) {
    return multiline_ ? LayoutLines(symbols, fontHeight) : LayoutLine(symbols, fontHeight);
}

void TTextWidget::Relayout() {
    // The flags are set even without a font, so the widget repaints with its last layout.
    SetChanged(true);
    SetMoved(true);
    surfaceDirty_ = true;
    const Ref<IFontResource> font = GetFont();
    if (!font) return;
    ++layoutCount_;
    fontHeight_ = font->GetFontHeight();

    // Noted so PrepareTextSurface can tell whether the glyph places in symbols_ came from the font
    // it is about to draw with.
    layoutFont_ = font.get();

    Describe(*font, text_, symbols_);
    const TLayoutFit fit = Layout(symbols_, fontHeight_);
    fitsBox_ = fit.Whole();
    // A cut text is a fault of whoever gave it: said once, not every layout.
    // A box of no width holds a text it is not meant to show.
    if (fit.cutFrom >= 0 && GetWidth() > 0 && text_ != loggedCut_) {
        loggedCut_ = text_;
        Log("WIDGET", DescribeWidget(*this) + ": the text \"" + WideToUTF8(text_) +
                          "\" does not fit; it is cut before its character " +
                          std::to_string(fit.cutFrom + 1));
    }

    // The union of every shown glyph; it stays empty when none is shown, and GetBounds and Render
    // rely on that.
    textRect_ = {};
    bool any = false;
    for (const TSymbolInfo& symbol : symbols_) {
        if (!symbol.shown) continue;
        if (!any) {
            textRect_ = symbol.rect;
            any = true;
            continue;
        }
        textRect_.left = std::min(textRect_.left, symbol.rect.left);
        textRect_.top = std::min(textRect_.top, symbol.rect.top);
        textRect_.right = std::max(textRect_.right, symbol.rect.right);
        textRect_.bottom = std::max(textRect_.bottom, symbol.rect.bottom);
    }
}

bool TTextWidget::FitsBox(const WideString& text) {
    const Ref<IFontResource> font = GetFont();
    if (!font) return false;
    TSymbols symbols;
    // A trial layout on a scratch list: symbols_ and the logged text are left as they are.
    Describe(*font, text, symbols);
    return Layout(symbols, font->GetFontHeight()).Whole();
}

bool TTextWidget::HasGlyph(char16_t character) {
    const Ref<IFontResource> font = GetFont();
    // Only the font's own glyph for the code counts, not a substitute.
    return font && font->GetSymbolByCode(character);
}

TTextWidget::TLayoutFit TTextWidget::LayoutLine(TSymbols& symbols, int32_t fontHeight) {
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    TLayoutFit fit;
    // What fits: once a glyph overflows, it and every later one are hidden.
    int64_t x = 0;
    int64_t lineHeight = 0;
    // Example: width 50 and glyphs 20 wide: the third starts at 40, 60 > 50, so it and all after
    // it hide and cutFrom is 2.
    for (TSymbolInfo& symbol : symbols) {
        if (!symbol.shown) continue;
        const int64_t advance = Advance(symbol, false);
        if (fit.cutFrom >= 0 || x + advance > width) {
            if (fit.cutFrom < 0) fit.cutFrom = symbol.index - 1;
            symbol.shown = false;
            continue;
        }
        lineHeight = std::max<int64_t>(lineHeight, symbol.rect.Height());
        x += advance;
    }
    // A positive font height sets the line's height, whatever glyphs are on it.
    if (fontHeight > 0) lineHeight = fontHeight;

    int64_t start = LineStart(textAlign_, width, x);
    int64_t top = 0;
    if (textVertAlign_ == "middle") {
        top = (height - lineHeight) / 2;
    } else if (textVertAlign_ == "bottom") {
        top = height - lineHeight;
    }
    for (TSymbolInfo& symbol : symbols) {
        if (!symbol.shown) continue;
        const int64_t w = symbol.rect.Width();
        const int64_t h = symbol.rect.Height();
        // A fixed cell centres its glyph: cell 12 and glyph 8 put it 2 in.
        const int64_t cell = useFixedWidth_ ? (int64_t{fixedWidth_} - w) / 2 : 0;
        symbol.rect = MakeRect(start + cell, top, start + cell + w, top + h);
        start += useFixedWidth_ ? fixedWidth_ : w;
    }
    return fit;
}

TTextWidget::TLayoutFit TTextWidget::LayoutLines(TSymbols& symbols, int32_t fontHeight) {
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    // A textlineheight of 0 steps by the font height.
    const int64_t step = textLineHeight_ != 0 ? textLineHeight_ : fontHeight;
    const int64_t count = int64_t(symbols.size());
    TLayoutFit fit;
    int64_t top = 0;
    int64_t lines = 0;
    int64_t first = 0;
    bool done = count == 0;
    // Each line takes at least one character, so this ends whatever the step.
    while (!done && top <= height) {
        // Up to the first line feed, or to the first glyph that overflows,
        // noting the last place the line may end before it: a space (the
        // line ends before it) or a slash or hyphen inside a word (the line
        // ends with it: a path breaks between its folders, a hyphenated
        // word after its hyphen).
        int64_t lineWidth = 0;
        int64_t breakAt = -1;
        bool atSpace = false;
        int64_t end = -1;
        for (int64_t i = first; i < count && end < 0; ++i) {
            const TSymbolInfo& symbol = symbols[size_t(i)];
            // The line feed ends the line and is itself part of it.
            if (symbol.character == u'\n') end = i;
            if (symbol.character == u' ') {
                breakAt = i;
                atSpace = true;
            }
            if (symbol.shown) {
                lineWidth += Advance(symbol, true);
                // The overflowing glyph becomes the line's end for now and is taken back below.
                if (lineWidth > width) end = i;
            }
            // Marks on the overflowing glyph are not noted: the line cannot end after it.
            if (end < 0 && BreaksAfter(symbols, first, i)) {
                breakAt = i;
                atSpace = false;
            }
        }
        // No feed and no overflow: the rest of the text is the last line.
        if (end < 0) end = count - 1;
        // Symbol i taken off the line's end.
        const auto takeBack = [&](int64_t i) {
            const TSymbolInfo& symbol = symbols[size_t(i)];
            if (symbol.shown) lineWidth -= Advance(symbol, true);
        };
        // Example: width 50, each glyph 10, "ab cdef": "e" at index 5 makes 60, breakAt is the
        // space at 2, so the line keeps "ab" at width 20, the space hides and the next line starts
        // with "cdef".
        if (lineWidth > width) {
            if (breakAt > first && atSpace) {
                // The line ends before the space; the next one after it.
                for (int64_t i = end; i >= breakAt; --i) takeBack(i);
                symbols[size_t(breakAt)].shown = false;
                end = breakAt;
            } else if (breakAt > first) {
                // The slash or hyphen stays at the line's end; only what follows it is taken back.
                for (; end > breakAt; --end) takeBack(end);
            } else {
                // A word longer than the line, with nowhere to break: after
                // its last character that fits, the rest on the next line.
                for (; end > first && lineWidth > width; --end) takeBack(end);
                if (lineWidth > width) fit.inBox = false;  // one glyph wider than the line
                if (end + 1 < count) fit.wordBroken = true;
            }
        }

        // Each line is aligned on its own width.
        int64_t start = LineStart(textAlign_, width, lineWidth);
        for (int64_t i = first; i <= end; ++i) {
            TSymbolInfo& symbol = symbols[size_t(i)];
            if (!symbol.shown) continue;
            const int64_t w = symbol.rect.Width();
            const int64_t h = symbol.rect.Height();
            if (useFixedWidth_) {
                const int64_t cell = (int64_t{fixedWidth_} - w) / 2;
                symbol.rect = MakeRect(start + cell, top, start + cell + w, top + h);
                start += fixedWidth_;
            } else {
                // Without a fixed width the side room goes before and after each glyph, as Advance
                // counted it.
                start += symbol.wLeft;
                symbol.rect = MakeRect(start, top, start + w, top + h);
                start += w + symbol.wRight;
            }
        }
        done = end == count - 1;
        first = end + 1;
        top += step;
        ++lines;
    }
    // The characters below the last line that fits are not shown.
    if (!done) {
        for (int64_t i = first; i < count; ++i) {
            TSymbolInfo& symbol = symbols[size_t(i)];
            if (symbol.shown && fit.cutFrom < 0) fit.cutFrom = i;
            symbol.shown = false;
        }
    }
    // More than one line: each below the first lies inside the height.
    if (lines > 1 && fontHeight + step * (lines - 1) > height) fit.inBox = false;

    int64_t offset = 0;
    if (textVertAlign_ == "middle") {
        // Example: height 100, font 20, step 24, two lines: middle moves every glyph down by 28.
        offset = (height - fontHeight - step * (lines - 1)) / 2;
    } else if (textVertAlign_ == "bottom") {
        offset = height - fontHeight - step * (lines - 1);
    }
    if (offset == 0) return fit;
    for (TSymbolInfo& symbol : symbols) {
        if (!symbol.shown) continue;
        symbol.rect.top = ClampToInt32(symbol.rect.top + offset);
        symbol.rect.bottom = ClampToInt32(symbol.rect.bottom + offset);
    }
    return fit;
}

TRect TTextWidget::GetBounds() {
    TRect bounds = TImageWidget::GetBounds();
    if (textRect_.IsEmpty()) return bounds;
    // The text may reach outside the widget's own box (an overflowing centred line, say); the
    // bounds grow to hold it.
    const TRect text = ShiftRect(textRect_, RoundToInt(GetLeft()), RoundToInt(GetTop()));
    bounds.left = std::min(bounds.left, text.left);
    bounds.top = std::min(bounds.top, text.top);
    bounds.right = std::max(bounds.right, text.right);
    bounds.bottom = std::max(bounds.bottom, text.bottom);
    return bounds;
}

void TTextWidget::PrepareTextSurface() {
    // Made once, from the engine when it can, else a plain surface, and redrawn only when marked
    // dirty.
    if (!textSurface_) {
        const Ref<IEngine> engine = GetEngineLink();
        textSurface_ = engine ? engine->CreateSurface() : nullptr;
        if (!textSurface_) textSurface_ = MakeRef<TSurface>();
        textSurface_->SetTransparent(true);
        surfaceDirty_ = true;
    }
    if (!surfaceDirty_) return;
    // Without a font the last picture stays.
    const Ref<IFontResource> font = GetFont();
    if (!font) return;
    const int32_t width = ClampToInt32(std::max<int64_t>(textRect_.Width(), 0));
    const int32_t height = ClampToInt32(std::max<int64_t>(textRect_.Height(), 0));
    // The surface only grows, so a shorter text reuses the larger one after Clear.
    if (textSurface_->GetWidth() < width || textSurface_->GetHeight() < height) {
        if (!SurfaceSizeAllowed(width, height)) {
            Log("WIDGET", DescribeWidget(*this) + ": a text of " + std::to_string(width) + " by " +
                              std::to_string(height) + " pixels is too large to draw");
            // A size 0 surface makes Render draw nothing; clearing the dirty flag keeps the
            // message from repeating until the text changes.
            textSurface_->SetSize(0, 0);
            surfaceDirty_ = false;
            return;
        }
        textSurface_->SetSize(width, height);
    }
    textSurface_->Clear();
    // Moves the text's top-left corner to the surface's 0,0: a text starting at left -10 is drawn
    // 10 further right.
    const int32_t dx = NegateClamped(textRect_.left);
    const int32_t dy = NegateClamped(textRect_.top);
    // A plain font that laid the text out draws every glyph from one picture
    // at the place the layout noted; a substitute font answers each glyph
    // from the font that has it, so it is asked again.
    const bool noted = font.get() == layoutFont_ && Query<TFontResource>(font);
    const Ref<ISurface> shared = noted ? font->GetSurface() : nullptr;
    // In fill mode every glyph is painted in the fill colour through its shape.
    const bool fill = GetDrawMode() == kDrawFillColor;
    for (const TSymbolInfo& symbol : symbols_) {
        if (!symbol.shown) continue;
        TRect source = symbol.glyph;
        ISurface* picture = shared.get();
        Ref<ISurface> asked;
        if (!noted) {
            const Ref<ISymbol> glyph = font->GetSymbolByCode(symbol.drawn);
            if (!glyph) continue;
            source = glyph->GetRect();
            asked = font->GetSurface();
            picture = asked.get();
        }
        if (!picture) continue;
        const TRect dest = ShiftRect(symbol.rect, dx, dy);
        if (fill) {
            textSurface_->DrawColored(GetFillColor(), picture, source, dest, 255, bm_Normal);
        } else {
            textSurface_->Draw(picture, source, dest, 255, bm_Normal);
        }
    }
    surfaceDirty_ = false;
}

void TTextWidget::Render(ISurface& surface, int32_t x, int32_t y) {
    // The cached picture is redrawn first when something changed.
    PrepareTextSurface();
    const int32_t width = textSurface_->GetWidth();
    const int32_t height = textSurface_->GetHeight();
    if (width <= 0 || height <= 0) return;
    // The picture was drawn from textRect_'s corner, so it goes back there, with the widget's
    // transparency.
    const int32_t left = AddClamped(x, textRect_.left);
    const int32_t top = AddClamped(y, textRect_.top);
    surface.Draw(textSurface_.get(), {0, 0, width, height},
                 {left, top, AddClamped(left, width), AddClamped(top, height)},
                 GetTransparentLevel(), bm_Normal);
}

bool TTextWidget::ContainsPoint(int32_t x, int32_t y, bool ignoreVisible) {
    // The widget's box must hold the point first; inside it only glyph pixels count, so gaps
    // between letters do not.
    if (!TResourceWidget::ContainsPoint(x, y, ignoreVisible)) return false;
    const int64_t lx = int64_t{x} - RoundToInt(GetLeft());
    const int64_t ly = int64_t{y} - RoundToInt(GetTop());
    const Ref<IFontResource> font = GetFont();
    for (const TSymbolInfo& symbol : symbols_) {
        if (!symbol.shown) continue;
        const TRect& r = symbol.rect;
        if (lx < r.left || lx >= r.right || ly < r.top || ly >= r.bottom) continue;
        const Ref<ISymbol> glyph = font ? font->GetSymbolByCode(symbol.drawn) : nullptr;
        const Ref<ISurface> picture = glyph ? font->GetSurface() : nullptr;
        // Without the font's picture the glyph's cell is what was drawn.
        if (!picture) return true;
        const TRect source = glyph->GetRect();
        uint32_t pixel = 0;
        picture->GetPixel(ClampToInt32(source.left + (lx - r.left)),
                          ClampToInt32(source.top + (ly - r.top)), pixel);
        // A pixel whose top byte is non-zero counts as drawn.
        if ((pixel >> 24) != 0) return true;
    }
    return false;
}

WideString FitByShorteningMiddle(TTextWidget& widget, const WideString& text, size_t begin,
                                 size_t end) {
    // Shortens only the part from begin to end, which is clamped into the text.
    end = std::min(end, text.size());
    begin = std::min(begin, end);
    // A text that fits, or a part under 3 units, comes back unchanged.
    if (widget.FitsBox(text) || end - begin < 3) return text;
    const WideString dots = EllipsisFor(widget);
    const size_t length = end - begin;
    // The text with removed characters of the part's middle given way to the
    // dots; a character beyond U+FFFF goes whole or stays whole.
    const auto shortened = [&](size_t removed) {
        const size_t keep = length - removed;
        // The extra kept unit goes to the left: 10 units with 4 removed keep "abc" and "hij"
        // around the dots.
        size_t left = begin + (keep + 1) / 2;
        size_t right = end - keep / 2;
        // Moving the cut outward keeps a surrogate pair whole, but never past the part's first or
        // last unit.
        if (left > begin + 1 && IsHighSurrogate(text[left - 1])) --left;
        if (right < end - 1 && IsLowSurrogate(text[right])) ++right;
        return text.substr(0, left) + dots + text.substr(right);
    };
    // The fewest removed that fit, the part's first and last kept.
    size_t low = 1, high = length - 2;
    if (!widget.FitsBox(shortened(high))) return shortened(high);
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        // The fewest removed that fit; a middle that fits keeps it as the new upper end.
        if (widget.FitsBox(shortened(middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return shortened(low);
}
