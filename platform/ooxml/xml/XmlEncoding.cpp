/*
 * Works out which encoding an XML part is written in and rewrites it as UTF-8, with its
 * declaration changed to match. toUtf8Xml looks for a byte order mark first, then for a zero byte
 * among the first two, and only then at the declaration, which can be searched as ASCII only once
 * UTF-16 is ruled out. The result holds a converted text, a problem, or neither when the input can
 * be used as it stands; utf8XmlOrFail turns a problem into an exception.
 */
#include "platform/ooxml/xml/XmlEncoding.h"

#include "platform/util/Failure.h"
#include "platform/util/AsciiCase.h"
#include "platform/util/Utf8Append.h"
#include "platform/util/XmlSpace.h"

#include <algorithm>

namespace paperloom::ooxml {

namespace {

// Where the value of the XML declaration's encoding stands in text, which
// starts with the declaration in an ASCII form; nothing when it has none.
struct DeclaredEncoding {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The offsets count from the start of text, so a caller that has cut off a byte order mark must
// add its length again. The search ends where the declaration closes, so the word encoding in the
// content after it is not picked up.
std::optional<DeclaredEncoding> declaredEncoding(std::string_view text) {
    if (text.size() < 6 || !text.starts_with("<?xml") || !isXmlSpace(text[5])) return std::nullopt;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    constexpr std::string_view name = "encoding";
    for (std::size_t at = declaration.find(name); at != std::string_view::npos; at = declaration.find(name, at + 1)) {
        // The text starts with five fixed characters and a space, so at is 6 or more and at - 1
        // stays in range. Asking for a space before the name skips a match inside a longer word.
        if (!isXmlSpace(declaration[at - 1])) continue;
        std::size_t i = at + name.size();
        while (i < declaration.size() && isXmlSpace(declaration[i])) ++i;
        if (i >= declaration.size() || declaration[i] != '=') continue;
        ++i;
        while (i < declaration.size() && isXmlSpace(declaration[i])) ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
        // The value runs to the same kind of quote that opened it, so the other kind may stand
        // inside. An unclosed value ends the search with nothing.
        const std::size_t close = declaration.find(declaration[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return DeclaredEncoding{i + 1, close};
    }
    return std::nullopt;
}

// text with its declared encoding, if it declares one, said to be UTF-8.
std::string declaredUtf8(std::string text) {
    if (std::optional<DeclaredEncoding> declared = declaredEncoding(text))
        text.replace(declared->begin, declared->end - declared->begin, "UTF-8");
    return text;
}

Utf8Xml withProblem(std::string problem) { return Utf8Xml{std::nullopt, std::move(problem)}; }

Utf8Xml fromUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return withProblem("is in UTF-16 and ends inside a character");
    std::string text;
    text.reserve(bytes.size() / 2 + bytes.size() / 8);
    const auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t codePoint = unit(i);
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            // A pair needs two more bytes after this unit. When the text ends first, 0 takes the
            // place of the low half and fails the range test below as a wrong unit would.
            const char32_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
            if (codePoint > 0xDBFF || low < 0xDC00 || low > 0xDFFF)
                return withProblem("is not valid UTF-16 (a lone surrogate at byte " + std::to_string(i) + ")");
            // For the units D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
            // step of i then skips the low half, already used.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUtf8(text, codePoint);
    }
    // The declared name must agree with the byte order the text was read in: little-endian text
    // may say UTF-16 or UTF-16LE, but not UTF-16BE.
    if (std::optional<DeclaredEncoding> declared = declaredEncoding(text)) {
        const std::string_view name = std::string_view(text).substr(declared->begin, declared->end - declared->begin);
        if (!equalsIgnoringAsciiCase(name, "UTF-16") &&
            !equalsIgnoringAsciiCase(name, bigEndian ? "UTF-16BE" : "UTF-16LE"))
            return withProblem("is written in UTF-16 but declares the encoding " + inQuotes(name));
    }
    return Utf8Xml{declaredUtf8(std::move(text)), {}};
}

} // namespace

Utf8Xml toUtf8Xml(std::string_view xml) {
    // UTF-8 by its byte order mark. The parser would follow a declaration
    // naming another encoding, and text read as UTF-8 here would be read
    // again in that encoding there: the two must agree.
    if (xml.starts_with("\xEF\xBB\xBF")) {
        const std::optional<DeclaredEncoding> declared = declaredEncoding(xml.substr(3));
        if (!declared) return {};
        // The offsets count from after the mark, hence the 3 added for its bytes.
        const std::string_view name = xml.substr(3 + declared->begin, declared->end - declared->begin);
        if (equalsIgnoringAsciiCase(name, "UTF-8")) return {};
        return withProblem("starts with the UTF-8 byte order mark but declares the encoding " + inQuotes(name));
    }
    // UTF-16 by its byte order mark, or by the zero byte beside the first "<".
    if (xml.starts_with("\xFE\xFF")) return fromUtf16(xml.substr(2), true);
    if (xml.starts_with("\xFF\xFE")) return fromUtf16(xml.substr(2), false);
    if (xml.size() >= 2 && xml[0] == '\0' && xml[1] != '\0') return fromUtf16(xml, true);
    if (xml.size() >= 2 && xml[0] != '\0' && xml[1] == '\0') return fromUtf16(xml, false);

    const std::optional<DeclaredEncoding> declared = declaredEncoding(xml);
    if (!declared) return {}; // UTF-8, as XML has it without a declaration
    const std::string name(xml.substr(declared->begin, declared->end - declared->begin));
    if (equalsIgnoringAsciiCase(name, "UTF-8")) return {};
    if (equalsIgnoringAsciiCase(name, "ISO-8859-1")) {
        std::string text;
        text.reserve(xml.size() + xml.size() / 8);
        // In ISO-8859-1 a byte's value is its code point: 0xE9 becomes U+00E9, two bytes in UTF-8.
        // The cast keeps such a byte from turning negative where char is signed.
        for (char c : xml) appendUtf8(text, static_cast<unsigned char>(c));
        return Utf8Xml{declaredUtf8(std::move(text)), {}};
    }
    if (equalsIgnoringAsciiCase(name, "US-ASCII")) {
        // Bytes below 0x80 are the same in UTF-8, so when none lies beyond, only the declaration
        // needs changing.
        const auto beyond = std::find_if(xml.begin(), xml.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (beyond != xml.end())
            return withProblem("declares the encoding 'US-ASCII' but holds a byte beyond it at byte " +
                               std::to_string(beyond - xml.begin()));
        return Utf8Xml{declaredUtf8(std::string(xml)), {}};
    }
    // The declaration was readable at one byte per character to get here, so the part cannot be in
    // the UTF-16 it names.
    if (asciiLower(name).starts_with("utf-16"))
        return withProblem("declares the encoding " + inQuotes(name) + " but is not written in it");
    return withProblem("declares the encoding " + inQuotes(name) + ", which this program cannot read");
}

// An empty result is a success: the caller goes on with its own bytes.
std::optional<std::string> utf8XmlOrFail(std::string_view xml, std::string_view partDescription) {
    Utf8Xml converted = toUtf8Xml(xml);
    if (!converted.problem.empty())
        throw Failure(std::string(partDescription) + " " + converted.problem +
                      "; save the document again from its Office program, which writes UTF-8");
    return std::move(converted.text);
}

} // namespace paperloom::ooxml
