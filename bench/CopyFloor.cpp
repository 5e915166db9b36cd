/*
 * Times the plain saving of equal files, as a lower bound for runs that write documents of that
 * size. The content is built in memory first, then saved once per row under a numbered name.
 */
#include "bench/CopyFloor.h"

#include "bench/ZipFiles.h"
#include "platform/system/AtomicSave.h"
#include "platform/system/FileSystem.h"
#include "platform/util/Failure.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace paperloom::bench {

double runCopyFloor(const std::filesystem::path& templatePath, std::uint64_t documentBytes, std::size_t rows,
                    const std::filesystem::path& outputFolder) {
    if (!std::filesystem::create_directories(outputFolder))
        throw Failure("the copy floor's folder '" + outputFolder.string() + "' already exists");
    const std::string templateBytes = readWholeFile(templatePath);
    // An empty template would add nothing in the loop below, which would then never end.
    if (templateBytes.empty()) throw Failure("the template '" + templatePath.string() + "' is empty");
    std::string bytes;
    bytes.reserve(documentBytes);
    // The last piece is cut to fit: a 40-byte template and 100 wanted bytes give pieces of 40, 40
    // and 20.
    while (bytes.size() < documentBytes)
        bytes.append(templateBytes, 0, std::min<std::size_t>(templateBytes.size(), documentBytes - bytes.size()));
    const system::SystemFileSystem fileSystem;
    auto start = std::chrono::steady_clock::now();
    for (std::size_t row = 0; row < rows; ++row)
        system::saveNewFile(fileSystem, outputFolder / ("Client " + std::to_string(row + 1) + " - template.docx"),
                            bytes);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace paperloom::bench
