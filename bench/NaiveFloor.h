#pragma once

// The naive floor the program is measured against: for each row, read the
// template zip, inflate its main part, deflate it again with zlib at level 6
// and write a new zip whose other entries keep their compressed bytes. It
// reads with the program's own zip layer and rewrites with libzip, whose
// zlib level can be chosen.

#include <cstddef>
#include <filesystem>

namespace paperloom::bench {

// Writes rows packages into outputFolder (made if needed); returns the
// seconds the loop took.
double runNaiveFloor(const std::filesystem::path& templatePath, std::size_t rows,
                     const std::filesystem::path& outputFolder);

} // namespace paperloom::bench
