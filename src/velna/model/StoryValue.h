// How the story reads its values. Payload numbers and flags come either as JSON numbers or as texts
// holding numbers ("500", "1"); variable values are texts as stored or typed, or numbers after a
// change. Every reader in the engine goes through these functions, so "1" and 1 mean the same
// everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velna::story {

// A text read as a number: blanks around it are ignored, the empty text is 0, "0x" introduces
// hexadecimal digits; anything else that is no decimal number gives nothing.
std::optional<double> textToNumber(const std::string& text);

// A payload member as a number. Absent, null, the empty text and texts that hold no number count as
// not given. true and false read as 1 and 0.
std::optional<double> payloadNumber(const nlohmann::json& payload, const char* key);
// The same, cut toward zero to a whole number; fallback when not given.
int64_t payloadInt(const nlohmann::json& payload, const char* key, int64_t fallback = 0);
// True when the member is given and reads as the number 1 (is_stop, loop, online_status...).
bool payloadFlag(const nlohmann::json& payload, const char* key);
// A payload member as text: texts as they are, numbers in their shortest decimal form, otherwise "".
std::string payloadText(const nlohmann::json& payload, const char* key);

// The node ids of payload `children`; an absent key, false, [] or anything but an array gives none.
// Ids given as texts holding numbers are taken as numbers; entries that hold no number are dropped.
std::vector<int64_t> childrenOf(const nlohmann::json& payload);

// `zugestellt`: a player's message counts as not delivered only when the member is a non-empty text
// that reads as 0 ("0"); a JSON number 0 counts as not given.
bool isUndelivered(const nlohmann::json& payload);

// The integer reading of the conditions: numbers are cut toward zero and wrapped to 32 bits; texts
// are first read with textToNumber, a text that is no number gives 0.
int32_t toInt32(const nlohmann::json& value);
// Equality of the conditions: two texts are equal when they are the same text; when at least one is
// a number both are compared as numbers, and a text that is no number equals nothing.
bool valuesEqual(const nlohmann::json& a, const nlohmann::json& b);
// The text reading: texts as they are, numbers in their shortest decimal form (5 -> "5", 2.5 -> "2.5"),
// null as the empty text.
std::string toText(const nlohmann::json& value);
// The number reading of decision changes ("add", "sub"): numbers as they are, texts by textToNumber
// (a text that is no number counts as 0).
double toNumber(const nlohmann::json& value);

// Rounding with halves up (2.5 -> 3, -2.5 -> -2), as every duration rule of the story uses it.
int64_t roundHalfUp(double x);

// A JSON number for a computed value: whole numbers as integers, others as floats.
nlohmann::json numberValue(double x);

// Number of UTF-16 units of a UTF-8 text (what a message's length is counted in).
size_t utf16Length(const std::string& utf8);

}  // namespace velna::story
