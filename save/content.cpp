#include "save/content.h"

#include <fcntl.h>
#include <sys/types.h>

#include "system/write.h"

namespace save {

Result close_now(sys::Descriptor& fd) {
    if (const int error = fd.close()) {
        return system_failure(error);
    }
    return std::nullopt;
}

Result write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall) {
    const auto written = sys::write_all(fd, bytes.data(), bytes.size(), stall);
    if (written.stalled) {
        return Failure{Failure::Kind::stalled, 0};
    }
    if (written.error != 0) {
        return system_failure(written.error);
    }
    return std::nullopt;
}

Result write_content(int fd, const ProduceBytes& produce, std::chrono::milliseconds stall,
                     bool flush_early) {
    Result failure;
    off_t written = 0;
    const bool produced = produce([&](std::string_view bytes) {
        failure = write_all(fd, bytes, stall);
        if (!failure && flush_early) {
            ::sync_file_range(fd, written, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
        }
        written += static_cast<off_t>(bytes.size());
        return !failure;
    });
    if (failure) {
        return failure;
    }
    return produced ? Result() : Failure{Failure::Kind::produce, 0};
}

}  // namespace save
