// Reading answer lines in UTF-8 or UTF-16 (see ConsoleAnswers.h).

#include "platform/system/ConsoleAnswers.h"

#include "platform/util/Utf16Text.h"
#include "platform/util/Utf8Decode.h"

#include <cstdio>
#include <istream>
#include <string_view>

namespace paperloom::system {

namespace {

std::string byteText(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Why text is not UTF-8, naming the first byte that is not part of a
// character. A NUL is valid UTF-8 but no name holds one: it is what UTF-16
// text written without its byte-order mark looks like.
std::optional<std::string> utf8Fault(std::string_view text) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return "its byte " + std::to_string(nul + 1) +
               " is a NUL (0x00), as in UTF-16 text saved without its byte-order mark";
    }
    if (const std::optional<std::size_t> at = firstNonUtf8Byte(text)) {
        return "its byte " + std::to_string(*at + 1) + " (" + byteText(static_cast<unsigned char>(text[*at])) +
               ") is not part of a UTF-8 character";
    }
    return std::nullopt;
}

} // namespace

ConsoleAnswers::ConsoleAnswers(std::istream& input) : input_(input) {}

// Reads the byte-order mark, if any, before the first line. Only bytes that
// continue a mark are taken (the one after is peeked at), so a partial mark is
// the start of UTF-8 text, kept in pending_ for the first line.
void ConsoleAnswers::readByteOrderMark() {
    encoding_ = Encoding::utf8;
    const auto takeIf = [&](int byte) {
        if (input_.peek() != byte) return false;
        pending_.push_back(static_cast<char>(input_.get()));
        return true;
    };
    if (takeIf(0xEF)) {
        if (takeIf(0xBB) && takeIf(0xBF)) pending_.clear();
    } else if (takeIf(0xFF)) {
        if (takeIf(0xFE)) {
            pending_.clear();
            encoding_ = Encoding::utf16LittleEndian;
        }
    } else if (takeIf(0xFE)) {
        if (takeIf(0xFF)) {
            pending_.clear();
            encoding_ = Encoding::utf16BigEndian;
        }
    }
}

std::optional<std::string> ConsoleAnswers::next() {
    if (encoding_ == Encoding::unknown) readByteOrderMark();
    return encoding_ == Encoding::utf8 ? nextUtf8() : nextUtf16();
}

std::optional<std::string> ConsoleAnswers::nextUtf8() {
    std::string line;
    const bool read = static_cast<bool>(std::getline(input_, line));
    if (!pending_.empty()) {
        line.insert(0, pending_);
        pending_.clear();
    } else if (!read) {
        return std::nullopt;
    }
    ++linesRead_;
    // A line typed on Windows, or piped from a file written there, ends in "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const auto fault = utf8Fault(line)) throw AnswerNotText(*fault, "UTF-8");
    return line;
}

std::optional<std::string> ConsoleAnswers::nextUtf16() {
    std::u16string units;
    bool any = false;
    for (;;) {
        const int first = input_.get();
        if (first == std::char_traits<char>::eof()) break;
        any = true;
        const int second = input_.get();
        if (second == std::char_traits<char>::eof()) {
            ++linesRead_;
            throw AnswerNotText("it ends in the middle of a UTF-16 character (an odd number of bytes)", "UTF-16");
        }
        const char16_t unit = encoding_ == Encoding::utf16LittleEndian
                                  ? static_cast<char16_t>(first | (second << 8))
                                  : static_cast<char16_t>((first << 8) | second);
        if (unit == u'\n') break;
        units.push_back(unit);
    }
    if (!any) return std::nullopt;
    ++linesRead_;
    if (!units.empty() && units.back() == u'\r') units.pop_back();
    std::optional<std::string> line = utf8FromUtf16(std::u16string_view(units));
    if (!line) throw AnswerNotText("it holds half of a UTF-16 surrogate pair without the other half", "UTF-16");
    return line;
}

} // namespace paperloom::system
