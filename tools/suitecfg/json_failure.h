#pragma once
// A failure under --json: the command's object (what it had found, or only
// what names the request) with a last key "error": {"kind", "message"} on
// standard output, so that a script reads one object whatever happened, and
// the message on standard error as always. `message` is the sentence after
// "suitecfg: ", e.g. "get: unknown setting 'NoSuch'; ...".

#include <nlohmann/json.hpp>

#include <string>

// The kind of a failure by the tool's exit code: "usage" (2), "refused" (1),
// "interrupted" (130).
const char* FailureKind(int exitCode);

// Prints the object with its error and the message; returns `exitCode`.
int FailWithJson(nlohmann::ordered_json json, int exitCode, const std::string& message);

// The same with a kind of its own ("memory", "failure").
int FailWithJson(nlohmann::ordered_json json, int exitCode, const char* kind, const std::string& message);
