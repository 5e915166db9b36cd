#pragma once

// The copy floor: the least any run can do per document, which is to write
// the template's bytes to a new file the way the program saves one (a
// temporary renamed into place without replacing anything, AtomicSave.h).
// The template is read once, as the program reads it once.

#include <cstddef>
#include <filesystem>

namespace paperloom::bench {

// Writes rows copies of the template into outputFolder, which must not exist
// yet; returns the seconds the loop took.
double runCopyFloor(const std::filesystem::path& templatePath, std::size_t rows,
                    const std::filesystem::path& outputFolder);

} // namespace paperloom::bench
