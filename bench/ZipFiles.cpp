/*
 * Moves bytes between disk, zip archives and raw deflate streams. An archive handle starts in
 * openArchive, is lent as a raw pointer to readEntry and ends in closeArchive, which takes
 * ownership. A handle that never gets there is discarded by its deleter, so its pending changes
 * are not written. The path given to readEntry or closeArchive serves error messages only.
 */
#include "bench/ZipFiles.h"

#include "platform/util/Failure.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace paperloom::bench {

ArchivePtr openArchive(const std::filesystem::path& path, int flags) {
    int code = 0;
    zip_t* archive = zip_open(path.string().c_str(), flags, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text belongs to error, so it is copied into message before zip_error_fini releases
        // it.
        std::string message = "cannot open '" + path.string() + "': " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Failure(message);
    }
    return ArchivePtr(archive);
}

void closeArchive(ArchivePtr archive, const std::filesystem::path& path) {
    // On failure zip_close leaves the archive open, so its message can still be read and the
    // deleter discards it as the throw unwinds.
    if (zip_close(archive.get()) < 0)
        throw Failure("cannot write '" + path.string() + "': " + zip_strerror(archive.get()));
    archive.release(); // zip_close freed it
}

std::string readEntry(zip_t* archive, std::uint64_t index, const std::filesystem::path& path) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) < 0)
        throw Failure("cannot stat an entry of '" + path.string() + "': " + zip_strerror(archive));
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) throw Failure("cannot open " + std::string(stat.name) + " in '" + path.string() + "'");
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    // The buffer was sized from the stat, so a short read would leave zero bytes at its end; it
    // counts as a failure.
    if (got < 0 || static_cast<std::uint64_t>(got) != stat.size)
        throw Failure("cannot read " + std::string(stat.name) + " in '" + path.string() + "'");
    return bytes;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot read '" + path.string() + "'");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only at the flush; a failed open or write leaves the stream failed
    // too, so this test catches those as well.
    if (!out.flush()) throw Failure("cannot write '" + path.string() + "'");
}

std::string zlibDeflate(const std::string& data, int level) {
    z_stream stream{};
    // Negative window bits: a raw deflate stream, as a zip entry stores it.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Failure("zlib deflateInit2 failed");
    // deflateBound covers the worst case, so one Z_FINISH call can end the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw Failure("zlib deflate failed");
    return out;
}

} // namespace paperloom::bench
