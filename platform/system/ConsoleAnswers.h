#pragma once

// The lines of answers the console form of the file dialog reads, as UTF-8
// whatever encoding the tool that wrote them used: a UTF-8 byte-order mark at
// the start is skipped, UTF-16 (little- or big-endian, told by its
// byte-order mark, as PowerShell and Notepad write it) is decoded, and text
// without a mark is UTF-8. A line ends at a line feed, a carriage return
// before it is dropped, and the last line needs no line feed.

#include "platform/util/Failure.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace paperloom::system {

// A line that is not valid text in the input's encoding; the message says
// why ("byte 0xFC cannot start a UTF-8 character"), the caller says which
// answer it was and what to do.
class AnswerNotText : public Failure {
public:
    AnswerNotText(const std::string& reason, std::string encoding)
        : Failure(reason), encoding_(std::move(encoding)) {}
    // "UTF-8" or "UTF-16".
    const std::string& encoding() const { return encoding_; }

private:
    std::string encoding_;
};

class ConsoleAnswers {
public:
    explicit ConsoleAnswers(std::istream& input);

    // The next line, or nothing at the end of the input; throws AnswerNotText.
    std::optional<std::string> next();
    // How many lines next has returned or refused.
    std::size_t linesRead() const { return linesRead_; }

private:
    enum class Encoding { unknown, utf8, utf16LittleEndian, utf16BigEndian };

    void readByteOrderMark();
    std::optional<std::string> nextUtf8();
    std::optional<std::string> nextUtf16();

    std::istream& input_;
    Encoding encoding_ = Encoding::unknown;
    std::string pending_; // the start of a mark that was not one, for the first line
    std::size_t linesRead_ = 0;
};

} // namespace paperloom::system
