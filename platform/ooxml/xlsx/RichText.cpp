/*
 * Decodes _xHHHH_ escapes in spreadsheet strings and gathers the text of a string item from its
 * element events. Events append raw characters to a buffer; when a t element closes, its piece is
 * decoded in place, so that earlier pieces stay as they are. take() hands over the buffer and
 * resets the collector for the next item.
 */
#include "platform/ooxml/xlsx/RichText.h"

#include "platform/util/Digits.h"
#include "platform/util/Utf8Append.h"

#include <utility>

namespace paperloom::ooxml {

namespace {

// The UTF-16 unit of an escape "_xHHHH_" starting at text[at], or -1.
long escapeAt(std::string_view text, std::size_t at) {
    // The length test comes first because the later tests read up to text[at + 6].
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        int digit = hexDigitValue(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

} // namespace

void appendUnescaped(std::string& out, std::string_view text) {
    std::size_t copied = 0;
    std::size_t at = text.find("_x");
    while (at != std::string_view::npos) {
        long unit = escapeAt(text, at);
        if (unit < 0) {
            // Moves one character on, since an escape may start inside the failed match:
            // "_x_x0041_" gives "_xA".
            at = text.find("_x", at + 1);
            continue;
        }
        out.append(text.substr(copied, at - copied));
        std::size_t next = at + 7;
        unsigned long codePoint = static_cast<unsigned long>(unit);
        // A high surrogate needs a low one in the very next escape: D83D then DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            long low = escapeAt(text, next);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + static_cast<unsigned long>(low - 0xDC00);
                next += 7;
            } else {
                codePoint = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        appendUtf8(out, static_cast<char32_t>(codePoint)); // at most U+10FFFF
        // The closing underscore is consumed too, so it cannot open another escape.
        copied = next;
        at = text.find("_x", next);
    }
    out.append(text.substr(copied));
}

std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendUnescaped(out, text);
    return out;
}

void StringItemText::clear() {
    text_.clear();
    pieceStart_ = 0;
    phoneticDepth_ = 0;
    inText_ = false;
}

void StringItemText::startElement(std::string_view local) {
    if (local == "rPh") {
        ++phoneticDepth_;
    } else if (local == "t" && phoneticDepth_ == 0) {
        // A <t> inside a <t> starts the piece over.
        if (inText_) text_.resize(pieceStart_);
        else pieceStart_ = text_.size();
        inText_ = true;
    }
}

void StringItemText::endElement(std::string_view local) {
    if (local == "rPh") {
        --phoneticDepth_;
    } else if (local == "t" && inText_) {
        inText_ = false;
        // Searching from pieceStart_ keeps earlier pieces from being decoded twice. The piece is
        // copied out because appendUnescaped writes to text_ while it reads its input.
        if (text_.find("_x", pieceStart_) != std::string::npos) {
            const std::string piece = text_.substr(pieceStart_);
            text_.resize(pieceStart_);
            appendUnescaped(text_, piece);
        }
    }
}

void StringItemText::characters(std::string_view text) {
    if (inText_) text_.append(text);
}

std::string StringItemText::take() {
    std::string result = std::move(text_);
    clear();
    return result;
}

} // namespace paperloom::ooxml
