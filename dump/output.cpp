#include "dump/output.h"

#include <chrono>
#include <string>

#include "dump/messages.h"
#include "dump/system.h"
#include "save/save_file.h"
#include "system/file.h"
#include "system/translation.h"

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
            text = sys::fill(_("cannot make a new file beside it (%s)"), {system});
            break;
        case Kind::put_in_place:
            text = sys::fill(_("cannot put the new file in its place (%s)"), {system});
            break;
        case Kind::stalled:
            text = sys::fill(_("it took no data for %s seconds"),
                             {std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                 save::stall_timeout)
                                                 .count())});
            break;
        case Kind::no_reader:
            text = sys::fill(_("no program reads this pipe (%s)"), {system});
            break;
        case Kind::changed_meanwhile:
            text = _("it became another kind of file meanwhile");
            break;
        case Kind::in_place_refused:
            text = sys::fill(_("its folder takes no new file (%s), and this file system cannot "
                               "be trusted to rewrite it in place"),
                             {system});
            break;
        case Kind::links_refused:
            text =
                _("it has other names (hard links), and this file system cannot be trusted "
                  "to rewrite it in place for all of them");
            break;
        case Kind::attributes:
            text = sys::fill(_("cannot give the new file the old one's attributes (%s)"), {system});
            break;
        case Kind::no_copy:
            text = sys::fill(_("cannot keep a copy of its old content before rewriting it (%s)"),
                             {system});
            break;
        case Kind::name_taken:
            text = _("a file of that name was made meanwhile");
            break;
    }
    if (!failure.kept_copy.empty()) {
        text = sys::fill(_("%s; its old content is in %s"), {text, failure.kept_copy});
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
        say(sys::fill(_("cannot write %s: %s"), {*options.output, failure_text(*failure)}));
        return 1;
    }
    return 0;
}

}  // namespace dump
