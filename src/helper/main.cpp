// telvaro-ebelge-xslt: applies one stylesheet to one document for the viewer and the CLI,
// request after request, each inside the CPU-time, memory and output limits it carries. It
// talks over its standard input and output only; see commands/bounded_transform.hpp.
#include <unistd.h>

#include "commands/bounded_transform.hpp"

int main() {
    return ebelge::commands::serve_transform_request(STDIN_FILENO, STDOUT_FILENO);
}
