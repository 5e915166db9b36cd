/*
 * Opens an Office package from bytes in memory, refuses one whose names readers could take in
 * different ways, and inflates its entries under size limits. Opening runs from cheap tests on the
 * raw bytes to libzip's open, then collects the names, then reads the central directory a second
 * time without libzip. libzip works on the very buffer the Impl owns, so those bytes must neither
 * move nor change while the archive is open. One index means the same entry in names, in directory
 * and to libzip. Reads of one package draw on a shared byte budget and a shared archive, so they
 * must not run at the same time.
 */
#include "platform/ooxml/zip/ZipPackage.h"

#include "platform/util/Failure.h"
#include "platform/util/AsciiCase.h"
#include "platform/util/ByteSize.h"
#include "platform/ooxml/zip/LibzipHandles.h"
#include "platform/ooxml/zip/ZipDirectory.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <tuple>
#include <iterator>
#include <system_error>
#include <unordered_map>

namespace paperloom::ooxml {

namespace {

// Caps the first allocation at 16 MiB, because the size it is based on is only the header's claim.
// Larger entries reach their size by doubling.
constexpr std::size_t firstReadBuffer = 16u << 20;

bool isOleCompoundFile(std::string_view bytes) {
    static constexpr unsigned char magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The length is tested first, so a file shorter than the signature is not read past its end.
    return bytes.size() >= sizeof magic && std::memcmp(bytes.data(), magic, sizeof magic) == 0;
}

// The local time now in MS-DOS form (time, date), as zip entries record it:
// two-second steps, years from 1980.
std::pair<std::uint16_t, std::uint16_t> dosTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    const bool known = localtime_s(&local, &now) == 0;
#else
    const bool known = localtime_r(&now, &local) != nullptr;
#endif
    // tm_year counts from 1900 and the date field has seven bits for years from 1980, so 80 to 207
    // means 1980 to 2107. Anything else becomes midnight on 1980-01-01; month and day are 1 there
    // because zero is no valid date.
    if (!known || local.tm_year < 80 || local.tm_year > 207) return {0, (1 << 5) | 1};
    // 14:35:21 gives 14 * 2048 + 35 * 32 + 10 = 29802, the odd second being lost. 2024-03-09 gives
    // 44 * 512 + 3 * 32 + 9 = 22633; tm_mon counts from 0, hence the + 1.
    return {static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2)),
            static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday)};
}

} // namespace

// Lives on the heap, so moving a ZipPackage moves only a pointer and the address libzip holds
// stays good. Members are destroyed in reverse order: bytes must stay declared before archive, so
// that the buffer outlives its reader.
struct ZipPackage::Impl {
    std::string bytes;
    std::string displayName;
    ZipLimits limits;
    std::unique_ptr<zip_t, ArchiveDiscarder> archive;
    std::vector<std::string> names;
    std::vector<ZipDirectoryEntry> directory; // the central directory as stored, in the order of names
    std::optional<ZipCopySource> copySource;
    std::uint64_t inflatedSoFar = 0; // bytes handed out by read(), against limits.maxPackageSize
};

namespace {

// Each entry has one name that every reader agrees on, and no two names are
// equal ignoring ASCII case, as the package format requires. libzip takes
// an entry's Info-ZIP Unicode Path field for its name, while other readers
// (LibreOffice, Python's zipfile) take the stored one: where the two differ,
// the program would fill a part those readers do not show.
void checkEntryNames(ZipPackage::Impl& impl) {
    const std::string who = inQuotes(impl.displayName);
    // Passing libzip's entry count ties the two readings together: a directory with another number
    // of records is refused, so names and directory can share an index.
    std::optional<ZipDirectory> directory = readZipDirectory(impl.bytes, impl.names.size());
    if (!directory)
        throw Failure(who + " is damaged: its zip directory cannot be read; save the document again from its "
                            "Office program");
    // Must come before the entries are moved out of directory below. Finding no copy source is no
    // failure here; checkLocalHeaders looks at such a package if its entries are to be copied.
    impl.copySource = zipCopySource(impl.bytes, *directory);
    if (impl.copySource) std::tie(impl.copySource->newEntryTime, impl.copySource->newEntryDate) = dosTimeNow();
    impl.directory = std::move(directory->entries);
    for (const ZipDirectoryEntry& entry : impl.directory) {
        if (!entry.unicodePath || *entry.unicodePath == entry.storedName) continue;
        // Different bytes may still spell one name: without the UTF-8 flag, a stored byte 0x81 is
        // ü in code page 437, while the Unicode path holds 0xC3 0xBC. Only the decoded forms can
        // be compared.
        const std::string stored = storedNameAsUtf8(entry);
        if (stored == *entry.unicodePath) continue;
        throw Failure(who + " is damaged: one of its entries has two names, " + inQuotes(stored) +
                      " in its header and " + inQuotes(*entry.unicodePath) +
                      " in its Unicode path field, and programs differ on which they read; save the document "
                      "again from its Office program");
    }
    std::unordered_map<std::string, std::string_view> seen; // by the name in lower case
    for (const std::string& entry : impl.names) {
        // emplace leaves an existing key alone, so at->second is the first spelling met.
        // "word/Document.xml" followed by "word/document.xml" share one key, and the message can
        // show both. The views point into impl.names, which must not change during the loop.
        auto [at, added] = seen.emplace(asciiLower(entry), entry);
        if (added) continue;
        const std::string names = at->second == entry ? "two entries named " + inQuotes(entry)
                                                      : "entries named " + inQuotes(at->second) + " and " +
                                                            inQuotes(entry) + ", which differ only in case";
        throw Failure(who + " is damaged: it holds " + names + "; save the document again from its Office program");
    }
}

} // namespace

ZipPackage::ZipPackage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the whole type to destroy it. A
// moved-from package holds no Impl and may only be assigned to or destroyed.
ZipPackage::ZipPackage(ZipPackage&&) noexcept = default;
ZipPackage& ZipPackage::operator=(ZipPackage&&) noexcept = default;
ZipPackage::~ZipPackage() = default;

ZipPackage ZipPackage::fromBytes(std::string bytes, std::string displayName, ZipLimits limits) {
    // Built before displayName is moved into the Impl, as the messages below still need it.
    const std::string who = inQuotes(displayName);
    if (bytes.empty())
        throw Failure(who + " is not a zip package: the file is empty; save the document again from "
                            "its Office program");
    if (isOleCompoundFile(bytes))
        throw Failure(who + " is encrypted or an old binary .doc/.xls file, not an Office Open XML "
                            "package; remove its password or save it as .docx/.xlsx and try again");

    auto impl = std::make_unique<Impl>();
    // The bytes reach their final place before libzip is given their address; moving the string
    // afterwards could change it.
    impl->bytes = std::move(bytes);
    impl->displayName = std::move(displayName);
    impl->limits = limits;

    // The buffer source reads impl->bytes in place; the archive takes it over once opened.
    ZipError error;
    SourcePtr source(
        zip_source_buffer_create(impl->bytes.data(), impl->bytes.size(), 0, error.get()));
    if (!source) throw Failure(who + " cannot be opened (" + error.message() + ")");
    impl->archive.reset(zip_open_from_source(source.get(), ZIP_RDONLY, error.get()));
    if (!impl->archive) {
        // libzip 1.11 and later tell a cut-off file apart as ZIP_ER_TRUNCATED_ZIP.
        const bool damaged = error.code() == ZIP_ER_NOZIP || error.code() == ZIP_ER_INCONS
#ifdef ZIP_ER_TRUNCATED_ZIP
                             || error.code() == ZIP_ER_TRUNCATED_ZIP
#endif
            ;
        std::string reason = damaged ? "it is truncated, damaged or not an Office file"
                                 : error.message();
        throw Failure(who + " is not a zip package (" + reason +
                      "); save the document again from its Office program");
    }
    // A successful open makes the archive the source's owner, so keeping it here too would free it
    // twice. After a failed open it is still ours, which is why the release waits until the check
    // has passed.
    source.release();

    const zip_int64_t count = zip_get_num_entries(impl->archive.get(), 0);
    // A negative count would turn into a huge reservation when cast; as 0 it reserves nothing, and
    // the loop does not run.
    impl->names.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(impl->archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!entry)
            throw Failure(who + " is damaged: entry " + std::to_string(i) + " has no readable name (" +
                          zip_strerror(impl->archive.get()) + ")");
        // libzip owns the returned text, so it is copied.
        impl->names.emplace_back(entry);
    }
    checkEntryNames(*impl);
    return ZipPackage(std::move(impl));
}

const std::string& ZipPackage::displayName() const { return impl_->displayName; }

const std::vector<std::string>& ZipPackage::entryNames() const { return impl_->names; }

std::optional<std::size_t> ZipPackage::find(std::string_view name) const {
    const auto& names = impl_->names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equalsIgnoringAsciiCase(names[i], name)) return i;
    return std::nullopt;
}

std::string ZipPackage::read(std::size_t index) const {
    // The method is const, but the Impl behind the pointer is not: the running total changes with
    // each completed read.
    Impl& p = *impl_;
    const std::string who = inQuotes(p.displayName);
    if (index >= p.names.size())
        throw Failure(who + ": there is no entry number " + std::to_string(index));
    const std::string part = inQuotes(p.names[index]);
    const auto entry = static_cast<zip_uint64_t>(index);

    zip_stat_t stat;
    zip_stat_init(&stat);
    // Stays 0 when libzip knows no size. It only guides the first allocation and decides nothing
    // about the limits.
    std::uint64_t claimed = 0;
    if (zip_stat_index(p.archive.get(), entry, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) claimed = stat.size;

    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(p.archive.get(), entry, 0));
    if (!file)
        throw Failure(who + ": part " + part + " cannot be read (" + zip_strerror(p.archive.get()) +
                      "); the file is damaged or protected, save it again from its Office program");

    // Inflate in pieces into a buffer that grows only as data actually arrives,
    // so neither a lying header nor a zip bomb gets past the limits.
    const std::uint64_t entryLimit = p.limits.maxEntrySize;
    // The extra byte lets the final read, which returns 0, happen without growing: a claim of
    // 10000 gives 10001 bytes. Likewise entryLimit + 1 leaves room for the one byte that proves
    // the limit broken. A claim of the largest 64-bit value wraps to 0, and the 4096 minimum below
    // takes over.
    const std::uint64_t initial = std::min<std::uint64_t>({claimed + 1, entryLimit + 1, firstReadBuffer});
    std::string out(static_cast<std::size_t>(std::max<std::uint64_t>(initial, 4096)), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * out.size(), entryLimit + 1)));
        const zip_int64_t got = zip_fread(file.get(), out.data() + used, out.size() - used);
        if (got < 0)
            throw Failure(who + ": part " + part + " cannot be read (" + zip_file_strerror(file.get()) +
                          "); the file is damaged, save it again from its Office program");
        // The loop goes on until libzip reports the end, not until the claimed size is reached,
        // because libzip compares the CRC-32 there and reports a mismatch as a negative result.
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        if (used > entryLimit)
            throw Failure(who + ": part " + part + " inflates to more than " + describeByteSize(entryLimit) +
                          ", far beyond any real document; the file is damaged or hostile");
        // Tested for each piece, so a read stops soon after the budget is spent: with 900 MiB of 1
        // GiB used, an entry fails once it passes 124 MiB.
        if (p.inflatedSoFar + used > p.limits.maxPackageSize)
            throw Failure(who + " inflates to more than " + describeByteSize(p.limits.maxPackageSize) +
                          " (reading part " + part + "), far beyond any real document; the file is "
                          "damaged or hostile");
    }
    out.resize(used);
    // Only a completed read counts, and reading the same entry again counts again.
    p.inflatedSoFar += used;
    return out;
}

std::string ZipPackage::read(std::string_view name) const {
    const std::optional<std::size_t> index = find(name);
    if (!index)
        throw Failure(inQuotes(impl_->displayName) + " has no part " + inQuotes(name) +
                      "; the file is damaged or not the kind of Office file expected");
    return read(*index);
}

std::string_view ZipPackage::bytes() const { return impl_->bytes; }

void ZipPackage::checkLocalHeaders() const {
    const Impl& p = *impl_;
    // A package with a copy source had every entry checked when it was made.
    if (p.copySource) return;
    for (const ZipDirectoryEntry& entry : p.directory) {
        // Reached only without a copy source. A zip64 package whose headers agree passes here and
        // can still be copied through libzip.
        const std::optional<std::string> disagreement = localHeaderDisagreement(p.bytes, entry);
        if (!disagreement) continue;
        throw Failure(inQuotes(p.displayName) + " is damaged: the zip directory's record of the entry " +
                      inQuotes(storedNameAsUtf8(entry)) + " disagrees with the entry itself (" + *disagreement +
                      "), so it cannot be copied into the documents; save the document again from its Office "
                      "program");
    }
}

const std::vector<ZipDirectoryEntry>& ZipPackage::directory() const { return impl_->directory; }

// Null is a normal answer, telling the writer that it cannot copy byte for byte. Otherwise the
// pointer is into the Impl and lasts as long as that does.
const ZipCopySource* ZipPackage::copySource() const { return impl_->copySource ? &*impl_->copySource : nullptr; }

ZipPackage::Impl& ZipPackage::impl() const { return *impl_; }

} // namespace paperloom::ooxml
