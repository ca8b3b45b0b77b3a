#include "core/base/DataDamage.h"

#include <utility>

namespace {

TDataDamageListener& Listener() {
    static TDataDamageListener listener;
    return listener;
}

}  // namespace

TDataDamageListener SetDataDamageListener(TDataDamageListener listener) {
    return std::exchange(Listener(), std::move(listener));
}

void ReportDataDamage(const std::string& file, const std::string& why) {
    // A copy: the listener may replace itself while it runs.
    if (const TDataDamageListener listener = Listener()) listener(file, why);
}
