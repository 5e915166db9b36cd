/*
 * Builds zip archives in memory with libzip and reads zip files back, throwing std::runtime_error
 * when a step it checks fails. A list of parts goes through zipParts to become bytes, and
 * writePackage hands those bytes to writeFile. withPart and withoutPart work on the list before it
 * is zipped, both finding their part through partNamed. readEntry and entryNames each open the
 * file afresh and read-only, so no state is kept between calls.
 */
#include "tests/support/PackageBuilder.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace paperloom::test {

namespace {

// Gives up one reference to the source; zipParts takes a second one, so this need not be the last.
struct SourceCloser {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceCloser>;

// The text from zip_error_strerror belongs to the error, so it is copied into the message before
// zip_error_fini releases it.
[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
    std::string message = what + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

} // namespace

std::string zipParts(const std::vector<Part>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) fail("zip_source_buffer_create", &error);
    // ZIP_TRUNCATE starts an empty archive whatever the source holds.
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) fail("zip_open_from_source", &error);
    // An opened archive owns a reference to its source and drops it in zip_close or zip_discard.
    // This extra one keeps the buffer alive for reading back after zip_close, and leaves SourcePtr
    // a reference of its own to free. It is taken only now because a failed open takes over
    // nothing.
    zip_source_keep(buffer.get());
    for (const Part& part : parts) {
        // The last argument 0 leaves the bytes with the part: libzip does not copy them and reads
        // them in zip_close, so parts must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
        const zip_int64_t index = data ? zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over data only when it succeeds, so a failure leaves it to be
            // freed here; a null data is accepted. The message is built before zip_discard, which
            // destroys the archive's error text.
            zip_source_free(data);
            std::string message = std::string("adding ") + part.name + ": " + zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error(message);
        }
        if (part.storage != Storage::libzipDefault &&
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                     part.storage == Storage::stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     part.storage == Storage::stored ? 0 : part.level) < 0) {
            std::string message = std::string("setting the storage of ") + part.name + ": " + zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error(message);
        }
    }
    // Compression and writing happen here, not in the loop. A failed zip_close leaves the archive
    // open, so it still has to be discarded.
    if (zip_close(archive) < 0) {
        std::string message = std::string("zip_close: ") + zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(message);
    }
    zip_stat_t stat;
    if (zip_source_stat(buffer.get(), &stat) < 0 || zip_source_open(buffer.get()) < 0)
        throw std::runtime_error("reading back the built package failed");
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), bytes.size());
    zip_source_close(buffer.get());
    if (got < 0 || static_cast<std::size_t>(got) != bytes.size())
        throw std::runtime_error("reading back the built package failed");
    return bytes;
}

void writePackage(const std::filesystem::path& path, const std::vector<Part>& parts) {
    writeFile(path, zipParts(parts));
}

namespace {

// Returns the first part of that name. Throwing on a missing one keeps a mistyped name from
// yielding an unchanged fixture that a test would then pass or fail for the wrong reason.
std::vector<Part>::iterator partNamed(std::vector<Part>& parts, const std::string& name) {
    auto at = std::find_if(parts.begin(), parts.end(), [&](const Part& part) { return part.name == name; });
    if (at == parts.end()) throw std::runtime_error("the fixture has no part " + name);
    return at;
}

} // namespace

// parts is the caller's list by value, so the original stays as it was; the part keeps its place,
// storage and level.
std::vector<Part> withPart(std::vector<Part> parts, const std::string& name, std::string content) {
    partNamed(parts, name)->content = std::move(content);
    return parts;
}

std::vector<Part> withoutPart(std::vector<Part> parts, const std::string& name) {
    parts.erase(partNamed(parts, name));
    return parts;
}

namespace {

// zip_discard closes without writing anything back, which suits archives opened only for reading.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::unique_ptr<zip_t, ArchiveCloser> openArchive(const std::filesystem::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY, &code);
    if (!archive) throw std::runtime_error("cannot open zip " + path.string());
    return std::unique_ptr<zip_t, ArchiveCloser>(archive);
}

} // namespace

std::string readEntry(const std::filesystem::path& path, const std::string& name) {
    auto archive = openArchive(path);
    zip_stat_t stat;
    if (zip_stat(archive.get(), name.c_str(), 0, &stat) < 0)
        throw std::runtime_error("no entry " + name + " in " + path.string());
    zip_file_t* file = zip_fopen(archive.get(), name.c_str(), 0);
    if (!file) throw std::runtime_error("cannot open entry " + name);
    // The uncompressed size from zip_stat sets the buffer, and anything but exactly that many
    // bytes counts as a failure. The entry is closed before that check so that throwing does not
    // leak it.
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    if (got < 0 || static_cast<std::size_t>(got) != bytes.size())
        throw std::runtime_error("cannot read entry " + name);
    return bytes;
}

std::vector<std::string> entryNames(const std::filesystem::path& path) {
    auto archive = openArchive(path);
    std::vector<std::string> names;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names.emplace_back(zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0));
    return names;
}

// Replaces an existing file but makes no folders. The check after the write also catches a failed
// open, since a stream that did not open stays failed.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace paperloom::test
