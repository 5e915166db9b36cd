/*
 * Words the end of a run as plain sentences, building strings only and keeping no state between
 * calls. One function states how many documents were written, or why there were none. The other
 * takes the patterns nothing replaced, pairs each with its search result, and has a helper join
 * the reasons into one sentence. Pattern 0 is the picture marker and the later ones are table
 * columns, a split that the wording depends on throughout.
 */
#include "app/ClosingLines.h"

#include "generation/TemplateFiller.h"
#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/util/Failure.h"

#include <array>

namespace paperloom {

namespace {

using ooxml::PatternPlaces;
using ooxml::TextPlace;

// Indexed by the numeric value of TextPlace, so the order must follow that enum. Too few entries
// would still compile and leave null pointers, which whereItStands would turn into strings.
constexpr std::array<const char*, ooxml::textPlaceCount> placeNames = {
    "in a table",          "in a header or footer", "in a text box",        "in a footnote or endnote",
    "in a comment",        "in a hyperlink",        "in a tracked change",  "in a content control",
    "in a field",          "inside other markup around its runs (such as a smart tag)",
};

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += i + 1 == items.size() ? " and " : ", ";
        list += items[i];
    }
    return list;
}

// Where the pattern's text stands and why the fill did not find it there.
std::string whereItStands(const std::vector<std::string>& patterns, std::size_t pattern, const PatternPlaces& found,
                          const std::vector<std::string>& unreadParts) {
    std::vector<std::string> clauses;
    std::vector<std::string> places;
    for (std::size_t place = 0; place < ooxml::textPlaceCount; ++place)
        if (found.in(static_cast<TextPlace>(place))) places.emplace_back(placeNames[place]);
    const std::string split = "split over runs of different formatting in one paragraph";
    // Places and a split share one clause, so a tag in a table that is also split reads "it stands
    // in a table and is split over runs...".
    if (!places.empty()) clauses.push_back("it stands " + listed(places) + (found.splitOverRuns ? " and is " + split : ""));
    else if (found.splitOverRuns) clauses.push_back("it is " + split);
    // Here the fill does reach the run, so the reason is an earlier replacement in the same text.
    // Index 0 is tested before the headers are compared, because it is the marker and not a
    // column.
    if (found.inFilledRun) {
        if (!found.overlappedBy) {
            clauses.emplace_back("where it stands, the values of the columns to its left change its text first");
        } else if (*found.overlappedBy == 0) {
            clauses.push_back(std::string("where it stands, the marker ") + imageMarker + " is removed from its text first");
        } else if (patterns[*found.overlappedBy] == patterns[pattern]) {
            clauses.emplace_back("a column to its left has the same header and is filled first");
        } else {
            clauses.push_back("where it stands, the tag of the column " + inQuotes(patterns[*found.overlappedBy]) +
                              " to its left is replaced first within its text");
        }
    }
    // Another letter case or absence is reported only when no clause was found.
    if (!clauses.empty()) {
        std::string where = clauses.front();
        for (std::size_t i = 1; i < clauses.size(); ++i) where += "; " + clauses[i];
        return where;
    }
    if (!found.otherCase.empty()) return "it stands in the template only in another letter case, as " + inQuotes(found.otherCase);
    std::string absent = "it does not stand in the template";
    // Absence is certain only for the parts that were read, so unread ones are named.
    if (!unreadParts.empty()) absent += " (where Paperloom could look; it could not read " + listed(unreadParts) + ")";
    return absent;
}

} // namespace

std::string closingLine(const Table& table, const std::string& folder) {
    const std::size_t documents = table.rows.size();
    const std::string where = "\"" + folder + "\"";
    if (documents == 1) return "Wrote 1 document to " + where + ".";
    if (documents > 1) return "Wrote " + std::to_string(documents) + " documents to " + where + ".";
    const std::string sheet = "the first sheet " + inQuotes(table.sheet);
    if (table.tags.empty())
        return "Wrote no documents: " + sheet + " is empty (Paperloom reads only the first sheet), so the folder " +
               where + " stays empty.";
    return "Wrote no documents: " + sheet + " has a header row and no data rows, so the folder " + where + " stays empty.";
}

std::vector<std::string> unfilledNotes(const std::vector<std::string>& patterns, const std::vector<std::size_t>& unfilled,
                                       const ooxml::TemplatePlaces& places) {
    std::vector<std::string> notes;
    for (std::size_t k = 0; k < unfilled.size(); ++k) {
        const std::size_t pattern = unfilled[k];
        // The search results run parallel to unfilled, not to patterns: with unfilled {0, 3},
        // pattern 3 has its result at k = 1.
        const PatternPlaces& found = places.patterns.at(k);
        if (pattern == 0) {
            // A template without the marker wants no picture.
            if (!found.found() && found.otherCase.empty()) continue;
            notes.push_back(std::string("The marker ") + imageMarker + " placed a picture in no document: " +
                            whereItStands(patterns, pattern, found, places.unreadParts) + ".");
        } else if (!ooxml::findablePattern(patterns[pattern])) {
            // With the marker at 0, a pattern's index is also its column number counted from 1.
            notes.push_back("Column " + std::to_string(pattern) + " of the table has a blank header, so no tag stands for it "
                            "and its values are in no document.");
        } else {
            notes.push_back("The tag of column " + inQuotes(patterns[pattern]) + " was replaced in no document: " +
                            whereItStands(patterns, pattern, found, places.unreadParts) + ".");
        }
    }
    return notes;
}

} // namespace paperloom
