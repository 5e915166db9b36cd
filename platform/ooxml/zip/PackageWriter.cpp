/*
 * Collects replaced and added parts as changes against a source package and builds the new
 * package's bytes on request. Each change carries its content already encoded, either its own or a
 * pointer to the caller's. toBytes returns the source's bytes when nothing has changed, otherwise
 * tries assembleZip, and falls back on libzip when that yields nothing. On the libzip path each
 * change is wrapped in a callback source that hands over the encoded bytes, which zip_close pulls
 * in while it writes the archive.
 */
#include "platform/ooxml/zip/PackageWriter.h"

#include "platform/util/Failure.h"
#include "platform/util/AsciiCase.h"
#include "platform/ooxml/zip/LibzipHandles.h"
#include "platform/ooxml/zip/ZipAssembler.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace paperloom::ooxml {

namespace {

// A libzip source handing out an EncodedPart as it is. Its stat reports the
// compression method, sizes and CRC, so zip_close copies the bytes without
// compressing them again.
struct EncodedSource {
    // Not owned: the part must outlive the source, since its bytes are read only when zip_close
    // runs.
    const EncodedPart* data;
    std::int64_t modified; // seconds since the epoch, or -1 for none
    std::size_t offset = 0;
    zip_error_t error;
};

// State machine libzip drives through commands. There is no seek among them, so the bytes are read
// front to back, and opening again starts over from offset 0.
zip_int64_t encodedSourceCallback(void* state, void* buffer, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<EncodedSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source.offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::size_t left = source.data->stored.size() - source.offset;
        // Hands out at most what is left: with 10 bytes left and a request for 4096, count is 10,
        // and the next read returns 0, which libzip takes as the end.
        const std::size_t count = length < left ? static_cast<std::size_t>(length) : left;
        source.data->stored.copy(static_cast<char*>(buffer), count, source.offset);
        source.offset += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&source.error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto* stat = static_cast<zip_stat_t*>(buffer);
        zip_stat_init(stat);
        // Only fields flagged here are believed by libzip, so a field filled in below needs its
        // flag as well; the modification time gets its own only when there is one.
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                      ZIP_STAT_ENCRYPTION_METHOD;
        stat->size = source.data->size;
        stat->comp_size = source.data->stored.size();
        stat->comp_method = source.data->deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->crc = source.data->crc;
        if (source.modified >= 0) {
            stat->valid |= ZIP_STAT_MTIME;
            stat->mtime = static_cast<time_t>(source.modified);
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, buffer, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source.error);
        // The state was allocated in makeEncodedSource and ends here, with libzip's last reference
        // to the source, so nothing may touch it afterwards.
        delete &source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// On success the state belongs to the returned source and is freed by its callback. When creation
// fails libzip has not taken it, so it is released here before the exception is thrown.
SourcePtr makeEncodedSource(const EncodedPart& data, std::int64_t modified, const std::string& who) {
    auto* state = new EncodedSource{&data, modified, 0, {}};
    zip_error_init(&state->error);
    ZipError error;
    zip_source_t* source = zip_source_function_create(encodedSourceCallback, state, error.get());
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
        throw Failure(who + ": cannot prepare a part for writing (" + error.message() + ")");
    }
    return SourcePtr(source);
}

} // namespace

struct PackageWriter::Change {
    std::string name;
    std::int64_t sourceIndex = -1; // the replaced source entry, -1 for an added one
    EncodedPart data;
    // The caller keeps ownership, so the part must stay alive and unchanged until the last
    // toBytes.
    const EncodedPart* shared = nullptr; // the caller's, in place of data

    const EncodedPart& part() const { return shared ? *shared : data; }
};

PackageWriter::PackageWriter(const ZipPackage& source) : source_(source) {}

PackageWriter::~PackageWriter() = default;

// Names are matched without regard to ASCII case, so replacing a part twice updates one change and
// the later content wins.
PackageWriter::Change& PackageWriter::changeFor(std::string_view name, std::int64_t sourceIndex) {
    for (Change& change : changes_)
        if (equalsIgnoringAsciiCase(change.name, name)) return change;
    Change& change = changes_.emplace_back();
    change.name = std::string(name);
    change.sourceIndex = sourceIndex;
    return change;
}

// A part can be replaced when the source has it or when it was added to this writer earlier. For a
// source entry the change takes the spelling the package uses, not the caller's; for an added one
// changeFor finds the existing change, which keeps its index of -1.
PackageWriter::Change& PackageWriter::replacedChange(std::string_view name) {
    const std::optional<std::size_t> index = source_.find(name);
    bool added = false;
    for (const Change& change : changes_) added = added || (change.sourceIndex < 0 && equalsIgnoringAsciiCase(change.name, name));
    if (!index && !added)
        throw Failure(inQuotes(source_.displayName()) + " has no part " + inQuotes(name) + " to replace");
    Change& change = index ? changeFor(source_.entryNames()[*index], static_cast<std::int64_t>(*index)) : changeFor(name, -1);
    change.shared = nullptr; // what replaces it is the writer's own
    return change;
}

// The name must be new to both the source and the changes so far, ignoring ASCII case among the
// latter. Unlike replacedChange, this makes a new change on success and throws on a second call
// with the same name.
PackageWriter::Change& PackageWriter::addedChange(std::string_view name) {
    bool taken = source_.find(name).has_value();
    for (const Change& change : changes_) taken = taken || equalsIgnoringAsciiCase(change.name, name);
    if (taken)
        throw Failure(inQuotes(source_.displayName()) + ": cannot add part " + inQuotes(name) +
                      ", the package already has a part of that name");
    if (name.empty() || name.front() == '/')
        throw Failure(inQuotes(source_.displayName()) + ": " + inQuotes(name) + " is not a valid part name");
    return changes_.emplace_back(Change{std::string(name), -1, {}});
}

// Made on first use, so a writer given only stored or already encoded parts never sets one up.
PartEncoder& PackageWriter::encoder() {
    if (!encoder_) encoder_ = std::make_unique<PartEncoder>();
    return *encoder_;
}

void PackageWriter::replace(std::string_view name, std::string_view content) {
    Change& change = replacedChange(name);
    change.data = encoder().encode(content);
}

void PackageWriter::replaceEncoded(std::string_view name, EncodedPart part) {
    Change& change = replacedChange(name);
    change.data = std::move(part);
}

// The size and checksum must describe the inflated content; they go into the entry as given,
// without being compared with the deflated bytes here. All four fields are set, so nothing of an
// earlier encoding remains.
void PackageWriter::replaceDeflated(std::string_view name, std::string deflated, std::uint64_t size, std::uint32_t crc) {
    Change& change = replacedChange(name);
    change.data.stored = std::move(deflated);
    change.data.size = size;
    change.data.crc = crc;
    change.data.deflated = true;
}

void PackageWriter::add(std::string_view name, std::string_view content, Compression compression) {
    Change& change = addedChange(name);
    if (compression == Compression::store) {
        change.data = PartEncoder::store(content);
        return;
    }
    change.data = encoder().encode(content);
}

void PackageWriter::addEncoded(std::string_view name, EncodedPart part) {
    addedChange(name).data = std::move(part);
}

// Only the address is kept. For a part from EncodedPartCache this means no further encode or
// shared call for that name until the package's bytes have been made.
void PackageWriter::addShared(std::string_view name, const EncodedPart& part) {
    addedChange(name).shared = &part;
}

std::string PackageWriter::toBytes() const {
    if (changes_.empty()) return std::string(source_.bytes());
    // One slot for each source entry, null where it is unchanged. With 12 entries, a replacement
    // of entry 3 and one addition, slot 3 is set, 11 stay null and added holds one element.
    std::vector<const EncodedPart*> replaced(source_.entryNames().size(), nullptr);
    std::vector<AddedEntry> added;
    for (const Change& change : changes_) {
        if (change.sourceIndex >= 0) replaced[static_cast<std::size_t>(change.sourceIndex)] = &change.part();
        else added.push_back({change.name, &change.part()});
    }
    if (std::optional<std::string> bytes = assembleZip(source_, replaced, added)) return std::move(*bytes);
    return libzipBytes();
}

std::string PackageWriter::libzipBytes() const {
    const std::string who = inQuotes(source_.displayName());

    // A copy of the source's bytes is opened once more, writable: libzip then
    // copies every entry without changes raw, local header rebuilt from the
    // central directory, and writes the result into the same buffer source.
    // The copy is libzip's to free: when the first entries are unchanged,
    // zip_close shares them between the old and the new buffer and frees the
    // old data itself, so the buffer must not point into memory it does not own.
    const std::string_view original = source_.bytes();
    // Allocated with malloc because libzip releases the buffer with free, as the 1 passed on
    // creation asks.
    void* copy = std::malloc(original.size());
    if (!copy) throw Failure(who + ": out of memory preparing the package for writing");
    std::memcpy(copy, original.data(), original.size());
    ZipError error;
    SourcePtr buffer(zip_source_buffer_create(copy, original.size(), 1, error.get()));
    if (!buffer) {
        std::free(copy);
        throw Failure(who + ": cannot prepare the package for writing (" + error.message() + ")");
    }
    // Declared after buffer, so that when an exception leaves this function the archive is
    // discarded before the buffer's reference is dropped.
    std::unique_ptr<zip_t, ArchiveDiscarder> archive(zip_open_from_source(buffer.get(), 0, error.get()));
    if (!archive) throw Failure(who + ": cannot prepare the package for writing (" + error.message() + ")");
    // Opening the archive took over the one reference there was. Without a second, zip_close would
    // free the buffer source and the finished package with it. The step comes after the check
    // because a failed open leaves the reference with buffer.
    zip_source_keep(buffer.get()); // the archive and this function each hold a reference now

    // Reads the message from the archive, so it may be called only while archive still holds the
    // handle.
    const auto failed = [&](const std::string& what) {
        return Failure(who + ": " + what + " (" + zip_strerror(archive.get()) + ")");
    };
    for (const Change& change : changes_) {
        // A replaced part keeps the modification time of its source entry. An added one, or one
        // whose time cannot be read, stays at -1 and its source reports none.
        std::int64_t modified = -1;
        zip_stat_t stat;
        if (change.sourceIndex >= 0 &&
            zip_stat_index(archive.get(), static_cast<zip_uint64_t>(change.sourceIndex), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_MTIME))
            modified = static_cast<std::int64_t>(stat.mtime);
        SourcePtr data = makeEncodedSource(change.part(), modified, who);
        zip_int64_t index = change.sourceIndex;
        if (index >= 0) {
            if (zip_file_replace(archive.get(), static_cast<zip_uint64_t>(index), data.get(), 0) != 0)
                throw failed("cannot replace part " + inQuotes(change.name));
        } else {
            index = zip_file_add(archive.get(), change.name.c_str(), data.get(), ZIP_FL_ENC_UTF_8);
            if (index < 0) throw failed("cannot add part " + inQuotes(change.name));
        }
        // Released only after the call has succeeded: on failure libzip leaves the source with the
        // caller, and data frees it as the exception passes.
        data.release(); // the archive owns it now
        // The method must be the one the source's stat reports. Otherwise libzip would convert the
        // data, for instance deflating a picture that was meant to be stored.
        const zip_int32_t method = change.part().deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), method, 0) != 0)
            throw failed("cannot set the compression of part " + inQuotes(change.name));
    }
    // The part callbacks run in here. A failed close leaves the archive open, so its message can
    // still be read and its owner then discards it.
    if (zip_close(archive.get()) != 0) throw failed("cannot assemble the new package");
    archive.release(); // zip_close freed it

    // After the close the buffer source holds the new package in place of the copy, so its size is
    // asked for afresh.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0)
        throw Failure(who + ": cannot read back the new package");
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), bytes.size());
    zip_source_close(buffer.get());
    // A short read counts as a failure too, as the tail of bytes would otherwise be left as zeros.
    if (got < 0 || static_cast<std::uint64_t>(got) != stat.size)
        throw Failure(who + ": cannot read back the new package");
    return bytes;
}

} // namespace paperloom::ooxml
