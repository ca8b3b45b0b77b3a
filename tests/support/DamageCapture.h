// Collects the data files reported damaged (core/base/DataDamage.h) while it
// lives, then puts the previous listener back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/base/DataDamage.h"

class TDamageCapture {
public:
    struct TReport {
        std::string file;
        std::string why;
    };

    TDamageCapture()
        : previous_(SetDataDamageListener([this](const std::string& file, const std::string& why) {
              reports_.push_back({file, why});
          })) {}
    ~TDamageCapture() { SetDataDamageListener(std::move(previous_)); }
    TDamageCapture(const TDamageCapture&) = delete;
    TDamageCapture& operator=(const TDamageCapture&) = delete;

    const std::vector<TReport>& Reports() const { return reports_; }
    // The files reported, in order, as often as reported.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const TReport& report : reports_) files.push_back(report.file);
        return files;
    }
    void Clear() { reports_.clear(); }

private:
    std::vector<TReport> reports_;
    TDataDamageListener previous_;
};
