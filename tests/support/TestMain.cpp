#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/TestWatch.h"

namespace {

// A run that selected no test checked nothing: it fails, saying so, rather
// than pass (a filter that no longer matches, a list of cases left empty).
int NoTestRan() {
    const char* share = std::getenv("GTEST_SHARD_INDEX");
    const char* shares = std::getenv("GTEST_TOTAL_SHARDS");
    std::fprintf(stderr, "\n*** No test ran: the filter \"%s\" selects none of this program's tests",
                 GTEST_FLAG_GET(filter).c_str());
    if (share && shares && std::atoi(shares) > 1) std::fprintf(stderr, " in share %s of %s", share, shares);
    std::fprintf(stderr, ".\n");
    return 1;
}

}  // namespace

int RunTests(int argc, char** argv, std::initializer_list<std::span<const TUnit>> units) {
    ::testing::InitGoogleTest(&argc, argv);
    WatchTests();
    // Player data must never reach the real home folder.
    TTempDir dataHome("xdg");
    setenv("XDG_DATA_HOME", dataHome.Path().c_str(), 1);
    TUnitRunner runner(units);
    const int status = RUN_ALL_TESTS();
    if (status == 0 && !GTEST_FLAG_GET(list_tests) &&
        ::testing::UnitTest::GetInstance()->test_to_run_count() == 0)
        return NoTestRan();
    return status;
}
