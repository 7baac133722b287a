// The stores the server's tests run against: one table of cases, each test once per store. A
// PostgreSQL case gets a fresh database in the process's own cluster, and skips (saying why) only
// when PostgreSQL is not installed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "PgCluster.h"

namespace velna::testing {

inline const char* const kStoreKinds[] = {"sqlite", "postgresql"};

class OnEachStore : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) != "postgresql") return;
        if (!PgCluster::available()) GTEST_SKIP() << PgCluster::missingMessage();
        db = sharedPgCluster().createDatabase();
    }
    bool postgres() const { return !db.empty(); }
    // Options for the command line that name the store besides the data folder.
    std::vector<std::string> dbArgs() const {
        return db.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--db", db};
    }
    std::string db;  // empty: the SQLite file of the data folder
};

inline std::string storeName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

}  // namespace velna::testing
