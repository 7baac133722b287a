// The tables of the game's database, as the current version has them and as older app versions left
// them. The story compiler builds the shipped database from these statements; tests use the older
// layouts to check that the patcher brings such databases up to date.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velna::schema {

constexpr int kCurrentVersion = 6;

// CREATE TABLE statements of every table a database of that version has (1 to 6).
std::vector<std::string> createStatements(int version);

// The settings row of a fresh game at the given version: column -> value. Columns that the version
// does not have yet are left out.
nlohmann::json freshSettingsRow(int version);

// The settings columns a database of that version has, in table order.
std::vector<std::string> settingsColumns(int version);

// The tables that story content lives in (nodes, texts, variables, chat types and the rest), i.e.
// everything but settings and logs.
const std::vector<std::string>& contentTables();

}  // namespace velna::schema
