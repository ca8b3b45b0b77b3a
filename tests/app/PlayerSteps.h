// A player's steps on the real program, each waiting for what the program's
// input log says it did (never for time): the stack settling, a click taken
// by the widget it was meant for, a name typed key by key.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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

    // The last lines that say what the program did (not when it drew).
    std::string InputLogTail() {
        inputLog_.Poll();
        std::vector<std::string> told;
        for (const std::string& line : inputLog_.Lines())
            if (line.rfind("presented ", 0) != 0 && line.rfind("taken ", 0) != 0)
                told.push_back(line);
        std::string tail;
        for (size_t i = told.size() > 8 ? told.size() - 8 : 0; i < told.size(); ++i)
            tail += "\n  " + told[i];
        return tail;
    }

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

    // Clicks x, y once stack is settled (the pointer then leaves for a
    // corner with nothing to check), and again while nobody takes the click;
    // true once the program says widget took it.
    bool ClickOn(const std::string& stack, int x, int y, const std::string& widget) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!Settle(stack)) return false;
            const size_t mark = inputLog_.Count();
            driver_.Click(x, y);
            driver_.MoveTo(1010, 755);
            const std::string taker =
                inputLog_.ReleaseTaker(mark, [&] { return driver_.Running(); }, timeout_);
            if (taker.empty()) {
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

    // Types a name into the new-player screen and gives it with Return,
    // each key once the program says the name field took the one before.
    bool TypeName(const std::string& name) {
        for (const char c : name) {
            const size_t mark = inputLog_.Count();
            driver_.Type(std::string(1, c));
            const std::string taken =
                "key up-after " + std::to_string(int(c)) + " screen=GS_NewUser widget=edit_name";
            if (!inputLog_.WaitFor(
                    [&](const std::vector<std::string>& lines) {
                        return std::find(lines.begin() + mark, lines.end(), taken) != lines.end();
                    },
                    [&] { return driver_.Running(); }, timeout_)) {
                ADD_FAILURE() << "the name field never took '" << c << "'" << Ended()
                              << "; its input log ends:" << InputLogTail();
                return false;
            }
        }
        driver_.Key("Return");
        return true;
    }

private:
    TX11Driver& driver_;
    TInputLogReader& inputLog_;
    std::chrono::milliseconds timeout_;
};
