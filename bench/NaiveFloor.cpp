/*
 * Times a plain rewrite of the template for each row. Every copy reads the template from disk,
 * opens it as a package, inflates the main part and writes a new archive in which that part is
 * compressed again while the other entries are carried over. Nothing is kept between rows, so the
 * full cost recurs each time and falls inside the measured span.
 */
#include "bench/NaiveFloor.h"

#include "bench/ZipFiles.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "platform/system/FileSystem.h"
#include "platform/util/Utf8Path.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace paperloom::bench {

namespace {

constexpr const char* mainPart = "word/document.xml";

// Writes the package to outputPath with the main part replaced by content,
// which libzip deflates with zlib at level 6; libzip copies every entry added
// from the source archive with its compressed bytes.
void writeRewritten(const ooxml::ZipPackage& package, std::size_t mainIndex, const std::string& content,
                    const std::filesystem::path& outputPath) {
    // This view and the zero free flag below leave the bytes owned by package, which must
    // therefore outlive the input archive.
    const std::string_view original = package.bytes();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(original.data(), original.size(), 0, &error);
    zip_t* opened = buffer ? zip_open_from_source(buffer, ZIP_RDONLY, &error) : nullptr;
    if (!opened) {
        // A failed open leaves the source with the caller, so it is freed here; freeing null does
        // nothing, which covers a failed buffer creation.
        zip_source_free(buffer);
        std::string message = "cannot reopen '" + package.displayName() + "': " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Failure(message);
    }
    zip_error_fini(&error);
    ArchivePtr input(opened); // owns buffer now

    // The input must stay open until the output is written: its entries are read then.
    ArchivePtr output = openArchive(outputPath, ZIP_CREATE | ZIP_EXCL);
    const std::vector<std::string>& names = package.entryNames();
    for (std::size_t index = 0; index < names.size(); ++index) {
        // Neither kind of source copies its data now: content, like the input archive, has to stay
        // alive until the output is closed.
        zip_source_t* source = index == mainIndex
                                   ? zip_source_buffer(output.get(), content.data(), content.size(), 0)
                                   : zip_source_zip(output.get(), input.get(), index, 0, 0, -1);
        zip_int64_t added = source ? zip_file_add(output.get(), names[index].c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (added < 0) {
            // zip_file_add takes over the source only on success, so after a failure it still has
            // to be freed here.
            zip_source_free(source);
            throw Failure("cannot add " + names[index] + " to '" + outputPath.string() +
                          "': " + zip_strerror(output.get()));
        }
        if (index == mainIndex &&
            zip_set_file_compression(output.get(), static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 6) < 0)
            throw Failure("cannot set the compression level: " + std::string(zip_strerror(output.get())));
    }
    // Closing is when libzip compresses and writes the entries, so it is done explicitly while
    // content and input still exist.
    closeArchive(std::move(output), outputPath);
}

void writeOneCopy(const std::filesystem::path& templatePath, const std::filesystem::path& outputPath) {
    const std::string name = utf8Path(templatePath);
    ooxml::ZipPackage package = ooxml::ZipPackage::fromBytes(
        system::SystemFileSystem().readFile(templatePath, inQuotes(name), "a .docx document file", system::anySize), name);
    std::optional<std::size_t> mainIndex = package.find(mainPart);
    // The index is looked up by name because the main part may stand anywhere in the package; a
    // template lacking it cannot be measured.
    if (!mainIndex) throw Failure("'" + templatePath.string() + "' has no " + mainPart);
    writeRewritten(package, *mainIndex, package.read(*mainIndex), outputPath);
}

} // namespace

// An existing folder is accepted, but ZIP_EXCL makes a copy fail if its file is already there.
// Making the folder is left out of the returned seconds.
double runNaiveFloor(const std::filesystem::path& templatePath, std::size_t rows,
                     const std::filesystem::path& outputFolder) {
    std::filesystem::create_directories(outputFolder);
    auto start = std::chrono::steady_clock::now();
    for (std::size_t row = 0; row < rows; ++row)
        writeOneCopy(templatePath, outputFolder / ("Client " + std::to_string(row + 1) + " - template.docx"));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace paperloom::bench
