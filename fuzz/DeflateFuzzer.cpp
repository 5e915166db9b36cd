// Fuzzes the deflate splicer with texts and splices made from the fuzzed
// bytes: a short text, or one repeated into long matches, or repeated at
// nearly the whole window so edits push distances past 32 KiB; then
// insertions, deletions and replacements, their new bytes fuzzed or copied
// from nearby. Splices that describe the edit must take the fast path, and its
// stream must inflate to the edited text by libdeflate and by zlib, with the
// CRC-32 given. Anything else aborts.

#include "platform/ooxml/deflate/DeflateSplicer.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "deflate splicer: %s\n", what);
    std::abort();
}

std::string templateText(FuzzedDataProvider& in) {
    const int shape = in.ConsumeIntegralInRange(0, 2);
    std::string seed = in.ConsumeRandomLengthString(shape == 0 ? 20000 : 600);
    if (shape == 0 || seed.empty()) return seed;
    std::string text;
    if (shape == 1) {
        // Copies of the seed, some bytes changed: long matches, short distances.
        const std::size_t size = in.ConsumeIntegralInRange<std::size_t>(1, 120000);
        while (text.size() < size) {
            text += seed;
            text[text.size() - 1 - text.size() % seed.size()] ^= static_cast<char>(text.size() % 7 == 0);
        }
    } else {
        // A stretch of some 32 KiB, twice: distances at the window's edge.
        std::string stretch;
        while (stretch.size() < 32700) stretch += seed + std::to_string(stretch.size());
        stretch.resize(in.ConsumeIntegralInRange<std::size_t>(32700, 32800));
        text = stretch + stretch + stretch.substr(0, 5000);
    }
    return text;
}

std::string inflatedByZlib(const std::string& deflated, std::size_t size) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) fail("zlib would not start");
    std::string out(size + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    if (status != Z_STREAM_END || stream.avail_in != 0) fail("zlib does not read the stream to its end");
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace paperloom::ooxml;
    FuzzedDataProvider in(data, size);
    const std::string text = templateText(in);

    std::string edited;
    std::vector<TextSplice> splices;
    std::size_t at = 0;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 40);
    for (std::size_t i = 0; i < count && at <= text.size(); ++i) {
        const std::size_t begin = at + in.ConsumeIntegralInRange<std::size_t>(0, (text.size() - at) / 2);
        const std::size_t end = begin + in.ConsumeIntegralInRange<std::size_t>(0, std::min<std::size_t>(text.size() - begin, 4000));
        edited.append(text, at, begin - at);
        const std::size_t newBegin = edited.size();
        if (in.ConsumeBool() && newBegin > 0) {
            // A repeat of text just before: new bytes that matches can reach.
            const std::size_t back = in.ConsumeIntegralInRange<std::size_t>(1, std::min<std::size_t>(newBegin, 40000));
            edited += edited.substr(newBegin - back, in.ConsumeIntegralInRange<std::size_t>(0, back));
        } else {
            edited += in.ConsumeRandomLengthString(300);
        }
        splices.push_back({begin, end, newBegin, edited.size()});
        at = end;
    }
    if (at <= text.size()) edited.append(text, at);
    else return 0;

    const DeflateSplicer splicer(text);
    const std::optional<DeflatedText> deflated = splicer.deflate(edited, splices);
    if (!deflated) {
        if (text.empty()) return 0; // nothing to splice into: compressed afresh
        fail("fell back on splices that describe the edit");
    }

    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    std::string out(edited.size(), '\0');
    std::size_t outSize = 0;
    if (libdeflate_deflate_decompress(decompressor.get(), deflated->bytes.data(), deflated->bytes.size(), out.data(),
                                      out.size(), &outSize) != LIBDEFLATE_SUCCESS ||
        outSize != edited.size() || out != edited)
        fail("libdeflate inflates the stream to something else");
    if (inflatedByZlib(deflated->bytes, edited.size()) != edited) fail("zlib inflates the stream to something else");
    if (deflated->crc != crc32(0, reinterpret_cast<const Bytef*>(edited.data()), static_cast<uInt>(edited.size())))
        fail("wrong CRC-32");
    return 0;
}
