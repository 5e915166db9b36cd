#pragma once

// Lays out a new zip package in one buffer from a source package: the
// entries nothing changed are copied byte for byte (local header, data and
// data descriptor as the source holds them, central record as it stands with
// its offset moved), replaced entries keep their name, times, attributes and
// extra fields with new data, and added entries follow. It declines where
// that way does not fit (a source without a copy source, ZipPackage.h; a
// package that would need zip64; a result that does not read back as it was
// laid out), and the caller then writes the package the plain way.

#include "platform/ooxml/zip/EncodedPart.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

class ZipPackage;

struct AddedEntry {
    std::string_view name; // UTF-8
    const EncodedPart* data;
};

// replaced holds, for each of the source's entries in order, its new data or
// nullptr to copy it; added follow in order. The data must outlive the call.
std::optional<std::string> assembleZip(const ZipPackage& source, const std::vector<const EncodedPart*>& replaced,
                                       const std::vector<AddedEntry>& added);

} // namespace paperloom::ooxml
