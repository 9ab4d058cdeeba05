#include "dump/output.h"

#include <chrono>
#include <string>

#include "dump/messages.h"
#include "dump/system.h"
#include "save/save_file.h"
#include "system/file.h"

namespace dump {
namespace {

// Why the save routine could not write the file, in plim-dump's words.
std::string failure_text(const save::Failure& failure) {
    using Kind = save::Failure::Kind;
    const std::string system = sys::error_text(failure.error);
    std::string text;
    switch (failure.kind) {
        case Kind::system:
        case Kind::produce:
            text = system;
            break;
        case Kind::new_file:
            text = "cannot make a new file beside it (" + system + ")";
            break;
        case Kind::put_in_place:
            text = "cannot put the new file in its place (" + system + ")";
            break;
        case Kind::stalled:
            text =
                "it took no data for " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(save::stall_timeout).count()) +
                " seconds";
            break;
        case Kind::no_reader:
            text = "no program reads this pipe (" + system + ")";
            break;
        case Kind::changed_meanwhile:
            text = "it became another kind of file meanwhile";
            break;
        case Kind::in_place_refused:
            text = "its folder takes no new file (" + system +
                   "), and this file system cannot be trusted to rewrite it in place";
            break;
        case Kind::links_refused:
            text =
                "it has other names (hard links), and this file system cannot be trusted "
                "to rewrite it in place for all of them";
            break;
        case Kind::attributes:
            text = "cannot give the new file the old one's attributes (" + system + ")";
            break;
        case Kind::no_copy:
            text = "cannot keep a copy of its old content before rewriting it (" + system + ")";
            break;
        case Kind::name_taken:
            text = "a file of that name was made meanwhile";
            break;
    }
    if (!failure.kept_copy.empty()) {
        text += "; its old content is in " + failure.kept_copy;
    }
    return text;
}

int to_standard_output(const Options& options, const std::function<int(const Write&)>& produce) {
    int error = 0;
    const int status = produce([&](std::string_view bytes) {
        error = write_standard_output(bytes);
        return error == 0;
    });
    if (status == write_refused) {
        return output_failed(options, error);
    }
    if (status != 0) {
        return status;
    }
    // A deferred write error shows here, as NFS reports them.
    if (const int closed = close_standard_output()) {
        return output_failed(options, closed);
    }
    return 0;
}

}  // namespace

int write_output(const Options& options, const std::function<int(const Write&)>& produce) {
    if (!options.output) {
        return to_standard_output(options, produce);
    }
    // A write that fails is reported, not the end of the program.
    save::ignore_write_signals();
    int status = 0;
    const auto failure = save::save_file(*options.output, [&](const save::WriteBytes& write) {
        status = produce(write);
        return status == 0;
    });
    if (status > 0) {
        return status;  // the producer's own failure, which it has told
    }
    if (failure) {
        say("cannot write " + *options.output + ": " + failure_text(*failure));
        return 1;
    }
    return 0;
}

}  // namespace dump
