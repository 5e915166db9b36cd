#include "platform/ooxml/xlsx/NumberFormat.h"

#include "platform/util/AsciiCase.h"

#include <string>

namespace paperloom::ooxml {

NumberFormatKind builtInFormatKind(std::uint32_t numberFormatId) {
    switch (numberFormatId) {
    case 14: case 15: case 16: case 17: case 22:  // m/d/yy, d-mmm-yy, d-mmm, mmm-yy, m/d/yy h:mm
        return NumberFormatKind::date;
    case 18: case 19: case 20: case 21:  // h:mm AM/PM, h:mm:ss AM/PM, h:mm, h:mm:ss
    case 45: case 47:                    // mm:ss, mmss.0
        return NumberFormatKind::timeOfDay;
    case 46:  // [h]:mm:ss
        return NumberFormatKind::elapsed;
    // East Asian built-ins, whose codes depend on the reader's locale. 32 and
    // 33 are times everywhere; 55 and 56 are times in Chinese and dates
    // elsewhere.
    case 32: case 33:
        return NumberFormatKind::timeOfDay;
    case 55: case 56:
        return NumberFormatKind::timeOrDate;
    case 27: case 28: case 29: case 30: case 31: case 34: case 35: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
        return NumberFormatKind::date;
    default:
        return NumberFormatKind::number;
    }
}

namespace {

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[at + i]) != prefix[i]) return false;
    return true;
}

// A bracketed section made of one repeated h, m or s: an elapsed-time token.
char elapsedToken(std::string_view inside) {
    if (inside.empty()) return 0;
    char first = asciiLower(inside.front());
    if (first != 'h' && first != 'm' && first != 's') return 0;
    for (char c : inside)
        if (asciiLower(c) != first) return 0;
    return first;
}

} // namespace

NumberFormatKind classifyFormatCode(std::string_view code) {
    // The date and time tokens of the first section, in order, each one letter:
    // y, d, m (month or minute, settled below), h, s, or 'a' for AM/PM.
    std::string tokens;
    bool elapsed = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == ';') break;
        if (c == '"') {
            std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // escaped character or the character a filler repeats
        } else if (c == '[') {
            std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            if (char token = elapsedToken(code.substr(i + 1, close - i - 1))) {
                elapsed = true;
                tokens.push_back(token);
            }
            i = close;
        } else if (startsWithIgnoringCase(code, i, "general")) {
            i += 6;
        } else if (startsWithIgnoringCase(code, i, "am/pm")) {
            tokens.push_back('a');
            i += 4;
        } else if (startsWithIgnoringCase(code, i, "a/p")) {
            tokens.push_back('a');
            i += 2;
        } else {
            char letter = asciiLower(c);
            if (letter == 'y' || letter == 'd' || letter == 'm' || letter == 'h' || letter == 's') {
                // A run such as "yyyy" or "mm" is one token.
                if (tokens.empty() || tokens.back() != letter || asciiLower(code[i - 1]) != letter)
                    tokens.push_back(letter);
            }
        }
    }

    bool date = false;
    bool time = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        switch (tokens[i]) {
        case 'y': case 'd': date = true; break;
        case 'h': case 's': case 'a': time = true; break;
        case 'm': {
            // m is minutes right after an hour or right before seconds, else a month.
            bool afterHour = i > 0 && tokens[i - 1] == 'h';
            bool beforeSecond = i + 1 < tokens.size() && tokens[i + 1] == 's';
            if (afterHour || beforeSecond) time = true;
            else date = true;
            break;
        }
        default: break;
        }
    }
    if (date) return NumberFormatKind::date;
    if (elapsed) return NumberFormatKind::elapsed;
    if (time) return NumberFormatKind::timeOfDay;
    return NumberFormatKind::number;
}

} // namespace paperloom::ooxml
