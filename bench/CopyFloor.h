#pragma once

// The copy floor: the least any run can do per document, which is to write
// a file as large as its document the way the program saves one (a
// temporary renamed into place without replacing anything, AtomicSave.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace paperloom::bench {

// Writes rows files of documentBytes bytes each (the template's bytes,
// repeated or cut to that size) into outputFolder, which must not exist yet;
// returns the seconds the loop took.
double runCopyFloor(const std::filesystem::path& templatePath, std::uint64_t documentBytes, std::size_t rows,
                    const std::filesystem::path& outputFolder);

} // namespace paperloom::bench
