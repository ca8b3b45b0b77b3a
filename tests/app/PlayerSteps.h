// A player's steps on the real program, each waiting for what the program's
// input log says it did (never for time): the stack settling, a click taken
// by the widget it was meant for, a name typed key by key.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/Utf8.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/X11Driver.h"

class TPlayerSteps {
public:
    TPlayerSteps(TX11Driver& driver, TInputLogReader& inputLog, std::chrono::milliseconds timeout)
        : driver_(driver), inputLog_(inputLog), timeout_(timeout) {}

    // " (the program ended with status N)" once it has ended; empty before.
    std::string Ended() {
        return driver_.Running() ? std::string()
                                 : " (the program ended with status " +
                                       std::to_string(driver_.ExitStatus()) + ")";
    }

    std::string InputLogTail() { return inputLog_.Tail(8); }

    // Waits until the program says it shows stack (bottom first) with its
    // top screen taking clicks.
    bool Settle(const std::string& stack) {
        if (inputLog_.WaitFor(
                [&](const std::vector<std::string>&) { return inputLog_.Settled(stack); },
                [&] { return driver_.Running(); }, timeout_)) {
            return true;
        }
        ADD_FAILURE() << "the program never settled on \"" << stack << "\"" << Ended()
                      << "; its input log ends:" << InputLogTail();
        return false;
    }

    // Waits until the program settles on whichever stack comes, its top
    // screen taking clicks; that stack, or empty when none settles before
    // the program ends or the time runs out.
    std::string SettledStack() {
        std::string stack;
        const bool settled = inputLog_.WaitFor(
            [&](const std::vector<std::string>&) {
                stack = inputLog_.Stack();
                return !stack.empty() && inputLog_.Settled(stack);
            },
            [&] { return driver_.Running(); }, timeout_);
        return settled ? stack : std::string();
    }

    // Waits until the program says it shows another stack than stack
    // (screens that go on their own: the logo, the splash); false when it
    // does not before it ends or the time runs out.
    bool Leaves(const std::string& stack) {
        return inputLog_.WaitFor(
            [&](const std::vector<std::string>&) { return inputLog_.Stack() != stack; },
            [&] { return driver_.Running(); }, timeout_);
    }

    // Clicks x, y once stack is settled (the pointer then leaves for a
    // corner with nothing to check), and again while nobody takes the click;
    // true once the program says widget took it.
    bool ClickOn(const std::string& stack, int x, int y, const std::string& widget) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!Settle(stack)) return false;
            const size_t mark = inputLog_.Count();
            driver_.Click(x, y);
            driver_.MoveTo(1010, 755);
            std::string taker;
            if (!Taken(mark, "mouse left-up ", taker)) {
                ADD_FAILURE() << "the click on " << widget << " was never told" << Ended();
                return false;
            }
            if (taker == widget) return true;
            if (taker != "none") {
                ADD_FAILURE() << "the click meant for " << widget << " went to " << taker;
                return false;
            }
        }
        ADD_FAILURE() << "nobody took the clicks on " << widget;
        return false;
    }

    // Drags widget from one point to another once stack is settled, a few
    // pixels a move: each move once the program says it took the one before,
    // as a hand moves; true once widget took the press, every move and the
    // release. The pointer then leaves for a corner.
    bool DragOn(const std::string& stack, int fromX, int fromY, int toX, int toY,
                const std::string& widget) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!Settle(stack)) return false;
            size_t mark = inputLog_.Count();
            driver_.Press(fromX, fromY);
            std::string taker;
            if (!Taken(mark, "mouse left-down ", taker)) {
                ADD_FAILURE() << "the press on " << widget << " was never told" << Ended();
                return false;
            }
            if (taker == "none") {
                mark = inputLog_.Count();
                driver_.Release();
                if (Taken(mark, "mouse left-up ", taker)) continue;
                ADD_FAILURE() << "the release after a press nobody took was never told" << Ended();
                return false;
            }
            if (taker != widget) {
                ADD_FAILURE() << "the press meant for " << widget << " went to " << taker;
                driver_.Release();
                return false;
            }
            const int steps = std::max(std::abs(toX - fromX), std::abs(toY - fromY)) / 7 + 1;
            for (int i = 1; i <= steps; ++i) {
                const int x = fromX + (toX - fromX) * i / steps;
                const int y = fromY + (toY - fromY) * i / steps;
                mark = inputLog_.Count();
                driver_.MoveTo(x, y);
                const std::string move =
                    "mouse move " + std::to_string(x) + " " + std::to_string(y) + " ";
                if (!Taken(mark, move, taker) || taker != widget) {
                    ADD_FAILURE() << "the drag of " << widget << " to " << x << ", " << y
                                  << (taker.empty() ? " was never told" : " went to " + taker)
                                  << Ended();
                    driver_.Release();
                    return false;
                }
            }
            mark = inputLog_.Count();
            driver_.Release();
            driver_.MoveTo(1010, 755);
            if (!Taken(mark, "mouse left-up ", taker) || taker != widget) {
                ADD_FAILURE() << "the release of " << widget
                              << (taker.empty() ? " was never told" : " went to " + taker)
                              << Ended();
                return false;
            }
            return true;
        }
        ADD_FAILURE() << "nobody took the presses on " << widget;
        return false;
    }

    // Types text key by key into widget of the top screen, each key once the
    // program says widget took the one before.
    bool TypeInto(const std::string& screen, const std::string& widget, const std::string& text) {
        for (const char c : text) {
            const size_t mark = inputLog_.Count();
            driver_.Type(std::string(1, c));
            if (!TookCharacter(mark, screen, widget, static_cast<unsigned char>(c))) return false;
        }
        return true;
    }

    // Types UTF-8 text of Latin-1 characters into widget of the top screen
    // as text with no keys (TX11Driver::TypeOnSpareKey), each character once
    // the program says widget took the one before as a typed key.
    bool TypeIntoWithoutKeys(const std::string& screen, const std::string& widget,
                             const std::string& text) {
        const std::u16string characters = UTF8ToWide(text);
        for (const char16_t c : characters) {
            const size_t mark = inputLog_.Count();
            if (!driver_.TypeOnSpareKey(c)) {
                ADD_FAILURE() << "the X server has no key code without symbols";
                return false;
            }
            if (!TookCharacter(mark, screen, widget, c)) return false;
        }
        driver_.FreeSpareKey();
        return true;
    }

    // Types a name into the new-player screen and gives it with Return,
    // each key once the program says the name field took the one before.
    bool TypeName(const std::string& name) {
        if (!TypeInto("GS_NewUser", "edit_name", name)) return false;
        driver_.Key("Return");
        return true;
    }

private:
    // Waits for the line after mark that says widget of screen took the
    // release of character (its 8-bit code).
    bool TookCharacter(size_t mark, const std::string& screen, const std::string& widget,
                       char16_t character) {
        const std::string taken = "key up-after " + std::to_string(int(character)) +
                                  " screen=" + screen + " widget=" + widget;
        if (inputLog_.WaitFor(
                [&](const std::vector<std::string>& lines) {
                    return std::find(lines.begin() + ptrdiff_t(mark), lines.end(), taken) !=
                           lines.end();
                },
                [&] { return driver_.Running(); }, timeout_)) {
            return true;
        }
        ADD_FAILURE() << "the " << widget << " of " << screen << " never took '"
                      << WideToUTF8(std::u16string(1, character)) << "'" << Ended()
                      << "; its input log ends:" << InputLogTail();
        return false;
    }

    // Waits for a line after mark that begins with what and names who took
    // it; taker is then that widget (empty when none came).
    bool Taken(size_t mark, const std::string& what, std::string& taker) {
        taker = inputLog_.Taker(mark, what, [&] { return driver_.Running(); }, timeout_);
        return !taker.empty();
    }

    TX11Driver& driver_;
    TInputLogReader& inputLog_;
    std::chrono::milliseconds timeout_;
};
