#pragma once

// Owners for libzip's handles, shared by the package reader and writer.

#include <zip.h>

#include <memory>
#include <string>

namespace paperloom::ooxml {

struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFreer>;

// Owns a zip_error_t for the duration of one libzip call.
class ZipError {
public:
    ZipError() { zip_error_init(&error_); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
    ~ZipError() { zip_error_fini(&error_); }
    zip_error_t* get() { return &error_; }
    int code() { return zip_error_code_zip(&error_); }
    std::string message() { return zip_error_strerror(&error_); }

private:
    zip_error_t error_;
};

} // namespace paperloom::ooxml
