// Where plim-dump writes: standard output, or with -o a new file beside the
// named one that takes its place only once it is complete.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "listing/descriptor.h"

namespace dump {

class Output {
  public:
    // Standard output.
    Output() = default;
    // A new file beside `path`; none, with the reason in `error`, when it
    // cannot be made.
    static std::optional<Output> beside(const std::string& path, std::string& error);

    Output(Output&& other) noexcept;
    Output& operator=(Output&&) = delete;
    // An output not finished is abandoned: the new file goes.
    ~Output();

    // The descriptor written to.
    int fd() const;
    // Whether this is a new file rather than standard output.
    bool to_file() const { return file_.valid(); }

    // Writes all of `data`; returns the system's error number, or 0.
    [[nodiscard]] int write(const void* data, std::size_t size);
    // Completes the output: flushes the new file to the disk and renames it
    // into place, or closes standard output (where a deferred write error
    // shows). Returns the error number, or 0.
    [[nodiscard]] int finish();

  private:
    listing::Descriptor file_;
    std::string temp_path_;  // the new file's name until it is renamed
    std::string path_;
};

}  // namespace dump
