#include "transform/helper_service.hpp"

#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "transform/engine.hpp"
#include "transform/helper_protocol.hpp"

namespace ebelge::transform {
namespace {

bool out_of_memory = false;

void* counting_malloc(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) out_of_memory = true;
    return p;
}
void* counting_realloc(void* old, std::size_t size) {
    void* p = std::realloc(old, size);
    if (p == nullptr && size != 0) out_of_memory = true;
    return p;
}
char* counting_strdup(const char* text) {
    char* p = ::strdup(text);
    if (p == nullptr) out_of_memory = true;
    return p;
}

void on_new_failure() {
    static const char answer[wire::kAnswerHead] = {wire::kOutOfMemory};
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, answer, sizeof answer);
    std::_Exit(3);
}

// Moves all `size` bytes through `io` (::read or ::write), going on after interruptions; false
// when the other side ends or fails first.
template <typename Buffer, typename Io>
bool transfer_all(int fd, Buffer* data, std::size_t size, Io io) {
    while (size > 0) {
        ssize_t n = io(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_exactly(int fd, char* data, std::size_t size) { return transfer_all(fd, data, size, ::read); }

bool write_all(int fd, const char* data, std::size_t size) { return transfer_all(fd, data, size, ::write); }

bool memory_limit_applies() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;  // the sanitizers reserve far more address space than any limit allows
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

}  // namespace

int serve_transform_request(int in, int out) {
    // The hard limits stay open so that each request may set its own soft ones.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Every allocation of libxml2 and libxslt goes through these, so running out is seen.
    xmlMemSetup(std::free, counting_malloc, counting_realloc, counting_strdup);
    std::set_new_handler(on_new_failure);
    // The heap stays with the helper between pages: giving it back to the system and faulting
    // it in again would cost more than the transform of a small page.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);

    for (;;) {
        char header[wire::kHeaderFields * 8];
        if (!read_exactly(in, header, sizeof header)) return 0;  // the asking side is done with us
        std::uint64_t field[wire::kHeaderFields];
        for (std::size_t i = 0; i < wire::kHeaderFields; ++i) field[i] = wire::get_length(header + 8 * i);
        ProcessLimits process;
        process.cpu_seconds = static_cast<unsigned>(field[2]);
        process.memory_bytes = field[3];
        process.output_bytes = field[4];
        TransformLimits steps;
        steps.max_template_depth = static_cast<int>(field[5]);
        steps.max_template_vars = static_cast<int>(field[6]);
        steps.max_instructions = field[7];
        steps.max_xpath_steps = field[8];

        // CPU time counts over the process's life: the limit is what is used so far plus this
        // request's share.
        rusage used{};
        ::getrusage(RUSAGE_SELF, &used);
        const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
        rlimit cpu{process.cpu_seconds > 0 ? spent + process.cpu_seconds : RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (memory_limit_applies()) {
            rlimit memory{process.memory_bytes > 0 ? process.memory_bytes : RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &memory);
        }

        std::string xml(field[0], '\0');
        std::string xslt(field[1], '\0');
        if (!read_exactly(in, xml.data(), xml.size()) || !read_exactly(in, xslt.data(), xslt.size())) return 2;
        out_of_memory = false;
        TransformResult result = apply_stylesheet(xml, xslt, steps);
        xml = std::string();
        xslt = std::string();
        char kind = result ? wire::kOk : wire::kFailed;
        std::string text = result ? std::move(result).value() : std::move(result).take_error().message;
        if (out_of_memory) {
            kind = wire::kOutOfMemory;
        } else if (kind == wire::kOk && process.output_bytes > 0 && text.size() > process.output_bytes) {
            kind = wire::kTooLarge;
        }
        if (kind == wire::kOutOfMemory || kind == wire::kTooLarge) text.clear();
        std::string frame(1, kind);
        wire::put_length(frame, text.size());
        if (!write_all(out, frame.data(), frame.size()) || !write_all(out, text.data(), text.size())) return 2;
        if (kind == wire::kOutOfMemory) return 3;  // libxml2 may be left half-way: no further requests
    }
}

}  // namespace ebelge::transform
