#pragma once

// The batch run: choose the template, read the information workbook, make the
// result folder and write one filled document per row.

#include "platform/Platform.h"

#include <string>
#include <vector>

namespace paperloom {

inline constexpr const char* greeting = "Thank you for using Paperloom";
inline constexpr const char* templateDialogTitle = "Choose your file";

// Performs one run; throws Failure when any step fails. Returns the lines a
// completed run ends with, for standard output: what it wrote and where,
// then one note for each column whose tag no document had replaced (and for
// a picture marker that placed no picture), saying where the template holds
// its text out of the fill's reach.
std::vector<std::string> main(Platform& platform);

// Makes "Result/<nameOfFile> (Created at %d-%m-%y (Time %H-%M-%S))" with one
// non-recursive make-directory call; returns that relative path.
std::string createFolder(Platform& platform, const std::string& nameOfFile);

// The part of filePath after its last slash or backslash.
std::string getFileName(const std::string& filePath);

} // namespace paperloom
