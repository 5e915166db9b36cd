#pragma once

// The text of SpreadsheetML strings: the _xHHHH_ escapes that Office writes
// for characters XML cannot carry, and the joining of a string item's runs.

#include <string>
#include <string_view>

namespace paperloom::ooxml {

// Appends text with every _xHHHH_ escape decoded to its UTF-8 character
// (UTF-16 surrogate pairs joined, a lone surrogate as U+FFFD). "_x005F_"
// stands for a literal underscore, so "_x005F_x0041_" decodes to "_x0041_".
void appendUnescaped(std::string& out, std::string_view text);
std::string unescaped(std::string_view text);

// Collects the text of one string item (a shared string <si> or an inline
// <is>): its own <t> and the <t> of its rich-text runs, joined in order;
// phonetic runs (<rPh>) are left out. Fed the local names of
// SpreadsheetML elements inside the item.
class StringItemText {
public:
    void clear();
    void startElement(std::string_view local);
    void endElement(std::string_view local);
    void characters(std::string_view text);
    // The decoded text, taken once the item has ended.
    std::string take();

private:
    // The decoded text of the <t> ended so far, then the raw text of the
    // current one, which is decoded in place when it ends: most text holds
    // no escape, and is copied only once that way.
    std::string text_;
    std::size_t pieceStart_ = 0;  // where the current <t> starts in text_
    int phoneticDepth_ = 0;
    bool inText_ = false;
};

} // namespace paperloom::ooxml
