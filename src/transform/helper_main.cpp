// telvaro-ebelge-xslt: applies one stylesheet to one document for the viewer and the CLI,
// request after request, each inside the CPU-time, memory and output limits it carries. It
// talks over its standard input and output only; see transform/helper_service.hpp.
#include <unistd.h>

#include "transform/helper_service.hpp"

int main() {
    return ebelge::transform::serve_transform_request(STDIN_FILENO, STDOUT_FILENO);
}
